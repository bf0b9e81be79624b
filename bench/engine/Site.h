#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>
#include <cstdint>
#include <random>

class Connection;

// How big the generated site is.
struct SiteSize {
    int persons = 10000;
    int devices = 100;
    int doorGroups = 20; // every other one with antipassback
    int groups = 50;
    int dayPlans = 20;
    qint64 passages = 1000000;
    int historyDays = 731; // two years of passages; the measured days follow them
    int visitors = 5000;
    int closedVisits = 30000;
    int openVisits = 300;
    int visitorCards = 400;
    int backgroundSpecials = 20000;
    int movements = 450; // rows of hareketler at the start (the console bounds it at 500)
    int decisions = 5000;
    int subsetEvery = 10; // the run without indexes takes every n-th decision
    int decisionDays = 14;

    static SiteSize quick();
};

// A deterministic random source that gives the same numbers for the same seed on every platform.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_engine(seed) {}
    int below(int n) { return n <= 0 ? 0 : int(m_engine() % std::uint64_t(n)); }
    qint64 below64(qint64 n) { return n <= 0 ? 0 : qint64(m_engine() % std::uint64_t(n)); }
    bool chance(int percent) { return below(100) < percent; }

private:
    std::mt19937_64 m_engine;
};

// One swipe to decide.
struct Decision {
    enum Kind { Window, Quota, Antipassback, Special, Visitor, Unknown, KindCount };
    Kind kind = Window;
    QString card;
    int device = 0;
    int verify = 2;     // raw verify method
    int direction = -1; // the device's direction code
    QDateTime at;
};

QString kindName(Decision::Kind kind);

// The generated site: the same seed and size always give the same rows and the same decisions.
class Site {
public:
    Site(const SiteSize& size, std::uint64_t seed);

    const SiteSize& size() const { return m_size; }
    QDate firstHistoryDay() const { return m_firstDay; }
    QDate lastHistoryDay() const { return m_firstDay.addDays(m_size.historyDays - 1); }
    QDate firstDecisionDay() const { return lastHistoryDay().addDays(1); }
    QDate lastDecisionDay() const { return firstDecisionDay().addDays(m_size.decisionDays - 1); }
    const QVector<Decision>& decisions() const { return m_decisions; }
    int windowCount() const { return int(m_windows.size()); }
    int specialCount() const { return int(m_specials.size()); }
    int matrixRows() const { return m_size.devices * m_size.groups; }

    // Writes every table; returns false with the server's message in *error.
    bool seed(Connection& db, QString* error);
    // Empties the live table and writes its starting rows again.
    bool resetMovements(Connection& db, QString* error) const;

private:
    struct Window {
        int id, plan, start, end, quota; // start and end in seconds of the day
    };
    struct Matrix {
        bool always;
        int finger, card, password;
        int plan[7]; // Monday..Sunday, 0 = no plan
    };
    struct Person {
        QString card;
        int group, homeDoor;
        QDate start;
        QString end; // SQL literal: NULL, '0000-00-00' or a date
    };
    struct SpecialRow {
        int person, device;
        QDate day;
        int start, end; // seconds of the day
        int card, finger, password, quota;
    };

    int doorOf(int device) const;
    int directionOf(int device) const;
    bool antipassbackDoor(int door) const { return door % 2 == 1; }
    const Matrix& matrix(int device, int group) const;
    int planOf(int device, int group, const QDate& day) const;
    // Id of the first window of a plan open at a time of day, or -1.
    int windowAt(int plan, int seconds) const;
    QVector<int> devicesOfDoor(int door) const;

    void buildModel();
    void buildDecisions();
    void addSpecialDecisions(int count, Rng& rng);

    bool seedPassages(Connection& db, QString* error);
    bool seedVisitors(Connection& db, QString* error);

    SiteSize m_size;
    std::uint64_t m_seed;
    QDate m_firstDay{2024, 1, 1};
    QVector<Window> m_windows;
    QVector<Matrix> m_matrix;       // device-major
    QVector<Person> m_persons;      // index = id - 1
    QVector<SpecialRow> m_specials; // index = id - 1
    QVector<Decision> m_decisions;
};

#pragma once

#include "Site.h"
#include "core/decision/GecisKontrol.h"

#include <QMap>
#include <QStringList>
#include <QVector>

class Connection;

// What one decision did and how long it took.
struct Sample {
    qint64 nanos = 0;
    bool suppressed = false;
    bool answered = false;
    int outcome = 0;
    int permission = 0;
    int planType = 0;
    int planId = 0;
    bool sameDecision(const Sample& o) const {
        return suppressed == o.suppressed && answered == o.answered && outcome == o.outcome &&
               permission == o.permission && planType == o.planType && planId == o.planId;
    }
};

// Median, 99th percentile (nearest rank) and friends of a set of durations.
struct Stats {
    int n = 0;
    double medianMs = 0, p99Ms = 0, meanMs = 0, maxMs = 0;
    static Stats of(QVector<qint64> nanos);
};

struct RunResult {
    QString label;
    GecisKontrol::Mode mode = GecisKontrol::Mode::Panel;
    QVector<Decision::Kind> kinds;
    QVector<Sample> samples;
    double seconds = 0; // wall time of the measured decisions
    int failures = 0;   // statements that failed (panel: logged; console: raised)
    QStringList failureTexts;
    // Time per engine statement, from the end of the previous statement (or the start of the decision).
    QMap<QString, QVector<qint64>> statements;

    Stats total() const;
    Stats ofKind(Decision::Kind kind) const;
    double perSecond() const { return seconds > 0 ? samples.size() / seconds : 0; }
};

// Runs decision lists through the engine against the seeded database, each from the same starting data.
class Runner {
public:
    Runner(Connection& db, const Site& site) : m_db(db), m_site(site) {}

    // Remembers the seeded rows; later resets delete whatever the runs added.
    bool markSeeded(QString* error);
    bool reset(QString* error);
    // Warm-up decisions (not measured), a reset, then the measured decisions.
    RunResult run(const QString& label, GecisKontrol::Mode mode, const QVector<Decision>& decisions,
                  int warmup, QString* error);

private:
    Connection& m_db;
    const Site& m_site;
    qint64 m_passageMax = 0;
    qint64 m_visitorPassageMax = 0;
};

// A short name for an engine statement, for the per-statement table.
QString statementName(const QString& sql);

#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

// The MW reader bus: ASCII poll frames at 38400 8O1. The poller is a plain class driven by its window's
// port and timers (and by tests, without either).
namespace mw {

// "007" for 7: at least three digits.
QString deviceText(int cihazno);
QByteArray pollFrame(const QString& deviceText);
// izin 1 = "Y", anything else "N".
QByteArray answerFrame(const QString& deviceText, const QString& card, int izin);
// Only these characters of a reply are kept: "$", "*", digits, "A", "C", "N", "O", "R", "Y", "a"-"f".
bool passesFilter(char c);
// The 8-character card field in decimal, left-padded with "0" to 10 characters (a longer result keeps its
// last 10); a character that is not a hex digit counts as 0.
QString cardText(const QString& field);

struct Settings {
    int wait1 = 700;     // poll wait for a reader in normal state (mwbekle1)
    int wait2 = 100;     // poll wait for a reader in missing state (mwbekle2)
    int answerWait = 20; // wait after an answer before the next poll
};

struct PollerHooks {
    std::function<bool(const QByteArray& bytes)> write;
    // Timer1 (poll timeout): start with an interval (restarting it), or stop.
    std::function<void(int ms)> startPollTimer;
    std::function<void()> stopPollTimer;
    // Timer2 (answer wait).
    std::function<void(int ms)> startAnswerTimer;
    std::function<void()> stopAnswerTimer;
    // After more than seven silent passes: close and open the port again.
    std::function<void()> reopen;
    // A card was read: gecis_kontrol(card text, device number, 2, -1).
    std::function<void(const QString& cardText, int cihazno)> card;
};

class Poller {
public:
    struct Entry {
        quint8 miss = 0;
        int cihazno = 0;
        QString text;
    };
    static constexpr int MaxEntries = 256;

    Poller(Settings settings, PollerHooks hooks) : m_settings(settings), m_hooks(std::move(hooks)) {}

    // "Güncelle": a new table of the active device numbers (cihazno order); polling starts at the first.
    void setTable(const QList<int>& devices);
    // Polling stops (an empty table, a deleted device).
    void stop();
    // gonder: poll the reader at the current position.
    void poll();
    // Timer1Timer.
    void pollTimeout();
    // Timer2Timer.
    void answerTimeout();
    // ComPortRxChar.
    void receive(const QByteArray& bytes);
    // cihazagonder: false (nothing sent) for a device missing from the table or without a card read.
    bool answer(int cihazno, int izin);

    const QList<Entry>& table() const { return m_table; }
    int position() const { return m_position; }
    int idle() const { return m_idle; }
    int silentPasses() const { return m_silent; }
    QString buffer() const { return m_buffer; }
    QString lastCard(int cihazno) const { return m_lastCards.value(cihazno); }
    // Interval Timer1 was last started with.
    int lastWait() const { return m_lastWait; }

private:
    void advance();
    bool parseOne();

    Settings m_settings;
    PollerHooks m_hooks;
    QList<Entry> m_table;
    int m_position = 0;
    QString m_buffer;
    // Kept per reader: an answer carries only the card its own reader read.
    QHash<int, QString> m_lastCards;
    int m_idle = 0;
    int m_silent = 0;
    int m_lastWait = 0;
};

} // namespace mw

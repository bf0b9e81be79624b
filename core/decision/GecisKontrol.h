#pragma once

#include "core/decision/DeviceAnswer.h"
#include "core/settings/AccessSettings.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>

class Connection;
class EngineSql;
class PanelSql;

// What one decision wrote, for tools and tests.
struct DecisionTrace {
    bool suppressed = false; // repeat filter: nothing recorded, no answer
    int outcome = 0;
    int permission = 0;
    int planType = 0;
    int planId = 0;
    QString passageTable; // "personel_giriscikis" / "ziyaretci_giriscikis" when a passage row was written
    QVariant passageId;
    QVariant movementId; // hareketler row
    // The door stays shut when the decision came too late (its deadline passed before the answer) or a
    // statement of it failed: permission 2, outcome 30 recorded where the database allows.
    bool late = false;
    bool failSecure = false;
    bool answered = false;
    int answerDevice = 0;
    int answerPermission = 0;
    QString answerCard;
    QString answerName;
};

// The access decision engine shared by both programs.
class GecisKontrol {
public:
    enum class Mode { Console, Panel };
    using Clock = std::function<QDateTime()>;

    GecisKontrol(Connection& db, const AccessSettings& settings, Mode mode, DeviceAnswer* answer);
    ~GecisKontrol();

    // Decides one passage attempt; records it and answers the device. In the console a failing statement
    // raises SqlError (after the passage is recorded as refused where possible and the device refused); in
    // the panel failures are logged to Log.ini and the decision goes on. A door opens only when every
    // statement succeeded and the answer goes out before the deadline (the event's arrival plus the answer
    // time CevapSuresi); otherwise the device is refused and outcome 30 recorded.
    void gecis_kontrol(const QString& kartText, int cihazno, int verifyMethod, int direction,
                       QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setAnswer(DeviceAnswer* answer) { m_answer = answer; }
    // Console: called after each insert into hareketler, after the live table has been bounded.
    void setLiveTableChanged(std::function<void()> f) { m_liveChanged = std::move(f); }
    // Forgets the last card (the console's data module does this at creation).
    void resetRepeatFilter();
    // A granted passage whose door command could not go out in time: its rows (as handed to
    // DeviceAnswer::answerDue) become refused with outcome 30, as for a decision that came too late.
    void refuseUnopened(int cihazno, const QList<GrantedRow>& rows);
    const DecisionTrace& lastTrace() const { return m_trace; }
    // The panel's per-device statement objects, created on first use.
    PanelSql& panelSql(int cihazno);
    Mode mode() const { return m_mode; }
    // The antipassback statement (person id, door group), for benchmarks comparing it.
    static QString antipassbackSql();
    const AccessSettings& settings() const { return m_settings; }

private:
    struct Call;
    EngineSql& sqlFor(int cihazno);
    void decide(Call& c);
    void decidePerson(Call& c, const SqlResult& person);
    void decideVisitor(Call& c);
    bool antipassback_kontrol(Call& c, int personId);
    // Outcome 1 when the antipassback check passes, else outcome 6, each with its plan id.
    void grantUnlessAntipassback(Call& c, int personId, const QString& name, int planType, int grantedPlanId,
                                 int refusedPlanId);
    void personel_kaydet(Call& c, int personId, const QString& name, int outcome, int planId, int planType,
                         int permission);
    void ziyaretci_kaydet(Call& c, int visitId, int visitorId, const QString& name, int outcome,
                          int permission);
    void tanimsiz_kaydet(Call& c, const QString& name, int outcome);
    struct Passage;
    // What personel_kaydet and ziyaretci_kaydet share: refused when late or after a failed statement, the
    // passage row (when granted, or when refused passages are kept), the live row and the answer.
    void recordPassage(Call& c, const Passage& passage, const QString& name, int outcome, int permission,
                       int verifyIndex, const QString& answerName);
    void insertMovement(Call& c, const QString& name, int permission, int outcome, int verifyIndex);
    void boundLiveTable(Call& c);
    void answer(Call& c, int permission, const QString& name);
    // True (and logged once) when the decision must refuse: late, or one of its statements failed.
    bool mustRefuse(Call& c);
    // Bounds the live table, refuses at the last moment if needed (rewriting what was written as granted)
    // and answers the device.
    void finish(Call& c, int permission, int outcome, const QString& name);
    void downgradeWritten(Call& c);
    static void downgrade(EngineSql& sql, const QList<GrantedRow>& rows);
    // Console: a statement raised; records what it can as refused and refuses the device.
    void recordFailure(Call& c);

    Connection& m_db;
    AccessSettings m_settings;
    Mode m_mode;
    DeviceAnswer* m_answer;
    Clock m_clock;
    std::function<void()> m_liveChanged;
    std::unique_ptr<EngineSql> m_consoleSql;
    std::map<int, std::unique_ptr<PanelSql>> m_panelSql;
    DecisionTrace m_trace;
    // Repeat filter, one per program.
    QString m_lastCard;
    int m_lastDevice = -1;
    static constexpr qint64 kNoStamp = 86400000; // day 1.0: before any swipe
    qint64 m_lastStamp = kNoStamp;
    // Face permission column present? A found column is trusted until the connection is reopened; a missing
    // one is looked up again, since the console's upgrade may add it while the panel runs.
    int m_hasFaceColumn = -1;
    int m_faceCheckedSession = -1;
};

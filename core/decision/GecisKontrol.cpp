/*
 * Decides whether a card read at a device may pass, records the result and answers the device.
 * gecis_kontrol drops quick repeats, then decide reads the device and the card and goes to
 * decidePerson or decideVisitor. decidePerson checks special permission, the group matrix, the day
 * plan window, quotas and antipassback, while decideVisitor checks a lent card, an open visit and
 * door permission. Each outcome goes through a recorder that writes the passage row and the live
 * hareketler row, then through finish, which answers through DeviceAnswer. Decision state lives in
 * Call. mustRefuse turns a grant into a refusal with outcome 30 when a statement failed or the
 * deadline passed, and rows already written as granted are rewritten.
 */
#include "core/decision/GecisKontrol.h"

#include "core/Codes.h"
#include "core/decision/DeviceAnswer.h"
#include "core/recording/EngineSql.h"
#include "core/recording/TextFunctions.h"

#include <QLoggingCategory>
#include <utility>

Q_LOGGING_CATEGORY(lcEngine, "veltrana.engine")

namespace {

// The local date and time in whole milliseconds, as the repeat filter remembers it: exact, so a repeat
// exactly the interval later is never rounded into it.
qint64 msecStamp(const QDateTime& t) {
    // Day zero is 1899-12-30. For example, 1900-01-01 12:00 gives 2×86400000 + 43200000 =
    // 216000000.
    static const QDate epoch(1899, 12, 30);
    return epoch.daysTo(t.date()) * 86400000LL + t.time().msecsSinceStartOfDay();
}

const char* weekdayColumn(const QDate& d) {
    static const char* columns[7] = {"pazartesi", "sali",      "carsamba", "persembe",
                                     "cuma",      "cumartesi", "pazar"};
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so it indexes the columns from pazartesi
    // to pazar.
    return columns[d.dayOfWeek() - 1];
}

// What tells the movement row a decision wrote, should the answer to its insert be lost.
EngineSql::Keys movementKeys(int device, const QString& date, const QString& time, int permission,
                             int outcome) {
    // These keys let the SQL layer find the movement row by device, date, time, permission and
    // outcome.
    return {{QStringLiteral("cihaz"), device},
            {QStringLiteral("tarih"), date},
            {QStringLiteral("saat"), time},
            {QStringLiteral("gecisdurum"), permission},
            {QStringLiteral("durummesaj"), outcome}};
}

// A stored date ends employment only when it is a real date (day count of 10 or more).
bool isRealDate(const QDate& d) {
    // Day counts are taken from 1899-12-30. For example, 1900-01-05 is day 6 and counts as no end
    // date, while 1900-01-09 is day 10 and counts.
    return d.isValid() && QDate(1899, 12, 30).daysTo(d) >= 10;
}

} // namespace

// Holds the state of one decision, passed by reference from decide through the recorders and
// filled as the decision goes on. recordFailure uses the known fields to write a refused passage.
struct GecisKontrol::Call {
    QString card;
    int device = 0;
    int verifyIndex = 0;
    // directionCode is the raw code from the terminal. direction below is the resolved one: Entry
    // by default, taken from the device row, and chosen through the settings for an auxiliary
    // device.
    int directionCode = -1;
    QDateTime now;
    QString dateText;
    QString timeText;
    int direction = Codes::Entry;
    // Stays -1 unless the device belongs to a door group with an id of 1 or more, and only then is
    // antipassback read.
    int doorGroup = -1;
    int antipassback = 0;
    EngineSql* sql = nullptr;
    QDeadlineTimer deadline;
    // The SQL failure count at the start of the decision. mustRefuse compares it with the current
    // count to see whether any statement of this decision failed.
    int failuresAtStart = 0;
    // What is known so far, for recording a failed decision.
    int personId = -1;
    QString name;
    int visitId = -1;
    int visitorId = 0;
    // Once set, recordFailure only downgrades granted rows instead of writing another passage.
    bool recorderReached = false;
    // Rows written as granted: rewritten as refused if the door must stay shut after all.
    QList<GrantedRow> granted;
};

GecisKontrol::GecisKontrol(Connection& db, const AccessSettings& settings, Mode mode, DeviceAnswer* answer)
    : m_db(db), m_settings(settings), m_mode(mode), m_answer(answer),
      m_clock([] { return QDateTime::currentDateTime(); }) {
    // Console mode shares one ConsoleSql. Panel mode makes a PanelSql per device on first use, in
    // panelSql.
    if (m_mode == Mode::Console) m_consoleSql = std::make_unique<ConsoleSql>(m_db);
}

GecisKontrol::~GecisKontrol() = default;

void GecisKontrol::resetRepeatFilter() {
    m_lastCard.clear();
    m_lastDevice = -1;
    m_lastStamp = kNoStamp;
}

PanelSql& GecisKontrol::panelSql(int cihazno) {
    auto it = m_panelSql.find(cihazno);
    // The PanelSql for a device is created the first time that device is seen and is kept for the
    // life of this object.
    if (it == m_panelSql.end())
        it = m_panelSql.emplace(cihazno, std::make_unique<PanelSql>(m_db, cihazno)).first;
    return *it->second;
}

EngineSql& GecisKontrol::sqlFor(int cihazno) {
    if (m_mode == Mode::Console) return *m_consoleSql;
    return panelSql(cihazno);
}

void GecisKontrol::gecis_kontrol(const QString& kartText, int cihazno, int verifyMethod, int direction,
                                 QDeadlineTimer deadline) {
    // The trace is reset, so it describes only this call. A suppressed call leaves only the
    // suppressed flag set.
    m_trace = DecisionTrace{};
    Call c;
    c.card = kartText;
    c.device = cihazno;
    // Only the low byte of verifyMethod is mapped to a verify index; 0x0102, for example, uses
    // 0x02.
    c.verifyIndex = m_settings.verifyIndex(verifyMethod & 0xFF);
    c.directionCode = direction;
    c.now = m_clock();
    c.dateText = tarih_yaz(c.now.date());
    c.timeText = saat_yaz(c.now.time());
    c.sql = &sqlFor(cihazno);
    c.deadline = deadline;
    // The failure count is taken before any statement of this decision runs.
    c.failuresAtStart = c.sql->failures();

    // Repeat filter: the same card at the same device again within the interval leaves no trace.
    // The whole new card text is compared with the remembered first 20 characters.
    const qint64 stamp = msecStamp(c.now);
    // The filter applies in panel mode and in console mode with cihazmodel 0 or 1. Example with a
    // 5-second interval and a last read at 10:00:00.000: a read at 10:00:04.999 gives stamp − 5000
    // below the last stamp and is suppressed. A read at 10:00:05.000 is equal to it and is
    // decided.
    const bool filterApplies =
        m_mode == Mode::Panel || m_settings.cihazmodel == 0 || m_settings.cihazmodel == 1;
    if (filterApplies && kartText == m_lastCard && cihazno == m_lastDevice &&
        stamp - qint64(m_settings.pespesegecisaraligi) * 1000 < m_lastStamp) {
        m_trace.suppressed = true;
        return;
    }
    // The card, device and time are remembered only when the read was not suppressed, so repeats
    // do not extend the window past the last decided read.
    m_lastDevice = cihazno;
    m_lastCard = kartText.left(20);
    m_lastStamp = stamp;

    // In panel mode an SqlError leaves without recordFailure. In console mode the failure is
    // recorded as refused, the device is answered, and the error is rethrown.
    if (m_mode == Mode::Panel) {
        decide(c);
        return;
    }
    try {
        decide(c);
    } catch (const SqlError&) {
        recordFailure(c);
        throw;
    }
}

void GecisKontrol::decide(Call& c) {
    const QString kartText = c.card;
    const int cihazno = c.device;
    const int direction = c.directionCode;
    // The unknown-card marker is written straight to hareketler as refused, without any lookup.
    if (kartText == Codes::unknownCardText()) {
        tanimsiz_kaydet(c, Codes::unknownPersonName(), Codes::UnknownCard);
        return;
    }

    // The device, its direction and door group.
    const SqlResult dev = c.sql->query(
        QStringLiteral(
            "select c.cihazno, c.giris_cikis , c.kapi_grubu, k.antipassback  from cihazlar as c left join  "
            "`kapi_gruplari` as k  on k.id=c.kapi_grubu  where c.cihazno=? "),
        {cihazno});
    // An unknown device keeps the defaults: Entry, no door group and no antipassback.
    if (!dev.isEmpty()) {
        c.direction = dev.value(0, QStringLiteral("giris_cikis")).toInt();
        const int group = dev.value(0, QStringLiteral("kapi_grubu")).toInt();
        if (group >= 1) {
            c.doorGroup = group;
            c.antipassback = dev.value(0, QStringLiteral("antipassback")).toInt();
        }
    }
    // For an auxiliary device the direction comes from the terminal's direction code through the
    // settings.
    if (c.direction == Codes::Auxiliary)
        c.direction = m_settings.isExitCode(direction) ? Codes::Exit : Codes::Entry;

    const SqlResult person =
        c.sql->query(QStringLiteral("select id,  kartno, adi, soyadi, giristarihi, cikistarihi "
                                    ",grup_kod  from personel_kartlari where kartno=?"),
                     {kartText});
    // A card found in personel_kartlari is a person. Any other card is looked up as a visitor
    // card.
    if (!person.isEmpty())
        decidePerson(c, person);
    else
        decideVisitor(c);
}

void GecisKontrol::decidePerson(Call& c, const SqlResult& person) {
    const int personId = person.value(0, QStringLiteral("id")).toInt();
    // The card text is re-read from the row and cut to 20 characters. The name is first name,
    // space, last name, cut to 40 characters.
    c.card = person.value(0, QStringLiteral("kartno")).toString().left(20);
    const QString name = (person.value(0, QStringLiteral("adi")).toString() + QLatin1Char(' ') +
                          person.value(0, QStringLiteral("soyadi")).toString())
                             .left(40);
    c.personId = personId;
    c.name = name;
    const int group = person.value(0, QStringLiteral("grup_kod")).toInt();
    const QDate today = c.now.date();
    const QDate start = person.value(0, QStringLiteral("giristarihi")).toDate();
    const QDate end = person.value(0, QStringLiteral("cikistarihi")).toDate();

    // A start date counts only when it is valid, and an end date only when it is a real date, so
    // an end of 1899-12-30 never ends employment. A date outside the range is refused as DateError
    // before any permission lookup.
    if ((start.isValid() && today < start) || (isRealDate(end) && today > end)) {
        personel_kaydet(c, personId, name, Codes::DateError, -1, Codes::Matrix, Codes::Refused);
        return;
    }

    const QString column = Codes::permissionColumn(c.verifyIndex);
    // The face column is optional in older databases: without it a face passage is never allowed.
    bool haveColumn = true;
    if (c.verifyIndex == Codes::Face) {
        // The column check is cached for each database session. It runs again when the session
        // count changes or the last answer was not "present". A failed query keeps the previous
        // value, and a count of 2 means both tables have the column.
        if (m_hasFaceColumn != 1 || m_faceCheckedSession != m_db.sessions()) {
            const SqlResult r = c.sql->query(QStringLiteral(
                "select count(*) as n from information_schema.columns where table_schema=database() and "
                "table_name in ('kapi_yetkileri', 'ozel_izinler') and column_name='yuzyetki'"));
            if (r.ok) {
                m_hasFaceColumn = r.value(0, QStringLiteral("n")).toInt() == 2 ? 1 : 0;
                m_faceCheckedSession = m_db.sessions();
            }
        }
        haveColumn = m_hasFaceColumn == 1;
    }
    // Without the column, the select reads "0 as yuzyetki", so the value is 0 and a face passage
    // is refused, while the SQL stays valid.
    const QString columnSql = haveColumn ? column : QStringLiteral("0 as ") + column;

    // Special permission for this person, device, date and time.
    enum { NoSpecial = 0, SpecialUndecided = 3, SpecialDecided = 10 };
    int stage = NoSpecial;
    int planId = 0;
    const SqlResult special = c.sql->query(
        QStringLiteral(
            "select id, adet, %1 from ozel_izinler where (personel_id=?) and (cihaz=?) and (tarih=?) "
            "and (basla_saat<=?) and (bitis_saat>=?)")
            .arg(columnSql),
        {personId, c.device, c.dateText, c.timeText, c.timeText});
    if (!special.isEmpty()) {
        const int specialId = special.value(0, QStringLiteral("id")).toInt();
        // The permission is read under the column name, which also matches the "0 as" alias.
        const int allowed = special.value(0, column).toInt();
        const int quota = special.value(0, QStringLiteral("adet")).toInt();
        planId = specialId;
        auto grantOrAntipassback = [&] {
            grantUnlessAntipassback(c, personId, name, Codes::Special, specialId, specialId);
            stage = SpecialDecided;
        };
        // When the special permission does not allow the method, OzelIzinYasaklasin 1 refuses at
        // once. Any other value leaves the matrix to decide, with the stage SpecialUndecided.
        if (allowed != 1) {
            if (m_settings.OzelIzinYasaklasin == 1) {
                personel_kaydet(c, personId, name, Codes::MethodBase + c.verifyIndex, specialId,
                                Codes::Special, Codes::Refused);
                stage = SpecialDecided;
            } else {
                stage = SpecialUndecided;
            }
        } else if (quota == 0) {
            // A quota of 0 means the special permission grants without a count, subject only to
            // antipassback.
            grantOrAntipassback();
        } else if (quota < 0) {
            // Neither free nor a quota: the group matrix decides, as without a special permission.
            stage = NoSpecial;
        } else {
            // A failed count counts as the quota used up.
            int used =
                c.sql->count(QStringLiteral(" select * from personel_giriscikis  where (girisplan_tip=\"1\") "
                                            "and (girisplan_id=?) and (giris_izin=\"1\")"),
                             {specialId});
            // Example with a quota of 3: 2 granted uses so far allow the passage, and 3 do not. A
            // failed count returns a negative value and is treated as used up.
            if (used >= 0 && used < quota) {
                grantOrAntipassback();
            } else if (m_settings.OzelIzinYasaklasin == 1) {
                personel_kaydet(c, personId, name, Codes::QuotaUsed, specialId, Codes::Special,
                                Codes::Refused);
                stage = SpecialDecided;
            } else {
                stage = SpecialUndecided;
            }
        }
    }
    if (stage == SpecialDecided) return;
    // planId keeps the special's id only when the special is undecided, so a later refusal at the
    // window can name it. Otherwise it becomes 0.
    if (stage == NoSpecial) planId = 0;

    // Group permission matrix.
    const QString weekday = QString::fromLatin1(weekdayColumn(c.now.date()));
    QString matrixSql =
        QStringLiteral("select cihazno, herzamanyetki, grup_id,  parmakiziyetki, kartyetki, "
                       "sifreyetki, %1 from kapi_yetkileri where (cihazno=?) and (grup_id=?) ")
            .arg(weekday);
    // The face column is added into the select only for face passages. The other three method
    // columns are always selected.
    if (c.verifyIndex == Codes::Face)
        matrixSql.replace(QLatin1String("sifreyetki, "), QStringLiteral("sifreyetki, %1, ").arg(columnSql));
    const SqlResult matrix = c.sql->query(matrixSql, {c.device, group});
    // A missing matrix row for this device and group, or a method column other than 1, refuses
    // with MethodBase plus the verify index. For example, a refused card gives 13.
    if (matrix.isEmpty() || matrix.value(0, column).toInt() != 1) {
        personel_kaydet(c, personId, name, Codes::MethodBase + c.verifyIndex, planId, Codes::Matrix,
                        Codes::Refused);
        return;
    }
    // herzamanyetki 1 grants at any time, skipping the day plan and the quotas.
    if (matrix.value(0, QStringLiteral("herzamanyetki")).toInt() == 1) {
        grantUnlessAntipassback(c, personId, name, Codes::Matrix, -1, -1);
        return;
    }

    // The weekday's daily plan and its window at this time.
    const int dayPlan = matrix.value(0, weekday).toInt();
    const SqlResult window = c.sql->query(
        QStringLiteral("select * from gun_detay where (gun_id=?) and (basla<=?) and (bitis>=?) "),
        {dayPlan, c.timeText, c.timeText});
    // When no window covers the current time, an undecided special refuses as QuotaUsed with the
    // special's id, and any other case refuses as NoDoorPermission.
    if (window.isEmpty()) {
        if (stage == SpecialUndecided)
            personel_kaydet(c, personId, name, Codes::QuotaUsed, planId, Codes::Matrix, Codes::Refused);
        else
            personel_kaydet(c, personId, name, Codes::NoDoorPermission, -1, Codes::Matrix, Codes::Refused);
        return;
    }
    const int windowId = window.value(0, QStringLiteral("id")).toInt();
    const int quota = window.value(0, QStringLiteral("adet")).toInt();
    // A window quota of 0 grants without counting. An antipassback refusal then records plan id
    // -1, while a counted window records the window id either way.
    if (quota == 0) {
        grantUnlessAntipassback(c, personId, name, Codes::Matrix, windowId, -1);
        return;
    }
    // A failed count refuses as if the quota were used up.
    const int used = c.sql->count(
        QStringLiteral(
            " select * from personel_giriscikis  where (tarih=?) and (cihaz=?) and (girisplan_tip=\"0\")  "
            "and (girisplan_id=?) and (giris_izin=\"1\") and (personel_id=?)"),
        {c.dateText, c.device, windowId, personId});
    // The count is per person, day, device and window, so a quota of 2 allows two granted passages
    // in that window on that day.
    if (used >= 0 && used < quota) {
        grantUnlessAntipassback(c, personId, name, Codes::Matrix, windowId, windowId);
    } else {
        personel_kaydet(c, personId, name, Codes::QuotaUsed, windowId, Codes::Matrix, Codes::Refused);
    }
}

QString GecisKontrol::antipassbackSql() {
    return QStringLiteral(
        "select g.id, g.personel_id, g.tarih, g.saat, g.giris_izin, g.cihaz, g.giris_cikis, c.kapi_grubu "
        "from "
        "cihazlar as c join `personel_giriscikis` as g on g.id = (select l.id from `personel_giriscikis` as "
        "l "
        "where (l.personel_id=?) and (l.cihaz=c.cihazno) and (l.giris_izin=\"1\") order by l.tarih desc, "
        "l.saat desc, l.id desc limit 1) where (c.kapi_grubu=?) order by g.tarih desc, g.saat desc, g.id "
        "desc "
        "limit 1 ");
}

bool GecisKontrol::antipassback_kontrol(Call& c, int personId) {
    // A device without a door group, or a group without antipassback, always passes.
    if (c.antipassback == 0) return true;
    // A failed query reads as no earlier passage, so the check passes.
    // The latest granted passage through a device of the door group: the latest of each device, found by
    // index, then the latest of those. Reading the person's history in date order instead costs the whole
    // history when the person never passed this door.
    const SqlResult last = c.sql->query(antipassbackSql(), {personId, c.doorGroup});
    // No earlier passage passes, also at a device whose own direction is 0.
    if (last.isEmpty()) return true;
    // For example, if the last granted passage in the group was an Entry, a new Entry is refused
    // and an Exit passes.
    return last.value(0, QStringLiteral("giris_cikis")).toInt() != c.direction;
}

void GecisKontrol::decideVisitor(Call& c) {
    // Console mode orders the cards by id, so the row read is the one with the lowest id. Panel
    // mode takes whichever row comes first.
    const QString cardSql = m_mode == Mode::Panel
                                ? QStringLiteral("select * from kartlar where kartno=?")
                                : QStringLiteral("select * from kartlar where kartno=? order by id");
    const SqlResult card = c.sql->query(cardSql, {c.card});
    // A card that is neither a person's nor in kartlar is recorded as an unknown person, with
    // person id 0.
    if (card.isEmpty()) {
        personel_kaydet(c, 0, Codes::unknownPersonName(), Codes::UnknownCard, -1, Codes::Matrix,
                        Codes::Refused);
        return;
    }
    const int visitId = card.value(0, QStringLiteral("ziyaretno")).toInt();
    c.visitId = visitId;
    const SqlResult visit = c.sql->query(
        QStringLiteral(
            " select zk.kartno as kartno, zk.ziyaretci_id AS ziyaretci_id, zb.adisoyadi as adisoyadi  from "
            "ziyaretci_kartlari as zk,  ziyaretci_bilgileri as zb where (zk.tarih_basla<=?) and "
            "(zk.cikis_durum=\"0\")  and (zk.id=?) and (zb.id=zk.ziyaretci_id)"),
        {c.dateText + QLatin1Char(' ') + c.timeText, visitId});
    // A card tied to a visit that is not open refuses as VisitNotOpen. Visit id 0 means the card
    // is not lent, and it is recorded under the unknown-visitor name.
    if (visit.isEmpty()) {
        if (visitId != 0)
            ziyaretci_kaydet(c, visitId, 0, QString(), Codes::VisitNotOpen, Codes::Refused);
        else
            ziyaretci_kaydet(c, 0, 0, Codes::unknownVisitorName(), Codes::CardNotLent, Codes::Refused);
        return;
    }
    const int visitorId = visit.value(0, QStringLiteral("ziyaretci_id")).toInt();
    // The visitor name is cut to 30 characters.
    const QString name = visit.value(0, QStringLiteral("adisoyadi")).toString().left(30);
    c.visitorId = visitorId;
    c.name = name;
    const SqlResult door = c.sql->query(
        QStringLiteral(
            " select izin  from z_kapiyetkileri where  (ziyaret_id=?) and  (cihazno=?)and  (izin=\"1\") "
            "and (basla<=?) and (bitis>=?)"),
        {visitId, c.device, c.timeText, c.timeText});
    // Visitors have no quota or antipassback check. A door permission row for this visit, device
    // and time decides alone.
    if (!door.isEmpty())
        ziyaretci_kaydet(c, visitId, visitorId, name, Codes::Granted, Codes::Allowed);
    else
        ziyaretci_kaydet(c, visitId, visitorId, name, Codes::NoDoorPermission, Codes::Refused);
}

// grantedPlanId is recorded on a grant and refusedPlanId on an antipassback refusal, which lets
// callers record different plan ids for the two cases.
void GecisKontrol::grantUnlessAntipassback(Call& c, int personId, const QString& name, int planType,
                                           int grantedPlanId, int refusedPlanId) {
    if (antipassback_kontrol(c, personId))
        personel_kaydet(c, personId, name, Codes::Granted, grantedPlanId, planType, Codes::Allowed);
    else
        personel_kaydet(c, personId, name, Codes::AntiPassBack, refusedPlanId, planType, Codes::Refused);
}

// ---- recorders ----------------------------------------------------------------------------------

bool GecisKontrol::mustRefuse(Call& c) {
    // The flags in the trace make each reason log once per decision, even though mustRefuse is
    // called several times.
    if (!m_trace.failSecure && c.sql->failures() != c.failuresAtStart) {
        m_trace.failSecure = true;
        qCWarning(lcEngine).noquote() << "device" << c.device << "card" << c.card
                                      << ": a statement of the decision failed, the door stays shut";
    }
    if (!m_trace.late && c.deadline.hasExpired()) {
        m_trace.late = true;
        qCWarning(lcEngine).noquote() << "device" << c.device << "card" << c.card
                                      << ": decision not ready within its answer time, the door stays shut";
    }
    return m_trace.late || m_trace.failSecure;
}

// A passage table's row as a recorder writes it: the statement, its values once outcome and permission are
// final, and what finds the row should the answer to the insert be lost.
struct GecisKontrol::Passage {
    QString table;
    QString insertSql;
    // binds is called only after outcome and permission are final. It captures by reference, so it
    // is used only within the recorder call.
    std::function<QVariantList(int outcome, int permission)> binds;
    EngineSql::Keys keys;
};

void GecisKontrol::personel_kaydet(Call& c, int personId, const QString& name, int outcome, int planId,
                                   int planType, int permission) {
    // The plan type and plan id are traced only for personnel passages.
    m_trace.planType = planType;
    m_trace.planId = planId;
    const Passage passage{
        QStringLiteral("personel_giriscikis"),
        QStringLiteral(
            "insert into personel_giriscikis (id, personel_id, tarih, saat, giris_izin, cihaz, kapi, "
            "giris_cikis, girisplan_tip, girisplan_id, ellegiris, mesaj, gecis_tip )values(NULL, ?, ?, "
            "?, ?, ?, ?, ?, ?, ?, ?, ?, ? )"),
        [&](int finalOutcome, int finalPermission) -> QVariantList {
            // The values follow the insert's column list: ellegiris is 0, kapi is the door group
            // and gecis_tip is the verify index.
            return {personId, c.dateText, c.timeText, finalPermission, c.device,     c.doorGroup, c.direction,
                    planType, planId,     0,          finalOutcome,    c.verifyIndex};
        },
        {{QStringLiteral("personel_id"), personId},
         {QStringLiteral("cihaz"), c.device},
         {QStringLiteral("tarih"), c.dateText},
         {QStringLiteral("saat"), c.timeText}}};
    recordPassage(c, passage, name, outcome, permission, c.verifyIndex, name);
}

void GecisKontrol::ziyaretci_kaydet(Call& c, int visitId, int visitorId, const QString& name, int outcome,
                                    int permission) {
    const Passage passage{
        QStringLiteral("ziyaretci_giriscikis"),
        QStringLiteral(
            "insert into ziyaretci_giriscikis (id, ziyaret_id, ziyaretci_id, kartno, tarih, saat, "
            "ellegiris, giris_izin, cihaz, kapi, mesaj, giris_cikis) values(NULL, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?, ? )"),
        [&](int finalOutcome, int finalPermission) -> QVariantList {
            return {visitId,         visitorId, c.card,      c.dateText,   c.timeText, 0,
                    finalPermission, c.device,  c.doorGroup, finalOutcome, c.direction};
        },
        {{QStringLiteral("ziyaret_id"), visitId},
         {QStringLiteral("cihaz"), c.device},
         {QStringLiteral("tarih"), c.dateText},
         {QStringLiteral("saat"), c.timeText}}};
    // The visitor suffix is added only to the name sent to the device, in console mode with
    // cihazmodel 0. The recorded name stays plain.
    const bool suffix = m_mode == Mode::Console && m_settings.cihazmodel == 0;
    // The live row records the card as the verify method whatever the terminal reported.
    recordPassage(c, passage, name, outcome, permission, Codes::Card,
                  suffix ? name + QStringLiteral("   (Ziyaretçi)") : name);
}

void GecisKontrol::recordPassage(Call& c, const Passage& passage, const QString& name, int outcome,
                                 int permission, int verifyIndex, const QString& answerName) {
    // Set first, so a statement failure from here on leads recordFailure to downgrade rows instead
    // of writing a second passage.
    c.recorderReached = true;
    // The check runs before the insert, so the passage row is written already refused when a
    // statement failed or time ran out.
    if (mustRefuse(c)) {
        outcome = Codes::Other;
        permission = Codes::Refused;
    }
    m_trace.outcome = outcome;
    m_trace.permission = permission;
    // Refused passages reach the passage table only when izinsizlerikaydet is set, but the
    // hareketler row is always written.
    if (permission == Codes::Allowed || m_settings.izinsizlerikaydet) {
        const SqlResult r =
            c.sql->insert(passage.table, passage.insertSql, passage.binds(outcome, permission), passage.keys);
        if (r.ok) {
            m_trace.passageTable = passage.table;
            m_trace.passageId = r.lastInsertId;
            // Only rows written as granted are remembered, because only they would need rewriting
            // if the door stays shut.
            if (permission == Codes::Allowed) c.granted << GrantedRow{m_trace.passageTable, r.lastInsertId};
        }
    }
    // A statement that failed or a deadline that passed during the insert still shuts the door.
    if (permission == Codes::Allowed && mustRefuse(c)) {
        outcome = Codes::Other;
        permission = Codes::Refused;
    }
    insertMovement(c, name, permission, outcome, verifyIndex);
    finish(c, permission, outcome, answerName);
}

void GecisKontrol::tanimsiz_kaydet(Call& c, const QString& name, int outcome) {
    c.recorderReached = true;
    // The permission here is always refused. mustRefuse can only change the outcome to 30.
    if (mustRefuse(c)) outcome = Codes::Other;
    m_trace.outcome = outcome;
    m_trace.permission = Codes::Refused;
    m_trace.planId = -1;
    const SqlResult r = c.sql->insert(
        QStringLiteral("hareketler"),
        QStringLiteral(
            "insert into hareketler (id, kartno, isim, tarih, saat, cihaz, gecisdurum, durummesaj)  values "
            "(NULL , ? , ?, ?, ?, ?, ?, ? )"),
        {c.card, name, c.dateText, c.timeText, c.device, Codes::Refused, outcome},
        movementKeys(c.device, c.dateText, c.timeText, Codes::Refused, outcome));
    if (r.ok) m_trace.movementId = r.lastInsertId;
    finish(c, Codes::Refused, outcome, name);
}

void GecisKontrol::insertMovement(Call& c, const QString& name, int permission, int outcome,
                                  int verifyIndex) {
    const SqlResult r = c.sql->insert(
        QStringLiteral("hareketler"),
        QStringLiteral("insert into hareketler (id, kartno, isim, tarih, saat, kapi_id, cihaz, gecisdurum,  "
                       "durummesaj, giris_cikis, gecis_tip)  values (NULL , ? , ?, ?, ?, ?, ?, ?, ?, ?, ? )"),
        {c.card, name, c.dateText, c.timeText, c.doorGroup, c.device, permission, outcome, c.direction,
         verifyIndex},
        movementKeys(c.device, c.dateText, c.timeText, permission, outcome));
    if (r.ok) {
        m_trace.movementId = r.lastInsertId;
        if (permission == Codes::Allowed)
            c.granted << GrantedRow{QStringLiteral("hareketler"), r.lastInsertId};
    }
}

void GecisKontrol::finish(Call& c, int permission, int outcome, const QString& name) {
    // The live table is trimmed before the last check, so a failure in that trimming also keeps
    // the door shut.
    boundLiveTable(c);
    // The last moment: a failure of the movement insert or a deadline passed meanwhile still shuts the door.
    if (mustRefuse(c) && permission == Codes::Allowed) {
        permission = Codes::Refused;
        outcome = Codes::Other;
    }
    // On a refusal, every row of this call written as granted is rewritten as refused before the
    // device is answered.
    if (permission == Codes::Refused) downgradeWritten(c);
    m_trace.outcome = outcome;
    m_trace.permission = permission;
    answer(c, permission, name);
}

void GecisKontrol::downgradeWritten(Call& c) {
    // std::exchange empties c.granted, so a later recordFailure cannot rewrite the same rows a
    // second time.
    downgrade(*c.sql, std::exchange(c.granted, {}));
}

void GecisKontrol::downgrade(EngineSql& sql, const QList<GrantedRow>& rows) {
    // Rows already written as granted become refused with outcome 30, so pass counts and antipassback see
    // that the door stayed shut.
    for (const GrantedRow& w : rows) {
        const bool movement = w.table == QLatin1String("hareketler");
        // Only the engine's own tables: the name goes into the statement.
        if (!movement && w.table != QLatin1String("personel_giriscikis") &&
            w.table != QLatin1String("ziyaretci_giriscikis"))
            continue;
        // Movement rows change gecisdurum and durummesaj. Passage rows change giris_izin and
        // mesaj. Both get permission 2 and outcome 30.
        sql.rewrite(movement ? QStringLiteral("update hareketler set gecisdurum=?, durummesaj=? where id=?")
                             : QStringLiteral("update %1 set giris_izin=?, mesaj=? where id=?").arg(w.table),
                    {int(Codes::Refused), int(Codes::Other), w.id});
    }
}

// Rewrites the rows of an answer that was queued for later and missed its deadline. A failure here
// is only logged, so the caller is not interrupted.
void GecisKontrol::refuseUnopened(int cihazno, const QList<GrantedRow>& rows) {
    if (rows.isEmpty()) return;
    try {
        downgrade(sqlFor(cihazno), rows);
    } catch (const SqlError& e) {
        qCWarning(lcEngine).noquote()
            << "device" << cihazno
            << ": a passage whose door stayed shut is still recorded as granted:" << e.message();
    }
}

void GecisKontrol::recordFailure(Call& c) {
    // Called for its side effect: the failed statement raises the failure count, so failSecure is
    // set and any later recording refuses.
    mustRefuse(c);
    try {
        // If nothing was recorded yet, the passage is written as refused under the most that is
        // known: the person, else the visit, else the card alone.
        if (!c.recorderReached) {
            // Nothing recorded yet: record what is known as refused; the recorder answers the device.
            if (c.personId >= 0)
                personel_kaydet(c, c.personId, c.name, Codes::Other, -1, Codes::Matrix, Codes::Refused);
            else if (c.visitId >= 0)
                ziyaretci_kaydet(c, c.visitId, c.visitorId, c.name, Codes::Other, Codes::Refused);
            else
                tanimsiz_kaydet(c, c.name, Codes::Other);
        } else {
            downgradeWritten(c);
        }
    } catch (const SqlError& e) {
        // A failure while recording the refusal is only logged. The device is still answered
        // below.
        qCWarning(lcEngine).noquote() << "device" << c.device << "card" << c.card
                                      << ": the refused passage could not be recorded:" << e.message();
    }
    m_trace.outcome = Codes::Other;
    m_trace.permission = Codes::Refused;
    // The device gets a refusal unless a recorder already answered it during this call.
    if (!m_trace.answered) answer(c, Codes::Refused, c.name);
}

void GecisKontrol::boundLiveTable(Call& c) {
    if (m_mode != Mode::Console) return;
    const SqlResult n = c.sql->query(QStringLiteral("select count(*) as n from hareketler"));
    // Example with HareketSilLimit 10000 and HareketSilSayi 1000: at 10001 rows, the 1000 rows
    // with the lowest ids are deleted.
    if (n.value(0, QStringLiteral("n")).toInt() > m_settings.HareketSilLimit)
        c.sql->command(QStringLiteral("delete from hareketler order by id limit ?"),
                       {m_settings.HareketSilSayi});
    // The callback, when set, is told after each trimming check, so a live view can refresh.
    if (m_liveChanged) m_liveChanged();
}

void GecisKontrol::answer(Call& c, int permission, const QString& name) {
    m_trace.answered = true;
    m_trace.answerDevice = c.device;
    m_trace.answerPermission = permission;
    m_trace.answerCard = c.card;
    m_trace.answerName = name;
    // The trace records the answer even when no DeviceAnswer is set. Granted rows go with an
    // allowed answer only, so a late send can rewrite them through refuseUnopened.
    if (m_answer)
        m_answer->answerDue(
            c.device, permission, c.card, name,
            AnswerDue{c.deadline, permission == Codes::Allowed ? c.granted : QList<GrantedRow>{}});
}

/*
 * Builds a synthetic access-control site from a size and a seed, and writes it into the database.
 * The constructor runs buildModel and then buildDecisions. buildModel makes the daily-plan
 * windows, the device-by-group permission matrix, the persons and the past special permissions.
 * buildDecisions makes a time-ordered list of swipes of each kind, each stream drawn from its own
 * Rng derived from the seed. seed writes doors, devices, groups, plans, windows, matrix rows,
 * persons and specials through BatchInsert, then the visitors, the passage history and the
 * movements; Runner calls resetMovements again between runs.
 */
#include "Site.h"

#include "platform/db/Connection.h"

#include <QByteArray>
#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

// Each pool has kNames entries, and names are picked with rng.below(kNames).
const char* const kFirstNames[] = {"AHMET", "MEHMET", "AYŞE",    "FATMA",  "MUSTAFA", "EMİNE",
                                   "ALİ",   "HATİCE", "HÜSEYİN", "ZEYNEP", "İBRAHİM", "ELİF",
                                   "HASAN", "ŞERİFE", "MURAT",   "GÜLSÜM"};
const char* const kLastNames[] = {"YILMAZ",   "KAYA",   "DEMİR", "ŞAHİN",   "ÇELİK",  "YILDIZ",
                                  "YILDIRIM", "ÖZTÜRK", "AYDIN", "ÖZDEMİR", "ARSLAN", "DOĞAN",
                                  "KILIÇ",    "ASLAN",  "ÇETİN", "KOÇ"};
constexpr int kNames = 16;

// The three bases keep the card ranges apart: person 3 gets 1000000021, visitor card 5 gets
// 9000000005, and unknown cards run from 5000000000 upward.
constexpr qint64 kPersonCardBase = 1000000000LL;
constexpr qint64 kVisitorCardBase = 9000000000LL;
constexpr qint64 kUnknownCardBase = 5000000000LL;

QString personCard(int id) {
    return QString::number(kPersonCardBase + qint64(id) * 7);
}
QString visitorCard(int n) {
    return QString::number(kVisitorCardBase + n);
}

QByteArray sqlDate(const QDate& d) {
    return d.toString(Qt::ISODate).toLatin1();
}

// Converts seconds to HH:MM:SS: 41400 gives "11:30:00".
QByteArray sqlTime(int seconds) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return QByteArray(buf);
}

// Quotes with the connection's own quoting, then encodes to UTF-8 because the statements are built
// as bytes.
QByteArray quoted(const QString& text) {
    return Connection::quoted(text).toUtf8();
}

// Multi-row INSERTs of a few thousand rows each: the fastest way in over one client connection.
class BatchInsert {
public:
    // On a failed flush the message goes to *error, prefixed with the insert head.
    BatchInsert(Connection& db, const char* head, QString* error, int rowsPerStatement = 2000)
        : m_db(db), m_head(head), m_error(error), m_limit(rowsPerStatement) {}

    // The first row starts "head values " and later rows are comma-joined. The add that reaches
    // the limit sends the statement: with 2000, the 2000th add flushes. It returns false only when
    // that flush fails.
    bool add(const QByteArray& row) {
        if (m_rows == 0)
            m_sql = m_head + " values ";
        else
            m_sql += ',';
        m_sql += row;
        return ++m_rows < m_limit || flush();
    }

    // Flushing with no rows is a no-op that returns true, so callers may flush unconditionally.
    // The buffer is cleared even when the statement fails.
    bool flush() {
        if (m_rows == 0) return true;
        const SqlResult r = m_db.exec(QString::fromUtf8(m_sql));
        m_rows = 0;
        m_sql.clear();
        if (!r.ok) {
            *m_error = QStringLiteral("%1: %2").arg(QString::fromLatin1(m_head), r.error);
            return false;
        }
        return true;
    }

private:
    Connection& m_db;
    QByteArray m_head;
    QString* m_error;
    int m_limit;
    int m_rows = 0;
    QByteArray m_sql;
};

QByteArray row(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats printf-style into 1024 bytes. Longer output is cut to 1023 bytes, because vsnprintf
// returns the full length it wanted to write.
QByteArray row(const char* format, ...) {
    char buf[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return QByteArray(buf, std::min<int>(n, int(sizeof buf) - 1));
}

} // namespace

QString kindName(Decision::Kind kind) {
    switch (kind) {
    case Decision::Window:
        return QStringLiteral("window");
    case Decision::Quota:
        return QStringLiteral("quota");
    case Decision::Antipassback:
        return QStringLiteral("antipassback");
    case Decision::Special:
        return QStringLiteral("special permission");
    case Decision::Visitor:
        return QStringLiteral("visitor");
    case Decision::Unknown:
        return QStringLiteral("unknown card");
    default:
        // Kinds that have no name, or values outside the enum, print as "?".
        return QStringLiteral("?");
    }
}

SiteSize SiteSize::quick() {
    SiteSize s;
    s.persons = 1000;
    s.devices = 20;
    s.doorGroups = 4;
    s.groups = 10;
    s.dayPlans = 5;
    s.passages = 50000;
    s.visitors = 500;
    s.closedVisits = 2000;
    s.openVisits = 50;
    s.visitorCards = 80;
    s.backgroundSpecials = 1000;
    s.decisions = 600;
    s.subsetEvery = 5;
    return s;
}

Site::Site(const SiteSize& size, std::uint64_t seed) : m_size(size), m_seed(seed) {
    // buildModel must come first, because the decisions read persons, windows and the matrix.
    buildModel();
    buildDecisions();
}

// ---- the model ------------------------------------------------------------------------------------

int Site::doorOf(int device) const {
    // Devices fill doors in consecutive blocks of perDoor, and leftovers join the last door. With
    // 20 devices and 4 doors, perDoor is 5 and device 12 is on door 3; with 22 devices, device 21
    // would give 5 and is capped to door 4.
    const int perDoor = std::max(1, m_size.devices / m_size.doorGroups);
    return std::min(m_size.doorGroups, (device - 1) / perDoor + 1);
}

int Site::directionOf(int device) const {
    // Per door: entry, exit, entry, exit, auxiliary.
    static const int pattern[5] = {1, 2, 1, 2, 3};
    const int perDoor = std::max(1, m_size.devices / m_size.doorGroups);
    // The device's position in its door block, mod 5, picks from the pattern: device 12 with
    // perDoor 5 has position 1, an exit.
    return pattern[((device - 1) % perDoor) % 5];
}

QVector<int> Site::devicesOfDoor(int door) const {
    QVector<int> out;
    for (int d = 1; d <= m_size.devices; ++d)
        if (doorOf(d) == door) out << d;
    return out;
}

const Site::Matrix& Site::matrix(int device, int group) const {
    // Stored device-major with 1-based ids: device 2, group 3 in 10 groups sits at index 13.
    return m_matrix[(device - 1) * m_size.groups + (group - 1)];
}

int Site::planOf(int device, int group, const QDate& day) const {
    // Indexed Monday first, so Sunday is plan[6]. A 0 means the row has no plan on that day.
    return matrix(device, group).plan[day.dayOfWeek() - 1];
}

int Site::windowAt(int plan, int seconds) const {
    // Windows are stored by id; the engine takes the first match, and the windows of a plan never overlap.
    for (const Window& w : m_windows)
        if (w.plan == plan && w.start <= seconds && seconds <= w.end) return w.id;
    // Window bounds are inclusive on both ends; -1 means the time lies in no window of the plan.
    return -1;
}

void Site::buildModel() {
    Rng rng(m_seed);
    // Daily plans: two free windows and a lunch window of two passages; odd plans add an evening window of
    // one.
    for (int p = 1; p <= m_size.dayPlans; ++p) {
        // Shifts each plan by 0 to 30 minutes: plan 1 gets 600 s, so its windows are 07:10–10:10,
        // 11:40–13:40 (quota 2), 16:10–19:10 and 21:10–23:10 (quota 1). Window ids run on across
        // plans from 1.
        const int shift = (p % 4) * 600;
        auto add = [&](int start, int end, int quota) {
            m_windows << Window{int(m_windows.size()) + 1, p, start + shift, end + shift, quota};
        };
        add(7 * 3600, 10 * 3600, 0);
        add(11 * 3600 + 1800, 13 * 3600 + 1800, 2);
        add(16 * 3600, 19 * 3600, 0);
        if (p % 2 == 1) add(21 * 3600, 23 * 3600, 1);
    }
    // The full device x group matrix.
    m_matrix.reserve(m_size.devices * m_size.groups);
    for (int d = 1; d <= m_size.devices; ++d) {
        for (int g = 1; g <= m_size.groups; ++g) {
            Matrix m;
            m.always = rng.chance(20);
            m.finger = rng.chance(97) ? 1 : 0;
            m.card = rng.chance(95) ? 1 : 0;
            m.password = rng.chance(70) ? 1 : 0;
            for (int wd = 0; wd < 5; ++wd)
                m.plan[wd] = 1 + rng.below(m_size.dayPlans);
            // Saturday and Sunday may be left at 0, with no plan.
            m.plan[5] = rng.chance(50) ? 1 + rng.below(m_size.dayPlans) : 0;
            m.plan[6] = rng.chance(30) ? 1 + rng.below(m_size.dayPlans) : 0;
            m_matrix << m;
        }
    }
    // Persons: a few have left (a past or empty leaving date), a few start after the measured days.
    m_persons.reserve(m_size.persons);
    const QDate hired(2015, 1, 1);
    for (int id = 1; id <= m_size.persons; ++id) {
        Person p;
        p.card = personCard(id);
        p.group = 1 + rng.below(m_size.groups);
        p.homeDoor = 1 + rng.below(m_size.doorGroups);
        // A person who starts 100 days after the last decision day is not yet valid on any
        // measured day.
        p.start = rng.chance(1) ? lastDecisionDay().addDays(100) : hired.addDays(rng.below(3000));
        const int r = rng.below(100);
        // p.end holds SQL literal text, quotes included, which seed inserts verbatim: r below 2
        // gives a past date, 2 to 4 the zero date, and the rest NULL.
        if (r < 2)
            p.end = QStringLiteral("'%1'").arg(
                m_firstDay.addDays(rng.below(m_size.historyDays)).toString(Qt::ISODate));
        else if (r < 5)
            p.end = QStringLiteral("'0000-00-00'");
        else
            p.end = QStringLiteral("NULL");
        m_persons << p;
    }
    // Special permissions of the past; those of the measured days come with their decisions.
    for (int i = 0; i < m_size.backgroundSpecials; ++i) {
        static const int quotas[5] = {0, 0, 1, 2, 3};
        // Background specials fall on history days, 08:00 to 18:00, with finger, card and password
        // set to 1. The quota is drawn from {0, 0, 1, 2, 3}.
        m_specials << SpecialRow{1 + rng.below(m_size.persons),
                                 1 + rng.below(m_size.devices),
                                 m_firstDay.addDays(rng.below(m_size.historyDays)),
                                 8 * 3600,
                                 18 * 3600,
                                 1,
                                 1,
                                 1,
                                 quotas[rng.below(5)]};
    }
}

void Site::buildDecisions() {
    // A separate stream, so the decision draws never shift the model's draws.
    Rng rng(m_seed * 7919 + 17);
    const int n = m_size.decisions;
    auto pickVerify = [&] {
        const int r = rng.below(100);
        return r < 65 ? 2 : r < 90 ? 1 : r < 99 ? 0 : 3; // card, finger, password, face
    };
    // -1 for fixed-direction devices; auxiliary devices get 0 or 1.
    auto directionCode = [&](int device) { return directionOf(device) == 3 ? rng.below(2) : -1; };
    auto randomDevice = [&] { return 1 + rng.below(m_size.devices); };
    // Needs at least one door whose antipassback flag matches; otherwise doors is empty and
    // indexing it fails.
    auto deviceOfDoors = [&](bool withAntipassback) {
        QVector<int> doors;
        for (int door = 1; door <= m_size.doorGroups; ++door)
            if (antipassbackDoor(door) == withAntipassback) doors << door;
        const QVector<int> devices = devicesOfDoor(doors[rng.below(int(doors.size()))]);
        return devices[rng.below(int(devices.size()))];
    };
    // Windows of the plan a person has at a device on a day, with or without a quota.
    auto windowsFor = [&](int device, int person, const QDate& day, bool quota) {
        QVector<Window> out;
        const int plan = planOf(device, m_persons[person - 1].group, day);
        for (const Window& w : m_windows)
            if (w.plan == plan && (w.quota > 0) == quota) out << w;
        return out;
    };
    // A person whose matrix row at the device runs on a daily plan that has the wanted kind of window today.
    auto personWithWindow = [&](int device, const QDate& day, bool quota, QVector<Window>* windows) {
        int person = 1;
        for (int attempt = 0; attempt < 30; ++attempt) {
            person = 1 + rng.below(m_size.persons);
            *windows = windowsFor(device, person, day, quota);
            if (!matrix(device, m_persons[person - 1].group).always && !windows->isEmpty()) break;
        }
        return person;
    };
    auto push = [&](Decision::Kind kind, const QString& card, int device, int verify, const QDate& day,
                    int seconds) {
        Decision d;
        d.kind = kind;
        d.card = card;
        d.device = device;
        d.verify = verify;
        d.direction = directionCode(device);
        // Times past the day end are clamped to 23:59:59, and negative times to midnight.
        d.at = QDateTime(day, QTime(0, 0).addSecs(std::clamp(seconds, 0, 86399)));
        m_decisions << d;
    };

    // Bursts add 2 or 3 decisions at once, so the list may overshoot n by up to 2 before the
    // resize.
    while (m_decisions.size() < n) {
        const QDate day = firstDecisionDay().addDays(rng.below(m_size.decisionDays));
        const int k = rng.below(100);
        // Picks weighted so that each kind makes up a fifth to an eighth of the swipes (bursts count).
        if (k < 29) {
            // Passage on a daily plan window without a quota, now and then outside every window.
            const int device = deviceOfDoors(false);
            QVector<Window> ws;
            const int person = personWithWindow(device, day, false, &ws);
            // The default 05:00–06:30 lies before the earliest window (07:00) and is kept when no
            // window is found or the draw fails.
            int t = 5 * 3600 + rng.below(5400);
            if (!ws.isEmpty() && rng.chance(85)) {
                const Window& w = ws[rng.below(int(ws.size()))];
                t = w.start + rng.below(w.end - w.start);
            }
            push(Decision::Window, m_persons[person - 1].card, device, pickVerify(), day, t);
        } else if (k < 39) {
            // Three tries in a window with a quota: the last ones find the quota used.
            const int device = randomDevice();
            QVector<Window> ws;
            const int person = personWithWindow(device, day, true, &ws);
            // Falls back to the first stored window, plan 1's 07:10–10:10, which has no quota.
            const Window w = ws.isEmpty() ? m_windows.first() : ws[rng.below(int(ws.size()))];
            // Leaving 30 minutes at the end keeps all three tries, 10 minutes apart, inside the
            // window. For 11:40–13:40, t stays below 13:10, so the last try comes before 13:30.
            const int t = w.start + rng.below(std::max(1, w.end - w.start - 1800));
            for (int i = 0; i < 3; ++i)
                push(Decision::Quota, m_persons[person - 1].card, device, 2, day, t + i * 600);
        } else if (k < 53) {
            // Two passages through devices of a door with antipassback.
            const int device = deviceOfDoors(true);
            QVector<Window> ws;
            const int person = personWithWindow(device, day, false, &ws);
            int t = 7 * 3600 + rng.below(12 * 3600);
            if (!ws.isEmpty()) {
                const Window& w = ws[rng.below(int(ws.size()))];
                // Leaving 20 minutes keeps the second passage, at most 1199 s later, inside the
                // window.
                t = w.start + rng.below(std::max(1, w.end - w.start - 1200));
            }
            const QVector<int> same = devicesOfDoor(doorOf(device));
            push(Decision::Antipassback, m_persons[person - 1].card, device, 2, day, t);
            // The second device is drawn from the same door and may be the first device again.
            push(Decision::Antipassback, m_persons[person - 1].card, same[rng.below(int(same.size()))], 2,
                 day, t + 300 + rng.below(900));
        } else if (k < 64) {
            addSpecialDecisions(2, rng);
        } else if (k < 82) {
            // Visitor cards: most on an open visit, some on a closed one, some lent to nobody.
            push(Decision::Visitor, visitorCard(1 + rng.below(m_size.visitorCards)), randomDevice(),
                 pickVerify(), day, 7 * 3600 + rng.below(13 * 3600));
        } else {
            const QString card = rng.chance(25)
                                     ? QStringLiteral("?????")
                                     : QString::number(kUnknownCardBase + rng.below64(1000000000LL));
            push(Decision::Unknown, card, randomDevice(), pickVerify(), day, 6 * 3600 + rng.below(16 * 3600));
        }
    }
    // Trims the overshoot before sorting, so the dropped decisions are the last generated,
    // possibly part of a burst.
    m_decisions.resize(n);
    // Equal times keep generation order. The spacing pass then moves any decision closer than 6 s
    // to its predecessor: 09:00:00 and 09:00:03 become 09:00:00 and 09:00:06. A run of shifts can
    // carry decisions past midnight.
    std::stable_sort(m_decisions.begin(), m_decisions.end(),
                     [](const Decision& a, const Decision& b) { return a.at < b.at; });
    // The clock only moves forward and never twice within the repeat interval.
    for (int i = 1; i < m_decisions.size(); ++i)
        if (m_decisions[i].at < m_decisions[i - 1].at.addSecs(6))
            m_decisions[i].at = m_decisions[i - 1].at.addSecs(6);
}

void Site::addSpecialDecisions(int count, Rng& rng) {
    const QDate day = firstDecisionDay().addDays(rng.below(m_size.decisionDays));
    const int person = 1 + rng.below(m_size.persons);
    const int device = 1 + rng.below(m_size.devices);
    const int t = 8 * 3600 + rng.below(9 * 3600);
    // The window runs from an hour before the first swipe to two hours after, capped at 23:59:00,
    // so both swipes, 15 minutes apart, fall inside it. The row joins m_specials, so seed writes
    // it with the others.
    SpecialRow s{person, device, day, t - 3600, std::min(t + 7200, 86340), 1, 1, 1, 0};
    if (rng.chance(10)) s.card = 0;
    // With a quota of 1, the second of the two swipes exceeds it.
    if (rng.chance(50)) s.quota = 1 + rng.below(2);
    m_specials << s;
    for (int i = 0; i < count; ++i) {
        Decision d;
        d.kind = Decision::Special;
        d.card = m_persons[person - 1].card;
        d.device = device;
        d.verify = 2;
        d.direction = directionOf(device) == 3 ? rng.below(2) : -1;
        d.at = QDateTime(day, QTime(0, 0).addSecs(t + i * 900));
        m_decisions << d;
    }
}

// ---- seeding --------------------------------------------------------------------------------------

bool Site::seed(Connection& db, QString* error) {
    {
        // Door groups go in first because devices reference them through kapi_grubu.
        BatchInsert doors(db, "insert into kapi_gruplari (id, kapi_adi, antipassback)", error);
        for (int g = 1; g <= m_size.doorGroups; ++g)
            if (!doors.add(row("(%d, 'Kapı %d', %d)", g, g, antipassbackDoor(g) ? 1 : 0))) return false;
        if (!doors.flush()) return false;
    }
    {
        BatchInsert devices(db,
                            "insert into cihazlar (id, cihazno, cihazadi, baglantitipi, ipadres, ipport, "
                            "giris_cikis, kapi_grubu, aktif)",
                            error);
        for (int d = 1; d <= m_size.devices; ++d)
            if (!devices.add(row("(%d, %d, 'Terminal %d', 2, '10.0.%d.%d', 4370, %d, %d, 1)", d, d, d,
                                 d / 200, d % 200 + 10, directionOf(d), doorOf(d))))
                return false;
        if (!devices.flush()) return false;
    }
    {
        BatchInsert groups(db, "insert into gruplar (id, grup_adi, grup_yetkisi)", error);
        for (int g = 1; g <= m_size.groups; ++g)
            if (!groups.add(row("(%d, 'Grup %d', 0)", g, g))) return false;
        // Groups, plans and windows are built in one block and flushed together below, although
        // each also flushes itself on reaching 2000 rows.
        BatchInsert plans(db, "insert into gunler (id, gun_adi)", error);
        for (int p = 1; p <= m_size.dayPlans; ++p)
            if (!plans.add(row("(%d, 'Plan %d')", p, p))) return false;
        BatchInsert windows(db, "insert into gun_detay (id, gun_id, basla, bitis, adet)", error);
        for (const Window& w : m_windows)
            if (!windows.add(row("(%d, %d, '%s', '%s', %d)", w.id, w.plan, sqlTime(w.start).constData(),
                                 sqlTime(w.end).constData(), w.quota)))
                return false;
        if (!groups.flush() || !plans.flush() || !windows.flush()) return false;
    }
    {
        BatchInsert matrixRows(
            db,
            "insert into kapi_yetkileri (cihazno, herzamanyetki, grup_id, parmakiziyetki, "
            "kartyetki, sifreyetki, pazartesi, sali, carsamba, persembe, cuma, cumartesi, pazar, "
            "yuzyetki)",
            error);
        for (int d = 1; d <= m_size.devices; ++d) {
            for (int g = 1; g <= m_size.groups; ++g) {
                const Matrix& m = matrix(d, g);
                // The weekday columns follow m.plan's Monday-first order, and yuzyetki is always
                // 1.
                if (!matrixRows.add(row("(%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, 1)", d,
                                        m.always ? 1 : 0, g, m.finger, m.card, m.password, m.plan[0],
                                        m.plan[1], m.plan[2], m.plan[3], m.plan[4], m.plan[5], m.plan[6])))
                    return false;
            }
        }
        if (!matrixRows.flush()) return false;
    }
    {
        BatchInsert persons(
            db,
            "insert into personel_kartlari (id, kartno, adi, soyadi, sirket_kod, departman_kod, "
            "bolum_kod, grup_kod, unvani, durumkodu, giristarihi, cikistarihi)",
            error);
        // Its own stream, so names and codes do not disturb the model's draws. The bytes of p.end
        // go into the row as they are.
        Rng rng(m_seed + 1);
        for (int id = 1; id <= m_size.persons; ++id) {
            const Person& p = m_persons[id - 1];
            QByteArray r = "(" + QByteArray::number(id) + ", " + quoted(p.card) + ", " +
                           quoted(QString::fromUtf8(kFirstNames[rng.below(kNames)])) + ", " +
                           quoted(QString::fromUtf8(kLastNames[rng.below(kNames)])) + ", " +
                           row("%d, %d, %d, %d, 'Teknisyen', 0, '%s', ", 1 + rng.below(5), 1 + rng.below(20),
                               1 + rng.below(40), p.group, sqlDate(p.start).constData()) +
                           p.end.toLatin1() + ")";
            if (!persons.add(r)) return false;
        }
        if (!persons.flush()) return false;
    }
    {
        BatchInsert specials(
            db,
            "insert into ozel_izinler (id, personel_id, tarih, basla_saat, bitis_saat, cihaz, "
            "parmakiziyetki, kartyetki, sifreyetki, adet, yuzyetki)",
            error);
        for (int i = 0; i < m_specials.size(); ++i) {
            const SpecialRow& s = m_specials[i];
            // Ids follow m_specials order, so the background specials take ids 1 to
            // backgroundSpecials, the range seedPassages draws from.
            if (!specials.add(row("(%d, %d, '%s', '%s', '%s', %d, %d, %d, %d, %d, 1)", i + 1, s.person,
                                  sqlDate(s.day).constData(), sqlTime(s.start).constData(),
                                  sqlTime(s.end).constData(), s.device, s.finger, s.card, s.password,
                                  s.quota)))
                return false;
        }
        if (!specials.flush()) return false;
    }
    // Stops at the first part that fails, and that part's message stays in *error.
    return seedVisitors(db, error) && seedPassages(db, error) && resetMovements(db, error);
}

bool Site::seedVisitors(Connection& db, QString* error) {
    Rng rng(m_seed + 2);
    BatchInsert visitors(db, "insert into ziyaretci_bilgileri (id, kimlikno, adisoyadi, firma, telefon)",
                         error);
    for (int id = 1; id <= m_size.visitors; ++id) {
        const QString name = QString::fromUtf8(kFirstNames[rng.below(kNames)]) + QLatin1Char(' ') +
                             QString::fromUtf8(kLastNames[rng.below(kNames)]);
        // Identity numbers start at 10000000000, 11 digits.
        if (!visitors.add("(" + QByteArray::number(id) + ", '" +
                          QByteArray::number(10000000000LL + rng.below64(89999999999LL)) + "', " +
                          quoted(name) +
                          row(", 'Firma %d', '0212%07d')", 1 + rng.below(300), rng.below(10000000))))
            return false;
    }
    if (!visitors.flush()) return false;

    // Closed visits of the past, then the open visits of the visitor cards now lent out.
    BatchInsert visits(
        db,
        "insert into ziyaretci_kartlari (id, kartno, ziyaretci_id, ziyaret_edilen, tarih_basla, "
        "tarih_bitis, kartiade, cikis_durum, aciklama)",
        error);
    BatchInsert doors(db, "insert into z_kapiyetkileri (cihazno, ziyaret_id, izin, basla, bitis)", error);
    BatchInsert passages(
        db,
        "insert into ziyaretci_giriscikis (ziyaret_id, ziyaretci_id, kartno, tarih, saat, ellegiris, "
        "giris_izin, cihaz, kapi, mesaj, giris_cikis)",
        error);
    const int historyDays = m_size.historyDays;
    // Each closed visit gets three door permissions and two passages: entry 60 s after the start
    // and exit an hour later, with giris_cikis 1 then 2.
    for (int id = 1; id <= m_size.closedVisits; ++id) {
        const QByteArray card = visitorCard(1 + rng.below(m_size.visitorCards)).toLatin1();
        const int visitor = 1 + rng.below(m_size.visitors);
        const QDate day = m_firstDay.addDays(rng.below(historyDays));
        const int t = 8 * 3600 + rng.below(8 * 3600);
        if (!visits.add(row("(%d, '%s', %d, %d, '%s %s', '%s %s', 1, 1, 'Toplantı')", id, card.constData(),
                            visitor, 1 + rng.below(m_size.persons), sqlDate(day).constData(),
                            sqlTime(t).constData(), sqlDate(day).constData(), sqlTime(t + 7200).constData())))
            return false;
        for (int i = 0; i < 3; ++i) {
            const int device = 1 + rng.below(m_size.devices);
            if (!doors.add(row("(%d, %d, 1, '08:00:00', '18:00:00')", device, id))) return false;
            if (i < 2 &&
                !passages.add(row("(%d, %d, '%s', '%s', '%s', 0, 1, %d, %d, 1, %d)", id, visitor,
                                  card.constData(), sqlDate(day).constData(),
                                  sqlTime(t + 60 + i * 3600).constData(), device, doorOf(device), i + 1)))
                return false;
        }
    }
    // Open visits begin the day before the first decision day, take ids after the closed ones, and
    // hold visitor card n, so cards 1 to openVisits are the ones lent out.
    const QDate opened = firstDecisionDay().addDays(-1);
    for (int n = 1; n <= m_size.openVisits; ++n) {
        const int id = m_size.closedVisits + n;
        if (!visits.add(row("(%d, '%s', %d, %d, '%s 09:00:00', NULL, 0, 0, 'Proje')", id,
                            visitorCard(n).toLatin1().constData(), 1 + rng.below(m_size.visitors),
                            1 + rng.below(m_size.persons), sqlDate(opened).constData())))
            return false;
        // Twelve door rows per open visit; the last two have izin 0.
        for (int i = 0; i < 12; ++i)
            if (!doors.add(row("(%d, %d, %d, '08:00:00', '18:00:00')", 1 + rng.below(m_size.devices), id,
                               i < 10 ? 1 : 0)))
                return false;
    }
    if (!visits.flush() || !doors.flush() || !passages.flush()) return false;

    BatchInsert cards(db, "insert into kartlar (id, kartno, durum, ziyaretno)", error);
    // Cards up to openVisits point to their open visit with durum 1; the next visitorCards/10
    // point to a random closed visit; the rest have visit 0. With 80 cards and 50 open visits,
    // cards 51–58 point to closed visits and 59–80 to none.
    for (int n = 1; n <= m_size.visitorCards; ++n) {
        int visit = 0;
        if (n <= m_size.openVisits)
            visit = m_size.closedVisits + n;
        else if (n <= m_size.openVisits + m_size.visitorCards / 10)
            visit = 1 + rng.below(m_size.closedVisits);
        if (!cards.add(row("(%d, '%s', %d, %d)", n, visitorCard(n).toLatin1().constData(),
                           n <= m_size.openVisits ? 1 : 0, visit)))
            return false;
    }
    return cards.flush();
}

bool Site::seedPassages(Connection& db, QString* error) {
    Rng rng(m_seed + 3);
    BatchInsert passages(
        db,
        "insert into personel_giriscikis (personel_id, tarih, saat, ellegiris, giris_izin, cihaz, "
        "mesaj, giris_cikis, girisplan_tip, girisplan_id, kapi, gecis_tip)",
        error, 4000);
    // Indexed by door id from 1; index 0 is unused.
    QVector<QVector<int>> doorDevices(m_size.doorGroups + 1);
    for (int door = 1; door <= m_size.doorGroups; ++door)
        doorDevices[door] = devicesOfDoor(door);
    static const int refusals[4] = {3, 4, 6, 13};
    struct Swipe {
        int seconds, person, device;
    };
    QVector<Swipe> swipes;
    // Ids grow with time as at a real site.
    const int days = m_size.historyDays;
    for (int day = 0; day < days; ++day) {
        const QDate date = m_firstDay.addDays(day);
        const QByteArray dateText = sqlDate(date);
        // Splits the total so the days sum exactly to passages: 50000 over 3 days gives 16666,
        // 16667 and 16667.
        const qint64 count = m_size.passages * (day + 1) / days - m_size.passages * day / days;
        swipes.clear();
        for (qint64 i = 0; i < count; ++i) {
            const int person = 1 + rng.below(m_size.persons);
            const QVector<int>& home = doorDevices[m_persons[person - 1].homeDoor];
            const int device = rng.chance(80) && !home.isEmpty() ? home[rng.below(int(home.size()))]
                                                                 : 1 + rng.below(m_size.devices);
            swipes << Swipe{6 * 3600 + rng.below(16 * 3600), person, device};
        }
        // Sorting each day by time makes ids rise with date and time.
        std::sort(swipes.begin(), swipes.end(),
                  [](const Swipe& a, const Swipe& b) { return a.seconds < b.seconds; });
        for (const Swipe& s : swipes) {
            const int group = m_persons[s.person - 1].group;
            const bool granted = rng.chance(93);
            int planType = 0;
            // -1 for an always-permitted row, otherwise the window holding the swipe, or -1 when
            // it lies outside every window. Some swipes are then relabelled as plan type 1 with a
            // background special id.
            int planId =
                matrix(s.device, group).always ? -1 : windowAt(planOf(s.device, group, date), s.seconds);
            if (rng.chance(4) && m_size.backgroundSpecials > 0) {
                planType = 1;
                planId = 1 + rng.below(m_size.backgroundSpecials);
            }
            // Auxiliary devices record 1 or 2; the others record their fixed direction.
            const int direction = directionOf(s.device) == 3 ? 1 + rng.below(2) : directionOf(s.device);
            if (!passages.add(row("(%d, '%s', '%s', 0, %d, %d, %d, %d, %d, %d, %d, %d)", s.person,
                                  dateText.constData(), sqlTime(s.seconds).constData(), granted ? 1 : 2,
                                  s.device, granted ? 1 : refusals[rng.below(4)], direction, planType, planId,
                                  doorOf(s.device), rng.chance(70) ? 2 : 1)))
                return false;
        }
    }
    return passages.flush();
}

bool Site::resetMovements(Connection& db, QString* error) const {
    // Truncating and refilling gives each run the same movements.
    const SqlResult r = db.exec(QStringLiteral("truncate table hareketler"));
    if (!r.ok) {
        *error = QStringLiteral("truncate table hareketler: ") + r.error;
        return false;
    }
    BatchInsert movements(
        db,
        "insert into hareketler (kartno, isim, tarih, saat, kapi_id, cihaz, gecisdurum, durummesaj, "
        "giris_cikis, gecis_tip)",
        error);
    const QByteArray day = sqlDate(firstDecisionDay().addDays(-1));
    for (int i = 0; i < m_size.movements; ++i) {
        // The stride of 37 spreads rows over persons: i = 2 gives person 75, device 3 and 07:02:00
        // on the day before the first decision day.
        const int person = 1 + (i * 37) % m_size.persons;
        const int device = 1 + i % m_size.devices;
        if (!movements.add(row("('%s', 'Personel %d', '%s', '%s', %d, %d, 1, 1, %d, 2)",
                               m_persons[person - 1].card.toLatin1().constData(), person, day.constData(),
                               sqlTime(7 * 3600 + i * 60).constData(), doorOf(device), device,
                               directionOf(device))))
            return false;
    }
    return movements.flush();
}

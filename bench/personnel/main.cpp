// bench_personnel: the console's start-up and the personnel window on a big site (see docs/PERFORMANCE.md).
// Seeds 10,000 persons (each with a photo), 200 devices and 1,000,000 passages, then measures in child
// processes of its own:
//   start   the console's start-up to the end of the login (main window, data module, connection, standing
//           datasets, login), its time and the process's memory; once as built, once with the whole passage
//           table loaded as the console did before the passages were fetched per person;
//   window  opening the personnel window, moving from person to person in its grid and typing in its search
//           box, each with the events it causes handled.
// Reads the test server's address from VELTRANA_TEST_DB_* (scripts/db-start).

#include "TestSupport.h"
#include "bench/BenchServer.h"
#include "console/ConsoleWindows.h"
#include "console/data/Datalar.h"
#include "console/personnel/PersonelForm.h"
#include "console/personnel/PersonnelWindows.h"
#include "console/shell/AnaForm.h"
#include "core/CommandLine.h"
#include "core/auth/PasswordHash.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QBuffer>
#include <QCommandLineParser>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// Measures the console's start-up and its personnel window against a seeded site, running each
// measurement in a child process of this same program. The parent seeds the database unless
// --reuse is given, writes a temporary program folder whose access.ini logs in automatically, and
// starts children with --child-start or --child-window. Each child prints key=value or plain text
// lines through say, and the parent relays their stdout. Console wires the real main window with
// hooks that time the connection and can trace statements. Stats turns the samples into median,
// p95 and max.
void say(const QString& text) {
    std::fprintf(stdout, "%s\n", qPrintable(text));
    std::fflush(stdout);
}

// Returns the first number after the key in /proc/self/status, e.g. "VmRSS:   123456 kB" gives
// 123456. It returns -1 when the file cannot be read or the key is absent.
qint64 statusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Uses nearest-rank percentiles, with index ceil(p·n) − 1 clamped to the list. With 200 samples
// the median is element 99 and p95 element 189, counting from 0. An empty list gives zeros.
struct Stats {
    double median = 0, p95 = 0, max = 0;
    static Stats of(std::vector<double> v) {
        Stats s;
        if (v.empty()) return s;
        std::sort(v.begin(), v.end());
        auto pct = [&](double p) {
            const size_t rank = size_t(std::ceil(p * double(v.size())));
            return v[std::min(v.size() - 1, rank == 0 ? 0 : rank - 1)];
        };
        s.median = pct(0.5);
        s.p95 = pct(0.95);
        s.max = v.back();
        return s;
    }
    QString text() const {
        return QStringLiteral("median %1 ms, p95 %2 ms, max %3 ms")
            .arg(median, 0, 'f', 2)
            .arg(p95, 0, 'f', 2)
            .arg(max, 0, 'f', 2);
    }
};

// Multi-row INSERTs of a few thousand rows each.
class BatchInsert {
public:
    // The default batch is 4,000 rows; the error pointer must stay valid for every later add and
    // flush.
    BatchInsert(Connection& db, const char* head, QString* error, int rows = 4000)
        : m_db(db), m_head(head), m_error(error), m_limit(rows) {}
    // The row that reaches the limit triggers a flush, e.g. the 500th add with a limit of 500.
    // False comes only from a failed flush.
    bool add(const QByteArray& values) {
        if (m_count) m_sql += ',';
        m_sql += values;
        return ++m_count < m_limit || flush();
    }
    // The buffer is cleared before the statement runs, so a failed batch is discarded and its
    // error left in *m_error. Callers must flush once more for the rows below the limit.
    bool flush() {
        if (!m_count) return true;
        const QString sql = QString::fromUtf8(m_head + " values " + m_sql);
        m_sql.clear();
        m_count = 0;
        const SqlResult r = m_db.exec(sql);
        if (!r.ok) *m_error = r.error;
        return r.ok;
    }

private:
    // Held by reference, so the connection must outlive the batch.
    Connection& m_db;
    QByteArray m_head;
    QString* m_error;
    int m_limit;
    QByteArray m_sql;
    int m_count = 0;
};

const char* const kFirstNames[] = {"AHMET",   "MEHMET", "AYŞE",    "FATMA",  "ALİ",    "ZEYNEP",
                                   "MUSTAFA", "EMİNE",  "HÜSEYİN", "HATİCE", "İSMAİL", "ELİF",
                                   "OSMAN",   "IŞIL",   "YUSUF",   "ŞEYMA",  "ÖMER",   "GÜL",
                                   "İBRAHİM", "ÇİĞDEM", "HASAN",   "ÖZLEM",  "MURAT",  "AYHAN"};
const char* const kLastNames[] = {"YILMAZ",   "KAYA",   "DEMİR", "ŞAHİN",   "ÇELİK",  "YILDIZ",
                                  "YILDIRIM", "ÖZTÜRK", "AYDIN", "ÖZDEMİR", "ARSLAN", "DOĞAN",
                                  "KILIÇ",    "ASLAN",  "ÇETİN", "KARA",    "KOÇ",    "KURT",
                                  "ÖZKAN",    "ŞİMŞEK", "POLAT", "ÜNAL",    "GÜNEŞ",  "AKIN"};
// Used as the modulus for both name tables, so it must match their length.
constexpr int kNames = 24;

// Each pixel draws two generator values, so every person's photo differs. The portrait also shifts
// all later draws from the shared generator.
QByteArray portrait(std::mt19937_64& rng) {
    // A 120x130 picture with some detail, about the size of a real portrait at this resolution.
    QImage image(120, 130, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 2 + int(rng() % 24)) & 255, (y * 2 + int(rng() % 24)) & 255, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 75);
    return bytes;
}

// Holds the full-site defaults; main shrinks persons, passages and specials for --quick and clears
// photos for --no-photos.
struct Size {
    int persons = 10000;
    int devices = 200;
    int groups = 50;
    qint64 passages = 1000000;
    int specials = 20000;
    bool photos = true;
};

// Runs the schema file, then fills door groups, devices, groups, day plans, door permissions,
// codes, persons, passages and special permissions, and finally adds the login user. A fixed seed
// makes every seeding identical for the same Size. The first failure stops it with the message in
// *error.
bool seed(Connection& db, const QString& schema, const Size& size, QString* error) {
    if (!TestDatabase::runScriptFile(db, schema, error)) return false;
    std::mt19937_64 rng(20260101);
    // The first 200 characters of the failing statement are appended to the error.
    auto run = [&](const QString& sql) {
        const SqlResult r = db.exec(sql);
        if (!r.ok) *error = r.error + QStringLiteral(" | ") + sql.left(200);
        return r.ok;
    };
    {
        BatchInsert doors(db, "insert into kapi_gruplari (id, kapi_adi, antipassback)", error);
        for (int i = 1; i <= 20; ++i)
            doors.add(QStringLiteral("(%1, 'Kapı %1', %2)").arg(i).arg(i % 2).toUtf8());
        if (!doors.flush()) return false;
        // Device i gets giris_cikis 1 + i % 2 and door group 1 + i % 20, so each device falls in
        // one of the 20 groups inserted above.
        BatchInsert devices(db, "insert into cihazlar (cihazno, cihazadi, giris_cikis, kapi_grubu)", error);
        for (int i = 1; i <= size.devices; ++i)
            devices.add(
                QStringLiteral("(%1, 'Cihaz %1', %2, %3)").arg(i).arg(1 + i % 2).arg(1 + i % 20).toUtf8());
        if (!devices.flush()) return false;
        BatchInsert groups(db, "insert into gruplar (id, grup_adi)", error);
        for (int i = 1; i <= size.groups; ++i)
            groups.add(QStringLiteral("(%1, 'Grup %1')").arg(i).toUtf8());
        if (!groups.flush()) return false;
    }
    // The permission insert is a cross join, one row per device and group pair, e.g. 200 × 50 =
    // 10,000 rows. herzamanyetki is true for every fifth group.
    if (!run(QStringLiteral("insert into gunler (id, gun_adi) values (1, 'Mesai'), (2, 'Hafta Sonu')")) ||
        !run(QStringLiteral("insert into gun_detay (gun_id, basla, bitis, adet) values (1, '07:30:00', "
                            "'19:00:00', 0), (2, '09:00:00', '13:00:00', 2)")) ||
        !run(QStringLiteral(
            "insert into kapi_yetkileri (cihazno, herzamanyetki, grup_id, parmakiziyetki, "
            "kartyetki, sifreyetki, pazartesi, sali, carsamba, persembe, cuma, cumartesi, pazar) "
            "select c.cihazno, g.id % 5 = 0, g.id, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2 from cihazlar c, "
            "gruplar g")))
        return false;
    // Ten codes per table cover the values 1 to 10 drawn for each person below.
    for (const char* table : {"kodlar_sirket", "kodlar_departman", "kodlar_bolum"})
        for (int i = 1; i <= 10; ++i)
            if (!run(QStringLiteral("insert into %1 (id, aciklama) values (%2, 'Kod %2')")
                         .arg(QLatin1String(table))
                         .arg(i)))
                return false;

    // Batches are cut to 500 rows because each row may carry a hex-encoded photo.
    BatchInsert persons(db,
                        "insert into personel_kartlari (id, kartno, adi, soyadi, sirket_kod, departman_kod, "
                        "bolum_kod, grup_kod, unvani, giristarihi, personelresmi)",
                        error, 500);
    for (int id = 1; id <= size.persons; ++id) {
        // The photo goes in as a hex literal "0x…" or as NULL.
        const QByteArray photo = size.photos ? "0x" + portrait(rng).toHex() : QByteArray("NULL");
        // Placeholders fill in number order: %2 is the card number id + 10,000,000 padded to eight
        // digits, e.g. id 1 gives "10000001", and %9 is a title number from 0 to 29.
        const QString values =
            QStringLiteral("(%1, '%2', '%3', '%4', %5, %6, %7, %8, 'Unvan %9', '2020-01-01', ")
                .arg(id)
                .arg(id + 10000000, 8, 10, QLatin1Char('0'))
                .arg(QString::fromUtf8(kFirstNames[rng() % kNames]))
                .arg(QString::fromUtf8(kLastNames[rng() % kNames]))
                .arg(1 + rng() % 10)
                .arg(1 + rng() % 10)
                .arg(1 + rng() % 10)
                .arg(1 + rng() % size.groups)
                .arg(rng() % 30);
        if (!persons.add(values.toUtf8() + photo + ")")) return false;
    }
    if (!persons.flush()) return false;

    // Two years of passages, in time order as at a real site.
    BatchInsert passages(
        db,
        "insert into personel_giriscikis (personel_id, tarih, saat, giris_izin, cihaz, mesaj, "
        "giris_cikis, girisplan_tip, girisplan_id, kapi, gecis_tip)",
        error);
    const int days = 730;
    const QDate first(2024, 1, 1);
    for (int day = 0; day < days; ++day) {
        // The difference of two floors spreads the passages so the days add up exactly to the
        // total. With 1,000,000 over 730 days, day 0 gets 1,369 and day 1 gets 2,739 − 1,369 =
        // 1,370.
        const qint64 count = size.passages * (day + 1) / days - size.passages * day / days;
        std::vector<int> seconds(static_cast<size_t>(count));
        for (auto& s : seconds)
            s = 6 * 3600 + int(rng() % (14 * 3600));
        // Sorting keeps each day's rows in time order.
        std::sort(seconds.begin(), seconds.end());
        const QByteArray date = first.addDays(day).toString(QStringLiteral("yyyy-M-d")).toLatin1();
        for (int s : seconds) {
            // One passage in ten is denied, with giris_izin 2 and mesaj 3 instead of 1 and 1.
            // Seconds are dropped, so every time ends in ":00".
            const bool granted = rng() % 10 != 0;
            const int device = 1 + int(rng() % size.devices);
            // Direction 1 + device % 2 and door 1 + device % 20 repeat the device row's own
            // values.
            const QByteArray row = QStringLiteral("(%1, '%2', '%3:%4:00', %5, %6, %7, %8, 0, 1, %9, 2)")
                                       .arg(1 + rng() % size.persons)
                                       .arg(QLatin1String(date))
                                       .arg(s / 3600, 2, 10, QLatin1Char('0'))
                                       .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                                       .arg(granted ? 1 : 2)
                                       .arg(device)
                                       .arg(granted ? 1 : 3)
                                       .arg(1 + device % 2)
                                       .arg(1 + device % 20)
                                       .toLatin1();
            if (!passages.add(row)) return false;
        }
    }
    if (!passages.flush()) return false;

    // Each special permission covers 19:00 to 23:59 on a random day of the same two years.
    BatchInsert specials(
        db, "insert into ozel_izinler (personel_id, tarih, basla_saat, bitis_saat, cihaz, adet)", error);
    for (int i = 0; i < size.specials; ++i)
        if (!specials.add(QStringLiteral("(%1, '%2', '19:00:00', '23:59:00', %3, %4)")
                              .arg(1 + rng() % size.persons)
                              .arg(first.addDays(int(rng() % days)).toString(QStringLiteral("yyyy-M-d")))
                              .arg(1 + rng() % 127)
                              .arg(rng() % 3)
                              .toLatin1()))
            return false;
    if (!specials.flush()) return false;
    // The user and password are both "bench", matching the access.ini that writeHome writes.
    return db
        .exec(QStringLiteral("insert into users (kullanici, sifre, yetki, programyetkisi) values ('bench', "
                             "?, 1, 0)"),
              {PasswordHash::hash(QStringLiteral("bench"))})
        .ok;
}

// A program folder whose access.ini logs the user "bench" in automatically.
void writeHome(const QString& folder, const ConnectionParams& p) {
    QFile f(folder + QStringLiteral("/access.ini"));
    f.open(QIODevice::WriteOnly);
    // The [login] section carries the server parameters; the [kullanicilar] section stores user
    // bench with its password and OtoLogin=1, so the child logs in with no dialog. The
    // three-argument arg fills %3 to %5 at once.
    f.write(QStringLiteral("[login]\nserver=%1\nport=%2\nuser=%3\npassword=%4\ndatabase=%5\n\n"
                           "[kullanicilar]\nkullaniciadi=bench\nparolahatirla=1\nparola=bench\nOtoLogin=1\n\n"
                           "[ayarlar]\nResimGoster=1\n")
                .arg(p.host)
                .arg(p.port)
                .arg(p.user, p.password, p.database)
                .toUtf8());
}

// The console's start: main window, data module and windows, connection and standing datasets, login.
struct Console {
    // Owns the main window; data and windows below point into what wireConsole returns and are not
    // owned.
    std::unique_ptr<AnaForm> ana;
    TDatalar* data = nullptr;
    PersonnelWindows* windows = nullptr;
    double connectMs = 0;      // connection, upgrade check, standing datasets
    double afterConnectMs = 0; // the login (its password check) and what follows it
    // Where the start-up goes: every statement slower than traceMs, with the time since the one before.
    bool trace = false;
    // The personnel rows with every photo, as the console loaded them before the photo was read per person.
    bool photosInRows = false;
    // Threshold in milliseconds for printing a traced statement.
    double traceMs = 2;
    // Counted only when trace is set, since only then is the monitor installed.
    int statements = 0;

    // The hook runs before the data module is bound and installs the timing wrapper. firstShow
    // then performs the connection and the login. The result is whether the login succeeded.
    bool start() {
        ana = std::make_unique<AnaForm>();
        ConsoleWiring wiring;
        // No device is contacted: the start-up of the windows and the data is measured.
        wiring.devices = false;
        wiring.beforeBind = [this](TDatalar& module, ShellData& shell) {
            if (photosInRows) {
                module.PersonelTable.setDeferredFields({});
                module.SilinenPersonelTable.setDeferredFields({});
            }
            if (trace) {
                // Shared so the monitor keeps the clock alive after start returns. Each figure is
                // the time since the previous monitored statement, and the clock restarts on every
                // call.
                auto clock = std::make_shared<QElapsedTimer>();
                clock->start();
                module.baglanti.addMonitor([clock, this](const QString& sql, const QString&) {
                    const double ms = double(clock->nsecsElapsed()) / 1e6;
                    clock->restart();
                    ++statements;
                    if (ms >= traceMs)
                        say(QStringLiteral("  %1 ms  %2").arg(ms, 7, 'f', 1).arg(sql.simplified().left(110)));
                });
            }
            // The original baglantikur is captured by value, so the wrapper calls it and not
            // itself.
            shell.baglantikur = [this, connect = shell.baglantikur] {
                QElapsedTimer t;
                t.start();
                const bool ok = connect();
                connectMs = double(t.nsecsElapsed()) / 1e6;
                return ok;
            };
        };
        const ConsoleWindows wired = wireConsole(*ana, wiring);
        data = wired.data;
        windows = wired.personnel;
        QElapsedTimer t;
        t.start();
        ana->firstShow();
        // firstShow includes the wrapped connection, so subtracting connectMs leaves the login and
        // what follows it.
        afterConnectMs = double(t.nsecsElapsed()) / 1e6 - connectMs;
        return ana->loggedIn();
    }
};

// Runs in a child process. The timer starts before the window is built, so start_ms covers the
// whole start-up.
int childStart(bool allPassages, bool photosInRows, bool trace) {
    QElapsedTimer t;
    t.start();
    Console c;
    c.trace = trace;
    c.photosInRows = photosInRows;
    if (!c.start()) {
        say(QStringLiteral("error=login failed"));
        return 1;
    }
    qint64 rows = c.data->GirisCikisTable.rowCount();
    // The standing passage dataset as it was: every row of the table at start-up. Kept until measured.
    std::unique_ptr<Dataset> all;
    // The extra dataset adds the full table to the process's memory. It stays alive until after
    // the memory figures are read.
    if (allPassages) {
        all = std::make_unique<Dataset>(c.data->baglanti);
        all->setSql(QStringLiteral("select * from personel_giriscikis order by tarih desc, saat desc"));
        all->open();
        rows = all->rowCount();
    }
    // Arguments fill placeholders in number order: %1 start, %2 connection, %3 RSS, %4 peak, %5
    // rows; the sixth argument, the login time, fills %6.
    say(QStringLiteral(
            "start_ms=%1 connect_and_datasets_ms=%2 login_ms=%6 rss_kb=%3 peak_kb=%4 passage_rows=%5")
            .arg(double(t.nsecsElapsed()) / 1e6, 0, 'f', 0)
            .arg(c.connectMs, 0, 'f', 0)
            .arg(statusKb("VmRSS:"))
            .arg(statusKb("VmHWM:"))
            .arg(rows)
            .arg(c.afterConnectMs, 0, 'f', 0));
    // The login's password check alone (argon2id at its configured cost), for comparison.
    const QString hash =
        c.data->baglanti.exec(QStringLiteral("select sifre from users where kullanici='bench'"))
            .value(0, QStringLiteral("sifre"))
            .toString();
    QElapsedTimer check;
    check.start();
    const bool verified = PasswordHash::verify(hash, QStringLiteral("bench")) == PasswordHash::Check::Match;
    say(QStringLiteral("password_check_ms=%1%2")
            .arg(double(check.nsecsElapsed()) / 1e6, 0, 'f', 0)
            .arg(verified ? QString() : QStringLiteral(" (did not verify)")));
    if (trace) say(QStringLiteral("statements=%1").arg(c.statements));
    return 0;
}

// Both events go synchronously to the widget; text is empty when only a key code such as Backspace
// is sent.
void typeKey(QWidget* w, const QString& text, int key = 0) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

// Runs in a child process. open_ms covers prepare, show and one round of event processing.
int childWindow(int moves) {
    Console c;
    if (!c.start()) {
        say(QStringLiteral("error=login failed"));
        return 1;
    }
    QElapsedTimer t;
    t.start();
    TPersonelForm* form = c.windows->personelForm();
    form->prepare(c.ana->login());
    form->show();
    QApplication::processEvents();
    say(QStringLiteral("open_ms=%1 persons=%2")
            .arg(t.nsecsElapsed() / 1e6, 0, 'f', 1)
            .arg(c.data->PersonelTable.rowCount()));

    // The fixed seed gives the same row sequence on every run; both pages draw from the one
    // generator in turn.
    std::mt19937_64 rng(7);
    QTableView* grid = form->grid();
    auto measureMoves = [&](int page) {
        form->pages()->setCurrentIndex(page);
        QApplication::processEvents();
        std::vector<double> ms;
        qint64 passages = 0;
        for (int i = 0; i < moves; ++i) {
            const int row = int(rng() % quint64(grid->model()->rowCount()));
            QElapsedTimer m;
            m.start();
            grid->setCurrentIndex(grid->model()->index(row, 0));
            QApplication::processEvents();
            ms.push_back(double(m.nsecsElapsed()) / 1e6);
            // Sums the passage rows loaded after each move, so the result divided by the move
            // count is the average per person shown.
            passages += c.data->GirisCikisTable.rowCount();
        }
        return std::make_pair(Stats::of(ms), passages / std::max(1, moves));
    };
    // The photo is shown on this page, so these moves include loading it.
    const auto info = measureMoves(TPersonelForm::BilgiPage);
    say(QStringLiteral("move_info %1 (photo shown)").arg(info.first.text()));
    const auto gecis = measureMoves(TPersonelForm::GecisPage);
    say(QStringLiteral("move_passages %1, %2 passages per person shown")
            .arg(gecis.first.text())
            .arg(gecis.second));

    // Typing names and card numbers letter by letter, then deleting them again.
    form->pages()->setCurrentIndex(TPersonelForm::BilgiPage);
    QLineEdit* search = form->searchEdit();
    search->setFocus();
    std::vector<double> typing, deleting;
    const QStringList words{QStringLiteral("ayşe"), QStringLiteral("ışık"),   QStringLiteral("ÖZT"),
                            QStringLiteral("1000"), QStringLiteral("mehmet"), QStringLiteral("çel"),
                            QStringLiteral("İSM"),  QStringLiteral("yıl")};
    qint64 shown = 0;
    // Five rounds over the eight words, 30 characters in all, make 150 typed keystrokes.
    for (int round = 0; round < 5; ++round)
        for (const QString& word : words) {
            for (const QChar ch : word) {
                QElapsedTimer m;
                m.start();
                typeKey(search, QString(ch));
                QApplication::processEvents();
                typing.push_back(double(m.nsecsElapsed()) / 1e6);
                shown += grid->model()->rowCount();
            }
            // Backspaces continue until the box is empty, so their count depends on what the box
            // held, not on the word's length.
            while (!search->text().isEmpty()) {
                QElapsedTimer m;
                m.start();
                typeKey(search, QString(), Qt::Key_Backspace);
                QApplication::processEvents();
                deleting.push_back(double(m.nsecsElapsed()) / 1e6);
            }
        }
    say(QStringLiteral("search_type %1 (%2 keystrokes, %3 rows listed on average)")
            .arg(Stats::of(typing).text())
            .arg(typing.size())
            .arg(shown / qint64(std::max<size_t>(1, typing.size()))));
    say(QStringLiteral("search_delete %1 (%2 keystrokes)")
            .arg(Stats::of(deleting).text())
            .arg(deleting.size()));
    // Read after all the window work, so the peak includes it.
    say(QStringLiteral("rss_kb=%1 peak_kb=%2").arg(statusKb("VmRSS:")).arg(statusKb("VmHWM:")));
    form->hide();
    return 0;
}

// Starts this same executable with the child arguments. VELTRANA_HOME is pointed at the folder
// holding access.ini, and the offscreen platform is used unless one is already set. It waits with
// no timeout and returns the child's trimmed stdout; stderr passes straight through.
QString runChild(const QStringList& args, const QString& home) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELTRANA_HOME"), home);
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), args);
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

int main(int argc, char** argv) {
    CommandLine::ensureRuntimeDir();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption childStartOpt(QStringLiteral("child-start"));
    const QCommandLineOption allPassagesOpt(QStringLiteral("all-passages"));
    const QCommandLineOption photosInRowsOpt(QStringLiteral("photos-in-rows"));
    const QCommandLineOption traceOpt(QStringLiteral("trace"),
                                      QStringLiteral("With --child-start: list the slow statements."));
    const QCommandLineOption childWindowOpt(QStringLiteral("child-window"));
    const QCommandLineOption reuseOpt(QStringLiteral("reuse"),
                                      QStringLiteral("Measure the seeded database again."));
    const QCommandLineOption quickOpt(QStringLiteral("quick"),
                                      QStringLiteral("A small site, for a smoke run."));
    const QCommandLineOption noPhotosOpt(QStringLiteral("no-photos"),
                                         QStringLiteral("Persons without photos."));
    const QCommandLineOption databaseOpt(QStringLiteral("database"), QStringLiteral("Database name."),
                                         QStringLiteral("name"), QStringLiteral("veltrana_bench_personnel"));
    const QCommandLineOption movesOpt(QStringLiteral("moves"), QStringLiteral("Person moves per page."),
                                      QStringLiteral("n"), QStringLiteral("200"));
    const QCommandLineOption schemaOpt(QStringLiteral("schema"), QStringLiteral("Schema file."),
                                       QStringLiteral("path"), QStringLiteral(VELTRANA_BENCH_SCHEMA));
    parser.addOptions({childStartOpt, allPassagesOpt, photosInRowsOpt, traceOpt, childWindowOpt, reuseOpt,
                       quickOpt, noPhotosOpt, databaseOpt, movesOpt, schemaOpt});
    CommandLine::parse(parser, app.arguments());
    // Questions of the programs are not answered here; a box would stop the run.
    ScriptedDialogs dialogs;

    // Child modes return before any server check or seeding; they use the database and folder the
    // parent prepared.
    if (parser.isSet(childStartOpt))
        return childStart(parser.isSet(allPassagesOpt), parser.isSet(photosInRowsOpt),
                          parser.isSet(traceOpt));
    if (parser.isSet(childWindowOpt)) return childWindow(parser.value(movesOpt).toInt());

    if (!benchServerNamed("bench_personnel")) return 2;
    const QString database = parser.value(databaseOpt);
    Size size;
    if (parser.isSet(quickOpt)) {
        size.persons = 500;
        size.passages = 20000;
        size.specials = 500;
    }
    size.photos = !parser.isSet(noPhotosOpt);
    // The admin connection names no database so that it can drop and create one.
    ConnectionParams server = testServerParams(QString());
    Connection admin(QStringLiteral("bench_admin"));
    server.database = QString();
    if (!admin.open(server)) {
        say(QStringLiteral("cannot connect: ") + admin.lastError());
        return 1;
    }
    // Without --reuse the database is rebuilt; the reported seeding time covers the drop, create,
    // schema and every insert.
    if (!parser.isSet(reuseOpt)) {
        QElapsedTimer t;
        t.start();
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(database));
        admin.exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(database));
        admin.close();
        server.database = database;
        Connection db(QStringLiteral("bench_seed"));
        if (!db.open(server)) {
            say(QStringLiteral("cannot connect: ") + db.lastError());
            return 1;
        }
        QString error;
        if (!seed(db, parser.value(schemaOpt), size, &error)) {
            say(QStringLiteral("seeding failed: ") + error);
            return 1;
        }
        say(QStringLiteral("seeded %1 persons%2, %3 devices, %4 passages, %5 special permissions in %6 s")
                .arg(size.persons)
                .arg(size.photos ? QStringLiteral(" with photos") : QString())
                .arg(size.devices)
                .arg(size.passages)
                .arg(size.specials)
                .arg(t.elapsed() / 1000.0, 0, 'f', 1));
    }
    server.database = database;
    QTemporaryDir home;
    writeHome(home.path(), server);
    // Each start runs in a new process so its memory figures stand alone: three as built, two with
    // photos in the rows, two with every passage loaded, then one window run.
    for (int i = 0; i < 3; ++i)
        say(QStringLiteral("start, as built: ") + runChild({QStringLiteral("--child-start")}, home.path()));
    for (int i = 0; i < 2; ++i)
        say(QStringLiteral("start, every photo in the personnel rows (as before): ") +
            runChild({QStringLiteral("--child-start"), QStringLiteral("--photos-in-rows")}, home.path()));
    for (int i = 0; i < 2; ++i)
        say(QStringLiteral("start, every passage loaded: ") +
            runChild({QStringLiteral("--child-start"), QStringLiteral("--all-passages")}, home.path()));
    say(QStringLiteral("window:\n") +
        runChild({QStringLiteral("--child-window"), QStringLiteral("--moves"), parser.value(movesOpt)},
                 home.path()));
    return 0;
}

// The page in the distribution's chromium, headless, at a phone's size (390×844), driven over WebDriver
// (chromedriver): log in through the form, the people inside appear, a person who badges in appears without
// a reload. Leaves a screenshot in docs/screenshots.
#include "WebFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Asks the system for an unused local port by listening on port 0 and reading the number it
// assigned; the server closes when s goes out of scope, which leaves the number free for
// chromedriver's --port.
quint16 freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

} // namespace

// Holds the database, the configured home and the running web server, all created in initTestCase
// and released in reverse order in cleanupTestCase, plus the chromedriver process and its browser
// session.
class TstWebBrowser : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<WebProcess> m_web;
    // chromedriver runs as a child process; m_driverUrl is its base address and m_session the id
    // of the one browser session every page command goes through.
    QProcess m_driver;
    QString m_driverUrl, m_session;
    // Fresh chromium profile directory passed as --user-data-dir, so no earlier state reaches the
    // page; it is removed when the test object is destroyed.
    QTemporaryDir m_profile;

    // One WebDriver command; the answer's "value".
    QJsonValue command(const QString& method, const QString& path, const QJsonObject& body = {},
                       int* status = nullptr) {
        // GET is sent with no body; every other method sends the JSON of body, which is "{}" when
        // none is given, as for DELETE and click.
        const HttpAnswer a =
            httpRequest(method, QUrl(m_driverUrl + path),
                        method == QLatin1String("GET") ? QByteArray() : QJsonDocument(body).toJson());
        // The HTTP status is reported whatever the answer, which lets the /status polling in
        // initTestCase tell a driver that is still starting from one that is ready.
        if (status) *status = a.status;
        return a.json().value(QStringLiteral("value"));
    }
    QJsonValue session(const QString& method, const QString& path, const QJsonObject& body = {}) {
        // Only usable once initTestCase has stored a session id.
        return command(method, QStringLiteral("/session/") + m_session + path, body);
    }
    QString element(const QString& css) {
        const QJsonObject e = session(QStringLiteral("POST"), QStringLiteral("/element"),
                                      {{"using", "css selector"}, {"value", css}})
                                  .toObject();
        // W3C WebDriver returns the element reference under this key; when the element is not
        // found the key is missing and the result is an empty string.
        return e.value(QStringLiteral("element-6066-11e4-a52e-4f735466cecf")).toString();
    }
    QJsonValue script(const QString& js) {
        // Runs the script in the page and returns what it returns; an empty args array is still
        // sent for every call.
        return session(QStringLiteral("POST"), QStringLiteral("/execute/sync"),
                       {{"script", js}, {"args", QJsonArray()}});
    }
    QString pageText() { return script(QStringLiteral("return document.body.innerText;")).toString(); }

private slots:
    void initTestCase() {
        const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        const QString driver = QStandardPaths::findExecutable(QStringLiteral("chromedriver"));
        // A machine without the browser or driver skips the whole test instead of failing it.
        if (chromium.isEmpty() || driver.isEmpty())
            QSKIP("chromium or chromedriver is not installed (Debian: chromium chromium-driver): the page is "
                  "not "
                  "tried in a browser");

        m_db = std::make_unique<TestDatabase>(QStringLiteral("webb"));
        QVERIFY2(m_db->isReady(), qPrintable(m_db->error()));
        // The fixture SQL runs before the users and visitor SQL, in this order.
        QVERIFY(m_db->run(reportFixtureSql()));
        QVERIFY(m_db->run(webUsersSql()));
        QVERIFY(m_db->run(webVisitorSql()));
        m_home = std::make_unique<TestHome>(m_db->params());
        // The setting is written into the home before WebProcess is started from that home's path.
        m_home->set(QStringLiteral("ayarlar"), QStringLiteral("YoklamaKapilari"), QStringLiteral("1"));
        m_web = std::make_unique<WebProcess>(m_home->path());
        QVERIFY2(m_web->isReady(), qPrintable(m_web->error()));

        const quint16 port = freePort();
        m_driverUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
        m_driver.start(driver, {QStringLiteral("--port=%1").arg(port)});
        QVERIFY(m_driver.waitForStarted());
        int status = 0;
        // Polls at most 100 times with 100 ms waits, about 10 s, stopping at the first 200 answer;
        // if none comes, status stays at its last value and the comparison below fails.
        for (int i = 0; i < 100 && status != 200; ++i) {
            QTest::qWait(100);
            command(QStringLiteral("GET"), QStringLiteral("/status"), {}, &status);
        }
        QCOMPARE(status, 200);
        // A desktop window is at least 500 px wide; the phone's viewport comes from the device emulation.
        const QJsonObject options{
            {"binary", chromium},
            {"args", QJsonArray{"--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                                "--no-first-run", "--window-size=390,844", "--lang=tr-TR",
                                "--user-data-dir=" + m_profile.path()}},
            {"mobileEmulation",
             QJsonObject{
                 {"deviceMetrics", QJsonObject{{"width", 390}, {"height", 844}, {"pixelRatio", 1}}}}}};
        const QJsonValue created = command(
            QStringLiteral("POST"), QStringLiteral("/session"),
            {{"capabilities", QJsonObject{{"alwaysMatch", QJsonObject{{"goog:chromeOptions", options}}}}}},
            &status);
        // A failed session answer carries no sessionId; the test is then skipped with the first
        // 300 characters of the driver's message rather than failing on a machine where chromium
        // cannot run.
        m_session = created.toObject().value(QStringLiteral("sessionId")).toString();
        if (m_session.isEmpty())
            QSKIP(qPrintable(QStringLiteral("chromium cannot start here: ") +
                             created.toObject().value(QStringLiteral("message")).toString().left(300)));
    }
    void cleanupTestCase() {
        // Deleting the session makes chromedriver close the browser before the driver itself is
        // stopped.
        if (!m_session.isEmpty()) command(QStringLiteral("DELETE"), QStringLiteral("/session/") + m_session);
        if (m_driver.state() != QProcess::NotRunning) {
            m_driver.terminate();
            // Gives chromedriver 10 s to exit after the terminate request before killing it.
            if (!m_driver.waitForFinished(10000)) m_driver.kill();
        }
        // The web server goes first, then its home, then the database it reads from.
        m_web.reset();
        m_home.reset();
        m_db.reset();
    }

    void rollCallOnAPhone() {
        session(QStringLiteral("POST"), QStringLiteral("/url"), {{"url", m_web->url("/").toString()}});
        // The login form has loaded once its label text appears; the wait is up to 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(pageText().contains(QStringLiteral("Kullanıcı Adı")), 10000);
        // A phone's width: the page fits without scrolling sideways.
        QCOMPARE(script(QStringLiteral("return window.innerWidth;")).toInt(), 390);

        const QString name = element(QStringLiteral("#kullanici"));
        QVERIFY(!name.isEmpty());
        session(QStringLiteral("POST"), QStringLiteral("/element/%1/value").arg(name), {{"text", "tam"}});
        session(QStringLiteral("POST"), QStringLiteral("/element/%1/value").arg(element("#sifre")),
                {{"text", "Gizli-1"}});
        // Typing fills the user name and password fields in order; the click submits the form, and
        // the list appearing below shows the login succeeded.
        session(QStringLiteral("POST"), QStringLiteral("/element/%1/click").arg(element("#girisbuton")));
        QTRY_VERIFY_WITH_TIMEOUT(pageText().contains(QStringLiteral("AHMET YILMAZ")), 10000);
        const QString text = pageText();
        // Each expected person, each department count and the total inside must be shown; on
        // failure the whole page text is printed.
        for (const char* shown : {"AYŞE DEMİR", "ZEYNEP ARSLAN", "Ar-Ge (1)", "Üretim (1)", "İçeride 3 kişi"})
            QVERIFY2(text.contains(QString::fromUtf8(shown)), qPrintable(text));
        // The person who has not yet badged in must be absent before the insert below.
        QVERIFY(!text.contains(QStringLiteral("EMRE AK")));
        // scrollWidth above 390 would mean some content overflows the phone's width.
        QVERIFY(script(QStringLiteral("return document.documentElement.scrollWidth;")).toInt() <= 390);

        // The officer ticks one person off; the tick stays through the refreshes.
        session(QStringLiteral("POST"),
                QStringLiteral("/element/%1/click")
                    .arg(element(QStringLiteral("input[aria-label='görüldü: AYŞE DEMİR']"))));

        // EMRE AK badges in at the main entrance: on the list within 15 s, without a reload.
        script(QStringLiteral("window.notReloaded = true;"));
        // The row goes straight into the database while the page stays open, so the page can only
        // show the new person by fetching the list itself.
        QVERIFY(m_db->run(
            QStringLiteral("insert into personel_giriscikis (personel_id, tarih, saat, giris_izin, cihaz, "
                           "kapi, giris_cikis, "
                           "gecis_tip) values (5, current_date(), current_time(), 1, 1, 1, 1, 2)")));
        // A JavaScript global dies with any reload, so finding the marker still true below proves
        // the new entry came without one.
        QTRY_VERIFY_WITH_TIMEOUT(pageText().contains(QStringLiteral("EMRE AK")), 15000);
        QVERIFY(script(QStringLiteral("return window.notReloaded === true;")).toBool());
        // The count goes from 3 to 4 with the new person, and the checkbox ticked before the
        // insert must still be checked.
        QVERIFY(pageText().contains(QStringLiteral("İçeride 4 kişi")));
        QVERIFY(script(QStringLiteral("return document.querySelector(\"input[aria-label='görüldü: AYŞE "
                                      "DEMİR']\").checked;"))
                    .toBool());

        // WebDriver returns the screenshot as base64 text, decoded here to PNG bytes whose first
        // bytes must be the PNG signature.
        const QByteArray png = QByteArray::fromBase64(
            session(QStringLiteral("GET"), QStringLiteral("/screenshot")).toString().toLatin1());
        QVERIFY(png.startsWith("\x89PNG"));
        // QFile does not create directories, so the write fails unless docs/screenshots already
        // exists under the source directory.
        QFile shot(sourceDir() + QStringLiteral("/docs/screenshots/web-yoklama.png"));
        QVERIFY(shot.open(QIODevice::WriteOnly) && shot.write(png) == png.size());
    }
};

// Creates the application and runs initTestCase, rollCallOnAPhone and cleanupTestCase in that
// order; the .moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstWebBrowser)
#include "tst_web_browser.moc"

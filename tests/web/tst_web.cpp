// The web program over HTTP(S): sessions and their cookie, the refusals, the roll call equal to the report
// tool's, the history of logins, the health check and TLS.
#include "TcpProxy.h"
#include "WebFixture.h"
#include "platform/ini/IniFile.h"

#include <QFile>
#include <QJsonArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>

// The slots share one database, one program folder and one running web process, all made in
// initTestCase. QTest runs private slots in declaration order, so state left by one slot
// (sessions, login history, the rehashed password of "tam") is what later slots find.
class TstWeb : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<WebProcess> m_web;

    HttpAnswer post(const QString& path, const QByteArray& body, const QByteArray& cookie = {}) {
        return httpRequest(QStringLiteral("POST"), m_web->url(path), body, cookie);
    }
    HttpAnswer get(const QString& path, const QByteArray& cookie = {}) {
        return httpRequest(QStringLiteral("GET"), m_web->url(path), {}, cookie);
    }
    // Returns the "oturum=ID" part of the session cookie, or an empty array for any status other
    // than 200.
    QByteArray login(const QString& name, const QString& password) {
        const HttpAnswer a = post(QStringLiteral("/api/login"), loginBody(name, password));
        return a.status == 200 ? a.session() : QByteArray();
    }
    // `report --inside --json` for an operator, without its time.
    QJsonObject reportTool(const QString& user) {
        // The report tool inherits VELTRANA_HOME from this process, so it reads the same
        // access.ini and database as the web program.
        QProcess p;
        p.start(binDir() + QStringLiteral("/report"), {QStringLiteral("--inside"), QStringLiteral("--user"),
                                                       user, QStringLiteral("--json"), QStringLiteral("-")});
        // After 120 s the process is killed. Output that does not parse gives an empty object,
        // which makes the later comparison fail.
        if (!p.waitForFinished(120000)) p.kill();
        QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        // "time" is removed so the answer can equal the web answer, from which the test also takes
        // its "time".
        o.remove(QStringLiteral("time"));
        return o;
    }
    // Names are gathered in group order and then in people order, so comparing them with the
    // expected list also checks their order.
    static QStringList names(const QJsonObject& inside) {
        QStringList n;
        for (const QJsonValue& g : inside.value(QStringLiteral("groups")).toArray())
            for (const QJsonValue& p : g.toObject().value(QStringLiteral("people")).toArray())
                n << p.toObject().value(QStringLiteral("name")).toString();
        return n;
    }
    // Counts rows in islem_gecmisi for this operator and kind that concern the users table.
    int history(const QString& user, const QString& kind) {
        return m_db->count(
            QStringLiteral("islem_gecmisi"),
            QStringLiteral("kullanici = '%1' and islem = '%2' and tablo = 'users'").arg(user, kind));
    }

private slots:
    // The report fixture, the operators and the visitor are inserted before the web process
    // starts, and YoklamaKapilari=1 is written to access.ini before that as well.
    void initTestCase() {
        m_db = std::make_unique<TestDatabase>(QStringLiteral("web"));
        QVERIFY2(m_db->isReady(), qPrintable(m_db->error()));
        QVERIFY(m_db->run(reportFixtureSql()));
        QVERIFY(m_db->run(webUsersSql()));
        QVERIFY(m_db->run(webVisitorSql()));
        m_home = std::make_unique<TestHome>(m_db->params());
        m_home->set(QStringLiteral("ayarlar"), QStringLiteral("YoklamaKapilari"), QStringLiteral("1"));
        m_web = std::make_unique<WebProcess>(m_home->path());
        QVERIFY2(m_web->isReady(), qPrintable(m_web->error()));
    }
    // The web process is stopped first, then VELTRANA_HOME is restored, and only then is the
    // database dropped.
    void cleanupTestCase() {
        m_web.reset();
        m_home.reset();
        m_db.reset();
    }

    // The session cookie's flags, a fresh random id each time, the old clear-text password replaced by its
    // hash, and the login in the change history.
    void loginCookie() {
        const HttpAnswer a = post(QStringLiteral("/api/login"), loginBody(QStringLiteral("tam"), "Gizli-1"));
        QCOMPARE(a.status, 200);
        QCOMPARE(a.cookies.size(), 1);
        // The id must be 32 hex digits. Max-Age 43200 s is 12 hours.
        QVERIFY2(QRegularExpression(QStringLiteral("^oturum=[0-9a-f]{32}; Path=/; Max-Age=43200; HttpOnly; "
                                                   "SameSite=Strict$"))
                     .match(QString::fromLatin1(a.cookies.first()))
                     .hasMatch(),
                 a.cookies.first().constData());
        // A second login by the same operator must return a different id.
        QVERIFY(login(QStringLiteral("tam"), QStringLiteral("Gizli-1")) != a.session());
        // After logging in with the clear-text password, the stored sifre must now be a hash.
        QVERIFY(PasswordHash::isHash(
            m_db->scalar(QStringLiteral("select sifre from users where kullanici='tam'")).toString()));
        // Two logins so far (the two above). This holds because loginCookie is the first test
        // slot, so no earlier login exists.
        QCOMPARE(history(QStringLiteral("tam"), QStringLiteral("Oturum Açma")), 2);
        // The hash now stored still lets the operator in.
        QVERIFY(!login(QStringLiteral("tam"), QStringLiteral("Gizli-1")).isEmpty());
    }

    void refusals_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("sessionOf"); // log in as this operator first ("-": a made-up cookie)
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        // A wrong password and an unknown operator get the same message, so the answer does not
        // reveal which one it was.
        const QString noHint = QStringLiteral("Kullanıcı adı veya şifre hatalı.");
        QTest::addRow("no session") << "GET"
                                    << "/api/inside" << QByteArray() << "" << 401 << "Oturum açılmamış.";
        QTest::addRow("unknown session")
            << "GET"
            << "/api/inside" << QByteArray() << "-" << 401 << "Oturum açılmamış.";
        QTest::addRow("no reports right")
            << "GET"
            << "/api/inside" << QByteArray() << "yetkisiz" << 403 << "Bu menüye giriş yetkiniz yok.";
        // "beta-2" differs from "Beta-2" only in case, and the login must be refused.
        QTest::addRow("wrong password") << "POST"
                                        << "/api/login" << loginBody("beta", "beta-2") << "" << 401 << noHint;
        QTest::addRow("unknown operator")
            << "POST"
            << "/api/login" << loginBody("kimse", "Beta-2") << "" << 401 << noHint;
        // A form-encoded body is not JSON and gets 400, not 401.
        QTest::addRow("not JSON") << "POST"
                                  << "/api/login" << QByteArray("kullanici=tam&sifre=x") << "" << 400
                                  << "Kullanıcı adı ve şifre gerekli.";
        QTest::addRow("logout without session")
            << "POST"
            << "/api/logout" << QByteArray() << "" << 401 << "Oturum yok.";
    }
    void refusals() {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, sessionOf);
        QFETCH(int, status);
        QFETCH(QString, error);
        QByteArray cookie;
        // "-" stands for a made-up id in the right form. Any other name logs in with "Beta-2", the
        // password that both "beta" and "yetkisiz" have.
        if (sessionOf == QLatin1String("-"))
            cookie = "oturum=00000000000000000000000000000000";
        else if (!sessionOf.isEmpty())
            cookie = login(sessionOf, QStringLiteral("Beta-2"));
        // Catches a row that names an operator whose login failed, which would otherwise be tested
        // with no cookie at all.
        QVERIFY(sessionOf.isEmpty() || !cookie.isEmpty());
        const HttpAnswer a = httpRequest(method, m_web->url(path), body, cookie);
        QCOMPARE(a.status, status);
        QCOMPARE(a.json().value(QStringLiteral("error")).toString(), error);
        // No refusal may set a cookie.
        QVERIFY(a.cookies.isEmpty());
    }

    // Exactly the people `report --inside` lists for the same operator: the counted door groups of
    // access.ini, the visitors, and the operator's personnel scope.
    void insideEqualsReportTool_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("people");
        // Full rights see both personnel and the visitor. Operator "beta", limited to company 2,
        // sees only AYŞE DEMİR.
        QTest::addRow("full rights") << "tam"
                                     << "Gizli-1"
                                     << QStringList{"AYŞE DEMİR", "AHMET YILMAZ", "ZEYNEP ARSLAN"};
        QTest::addRow("company Beta only") << "beta"
                                           << "Beta-2" << QStringList{"AYŞE DEMİR"};
    }
    void insideEqualsReportTool() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QStringList, people);
        const HttpAnswer a = get(QStringLiteral("/api/inside"), login(user, password));
        QCOMPARE(a.status, 200);
        QJsonObject inside = a.json();
        // "time" must be a valid ISO date. It is taken out so the rest can be compared with the
        // report tool's output.
        QVERIFY(QDateTime::fromString(inside.take(QStringLiteral("time")).toString(), Qt::ISODate).isValid());
        QCOMPARE(names(inside), people);
        QCOMPARE(inside.value(QStringLiteral("count")).toInt(), people.size());
        // The whole remaining object must equal the report tool's answer for the same operator.
        QCOMPARE(inside, reportTool(user));
        if (user == QLatin1String("tam")) {
            // The first person of the first group, with the entry time given to the minute.
            const QJsonObject ayse = inside.value(QStringLiteral("groups"))
                                         .toArray()
                                         .first()
                                         .toObject()
                                         .value(QStringLiteral("people"))
                                         .toArray()
                                         .first()
                                         .toObject();
            QCOMPARE(ayse, (QJsonObject{{"name", "AYŞE DEMİR"},
                                        {"card", "00102"},
                                        {"kind", "Personel"},
                                        {"door", "Ana Giriş"},
                                        {"since", "2026-11-02T08:10"}}));
        }
    }

    // A right taken away holds at the next refresh of an open session.
    void rightsReadAtEachRequest() {
        const QByteArray cookie = login(QStringLiteral("beta"), QStringLiteral("Beta-2"));
        QCOMPARE(get(QStringLiteral("/api/inside"), cookie).status, 200);
        // The rights change with the same cookie still open. raporlar is set back to 1 so that
        // later slots can still use "beta".
        QVERIFY(m_db->run(QStringLiteral("update users set raporlar = 0 where kullanici = 'beta'")));
        QCOMPARE(get(QStringLiteral("/api/inside"), cookie).status, 403);
        QVERIFY(m_db->run(QStringLiteral("update users set raporlar = 1 where kullanici = 'beta'")));
    }

    void logout() {
        const QByteArray cookie = login(QStringLiteral("beta"), QStringLiteral("Beta-2"));
        // The earlier count is read first, because earlier slots may already have written logout
        // rows.
        const int before = history(QStringLiteral("beta"), QStringLiteral("Oturum Kapama"));
        const HttpAnswer a = post(QStringLiteral("/api/logout"), {}, cookie);
        QCOMPARE(a.status, 200);
        QCOMPARE(a.cookies.size(), 1);
        // The reply clears the cookie with an empty value and Max-Age=0.
        QVERIFY(a.cookies.first().startsWith("oturum=; Path=/; Max-Age=0;"));
        // The closed session is refused both for reading and for a second logout.
        QCOMPARE(get(QStringLiteral("/api/inside"), cookie).status, 401);
        QCOMPARE(post(QStringLiteral("/api/logout"), {}, cookie).status, 401);
        QCOMPARE(history(QStringLiteral("beta"), QStringLiteral("Oturum Kapama")), before + 1);
    }

    void pageAndHealth() {
        const HttpAnswer page = get(QStringLiteral("/"));
        QCOMPARE(page.status, 200);
        for (const char* text : {"Kullanıcı Adı", "Şifre", ">Giriş<", "görüldü"})
            QVERIFY2(page.body.contains(text), text);
        // Nothing from outside the site: no external script, style, font or image.
        QVERIFY(!page.body.contains("http://") && !page.body.contains("https://") &&
                !page.body.contains("//cdn"));
        const HttpAnswer health = get(QStringLiteral("/api/health"));
        QCOMPARE(health.status, 200);
        QCOMPARE(health.json(), (QJsonObject{{"db", "ok"}}));
    }

    // Five failed logins from one address within a minute close logins from it, the right password too.
    void failedLoginsLimited() {
        // A separate process is used because the limit is per address, and every request comes
        // from 127.0.0.1. Reaching the limit on m_web would block logins in the slots after this
        // one.
        WebProcess web(m_home->path());
        QVERIFY2(web.isReady(), qPrintable(web.error()));
        const QUrl url = web.url(QStringLiteral("/api/login"));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(httpRequest(QStringLiteral("POST"), url, loginBody("beta", "yanlış")).status, 401);
        const HttpAnswer a = httpRequest(QStringLiteral("POST"), url, loginBody("beta", "Beta-2"));
        QCOMPARE(a.status, 429);
        QVERIFY(a.cookies.isEmpty());
        // Other requests are still answered.
        QCOMPARE(httpRequest(QStringLiteral("GET"), web.url(QStringLiteral("/api/health"))).status, 200);
    }

    // The health check follows the database: 503 while it cannot be reached, 200 again once it can.
    void healthFollowsDatabase() {
        const ConnectionParams real = m_db->params();
        // The web program reaches the database only through the proxy, so cutting the proxy takes
        // the database away from it.
        TcpProxy proxy(real.host, real.port);
        QVERIFY(proxy.isReady());
        ConnectionParams viaProxy = real;
        // The proxy listens only on the loopback address.
        viaProxy.host = QStringLiteral("127.0.0.1");
        viaProxy.port = proxy.port();
        QTemporaryDir home;
        {
            // The writer's destructor restores VELTRANA_HOME and removes its temporary folder, so
            // access.ini is copied out while the block is still open.
            TestHome writer(viaProxy);
            QVERIFY(QFile::copy(writer.file(QStringLiteral("access.ini")), home.filePath("access.ini")));
        }
        // Declared after the proxy, so the web process is stopped before the proxy is destroyed.
        WebProcess web(home.path());
        QVERIFY2(web.isReady(), qPrintable(web.error()));
        const QUrl health = web.url(QStringLiteral("/api/health"));
        QCOMPARE(httpRequest(QStringLiteral("GET"), health).status, 200);
        // cut() ends every relayed connection and stops listening, so the next health check cannot
        // reach the database.
        proxy.cut();
        const HttpAnswer down = httpRequest(QStringLiteral("GET"), health);
        QCOMPARE(down.status, 503);
        QCOMPARE(down.json(), (QJsonObject{{"db", "error"}}));
        // restore() listens again on the same port, which is the port access.ini names.
        QVERIFY(proxy.restore());
        // Polls for up to 30 s until the program reports the database as reachable again.
        QTRY_COMPARE_WITH_TIMEOUT(httpRequest(QStringLiteral("GET"), health).status, 200, 30000);
    }

    // With a certificate and key: HTTPS with that certificate, and a cookie only sent over HTTPS.
    void tls() {
        QTemporaryDir dir;
        const QString cert = dir.filePath("cert.pem"), key = dir.filePath("key.pem");
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                       "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out",
                       cert});
        QVERIFY2(openssl.waitForFinished(60000) && openssl.exitCode() == 0,
                 openssl.readAllStandardError().constData());
        // A copy of the shared access.ini with the certificate and key added under [web]; the
        // shared home is left untouched.
        QVERIFY(QFile::copy(m_home->file(QStringLiteral("access.ini")), dir.filePath("access.ini")));
        {
            IniFile ini(dir.filePath("access.ini"));
            ini.writeString(QStringLiteral("web"), QStringLiteral("Sertifika"), cert);
            ini.writeString(QStringLiteral("web"), QStringLiteral("Anahtar"), key);
        }
        // A TLS program may listen beyond the loopback; the test still talks to it on 127.0.0.1.
        WebProcess web(dir.path(), {QStringLiteral("--listen"), QStringLiteral("0.0.0.0:0")});
        QVERIFY2(web.isReady(), qPrintable(web.error()));
        QCOMPARE(web.url("/").scheme(), QStringLiteral("https"));
        // The generated certificate is set as the CA certificates of the default configuration.
        QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
        trust.setCaCertificates(QSslCertificate::fromPath(cert));
        const HttpAnswer health = httpRequest(QStringLiteral("GET"), web.url("/api/health"), {}, {}, &trust);
        QVERIFY2(health.status == 200, qPrintable(health.error));
        const HttpAnswer a = httpRequest(QStringLiteral("POST"), web.url("/api/login"),
                                         loginBody("beta", "Beta-2"), {}, &trust);
        QCOMPARE(a.status, 200);
        // Over HTTPS the session cookie also carries Secure.
        QVERIFY(a.cookies.first().endsWith("; HttpOnly; SameSite=Strict; Secure"));
        // Plain HTTP on the same port gets no answer.
        QUrl plain = web.url("/api/health");
        plain.setScheme(QStringLiteral("http"));
        // Status 0 means no HTTP answer came back; the reason is in HttpAnswer::error.
        QCOMPARE(httpRequest(QStringLiteral("GET"), plain).status, 0);
    }

    void commandLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("ini"); // [web] key=value lines
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addRow("help") << QStringList{"--help"} << QStringList() << 0 << "usage: web";
        QTest::addRow("unknown option")
            << QStringList{"--port", "1"} << QStringList() << 2 << "unknown option --port";
        QTest::addRow("listen without value")
            << QStringList{"--listen"} << QStringList() << 2 << "needs a value";
        QTest::addRow("not an address")
            << QStringList{"--listen", "kapı:80"} << QStringList() << 2 << "not an address";
        // 70000 is above 65535, the highest TCP port.
        QTest::addRow("bad port") << QStringList{"--listen", "127.0.0.1:70000"} << QStringList() << 2
                                  << "not a port";
        QTest::addRow("network without TLS")
            << QStringList{"--listen", "0.0.0.0:8080"} << QStringList() << 2 << "without TLS";
        // A non-loopback address taken from access.ini is refused without TLS, just as the same
        // address given with --listen is.
        QTest::addRow("network from access.ini")
            << QStringList() << QStringList{"Adres=192.168.1.10"} << 2 << "without TLS";
        // A certificate without a key is refused.
        QTest::addRow("certificate without key")
            << QStringList() << QStringList{"Sertifika=/x/cert.pem"} << 2 << "together";
        QTest::addRow("unreadable certificate")
            << QStringList() << QStringList{"Sertifika=/yok/cert.pem", "Anahtar=/yok/key.pem"} << 2
            << "cannot read the certificate";
    }
    void commandLine() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, ini);
        QFETCH(int, code);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // Each row gets its own folder with a copy of the shared access.ini, so the [web] keys it
        // writes do not reach other rows or m_home.
        QVERIFY(QFile::copy(m_home->file(QStringLiteral("access.ini")), dir.filePath("access.ini")));
        {
            IniFile file(dir.filePath("access.ini"));
            for (const QString& line : ini)
                file.writeString(QStringLiteral("web"), line.section('=', 0, 0), line.section('=', 1));
        }
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELTRANA_HOME"), dir.path());
        p.setProcessEnvironment(env);
        p.start(binDir() + QStringLiteral("/web"), args);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), code);
        // The expected message is searched for in stdout and stderr together.
        const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        QVERIFY2(out.contains(message), qPrintable(out));
    }
};

QTEST_MAIN(TstWeb)
#include "tst_web.moc"

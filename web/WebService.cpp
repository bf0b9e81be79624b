/*
 * Serves the roll call over HTTP. The constructor registers the routes on m_server and adds
 * no-cache and content-security headers to every response. All handlers share one database
 * connection, which databaseReady reopens on demand after a failed open. Logins are throttled per
 * remote address through timestamps in m_failures and create an in-memory session keyed by a
 * random hex id sent as a cookie. A session ends at its total age or idle limit, checked at each
 * lookup and swept at each login; session starts and ends go to the audit trail, and /api/inside
 * rereads the user's rights on every request.
 */
#include "web/WebService.h"

#include "console/access/Login.h"
#include "console/reportengine/SiteReports.h"
#include "platform/db/AuditTrail.h"
#include "platform/db/DbError.h"
#include "platform/ini/IniFile.h"

#include <QDateTime>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRandomGenerator>

Q_LOGGING_CATEGORY(lcWeb, "veltrana.web")

namespace {

using Status = QHttpServerResponse::StatusCode;

QHttpServerResponse answer(const QJsonObject& body, Status status = Status::Ok) {
    return QHttpServerResponse(body, status);
}

QHttpServerResponse refusal(const QString& text, Status status) {
    return answer(QJsonObject{{QStringLiteral("error"), text}}, status);
}

QString unreachableText() {
    return QStringLiteral("Veritabanına ulaşılamıyor.");
}

} // namespace

// A failed open is only logged: the routes are still registered, and each handler retries the open
// through databaseReady.
WebService::WebService(Options options) : m_options(std::move(options)), m_db(QStringLiteral("web")) {
    m_clock.start();
    // A phone waits for the answer: a database that does not answer is reported, not waited on for minutes.
    m_db.setTimeouts(Connection::timeoutsFor(5000));
    m_trail = std::make_unique<AuditTrail>(m_db);
    if (!m_db.open(m_options.database))
        qCWarning(lcWeb).noquote() << "database not reachable yet:" << m_db.lastError();

    m_server.route(QStringLiteral("/"), QHttpServerRequest::Method::Get, [this] { return page(); });
    m_server.route(QStringLiteral("/api/login"), QHttpServerRequest::Method::Post,
                   [this](const QHttpServerRequest& r) { return login(r); });
    m_server.route(QStringLiteral("/api/logout"), QHttpServerRequest::Method::Post,
                   [this](const QHttpServerRequest& r) { return logout(r); });
    m_server.route(QStringLiteral("/api/inside"), QHttpServerRequest::Method::Get,
                   [this](const QHttpServerRequest& r) { return inside(r); });
    m_server.route(QStringLiteral("/api/health"), QHttpServerRequest::Method::Get,
                   [this] { return health(); });
    // Nothing is cached or framed by another site; the page's own inline style and script are the only ones.
    m_server.afterRequest([](QHttpServerResponse&& response) {
        response.setHeader("Cache-Control", "no-store");
        response.setHeader("X-Content-Type-Options", "nosniff");
        response.setHeader("Referrer-Policy", "no-referrer");
        response.setHeader("Content-Security-Policy",
                           "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                           "connect-src 'self'; img-src 'self' data:; form-action 'self'; "
                           "frame-ancestors 'none'; base-uri 'none'");
        return std::move(response);
    });
}

WebService::~WebService() = default;

QHttpServerResponse WebService::page() const {
    // The page is read from the Qt resource file at each request; a resource that cannot be opened
    // answers 500.
    QFile f(QStringLiteral(":/web/index.html"));
    if (!f.open(QIODevice::ReadOnly)) return QHttpServerResponse(Status::InternalServerError);
    return QHttpServerResponse(QByteArrayLiteral("text/html; charset=utf-8"), f.readAll());
}

bool WebService::databaseReady() {
    // An open connection is reused; otherwise one open is tried per call, bounded by the timeouts
    // set in the constructor.
    return m_db.isOpen() || m_db.open(m_options.database);
}

QByteArray WebService::sessionIdOf(const QHttpServerRequest& request) const {
    // Every Cookie header is split at ';' and the first part starting with CookieName= wins: "a=1;
    // CookieName=ab12" yields "ab12". No match gives an empty id, which sessionOf treats as no
    // session.
    const QByteArray prefix = QByteArray(CookieName) + '=';
    for (const auto& header : request.headers()) {
        if (header.first.compare("cookie", Qt::CaseInsensitive) != 0) continue;
        for (QByteArray part : header.second.split(';')) {
            part = part.trimmed();
            if (part.startsWith(prefix)) return part.mid(prefix.size());
        }
    }
    return {};
}

WebService::Session* WebService::sessionOf(const QHttpServerRequest& request) {
    const QByteArray id = sessionIdOf(request);
    if (id.isEmpty()) return nullptr;
    auto it = m_sessions.find(id);
    if (it == m_sessions.end()) return nullptr;
    // Either limit ends the session and it is erased at once; a live session has only its idle
    // clock restarted, so each request extends the idle window but never the total lifetime.
    if (it->started.hasExpired(SessionLifetimeMs) || it->lastSeen.hasExpired(SessionIdleMs)) {
        m_sessions.erase(it);
        return nullptr;
    }
    it->lastSeen.start();
    // The pointer points into m_sessions and is valid only until the map next changes, so callers
    // copy what they need before removing.
    return &it.value();
}

// An empty id with Max-Age 0, as logout sends, makes the browser drop the cookie; Secure is added
// only when m_options.secure is set.
QByteArray WebService::cookie(const QByteArray& id, qint64 maxAgeSeconds) const {
    QByteArray c = QByteArray(CookieName) + '=' + id +
                   "; Path=/; Max-Age=" + QByteArray::number(maxAgeSeconds) + "; HttpOnly; SameSite=Strict";
    if (m_options.secure) c += "; Secure";
    return c;
}

int WebService::recentFailures(const QString& address) {
    auto it = m_failures.find(address);
    if (it == m_failures.end()) return 0;
    const qint64 now = m_clock.elapsed();
    // Timestamps are m_clock milliseconds; stamps at least FailedLoginWindowMs old are pruned at
    // each check, and an address whose list empties is erased, so the map keeps only addresses
    // with recent failures.
    it->removeIf([now](qint64 t) { return now - t >= FailedLoginWindowMs; });
    if (it->isEmpty()) {
        m_failures.erase(it);
        return 0;
    }
    return int(it->size());
}

void WebService::recordSession(const Session& s, bool start) {
    const SqlResult r =
        m_trail->recordAs(s.userName, QStringLiteral("users"), s.userId,
                          start ? AuditTrail::Kind::SessionStart : AuditTrail::Kind::SessionEnd,
                          QStringLiteral("web, %1").arg(s.address));
    // A failed audit write is only logged: the login or logout still succeeds.
    if (!r.ok) qCWarning(lcWeb).noquote() << "cannot record the session of" << s.userName << ":" << r.error;
}

QHttpServerResponse WebService::login(const QHttpServerRequest& request) {
    const QString address = request.remoteAddress().toString();
    // Even the right password waits out the minute: a guesser learns nothing from the answers meanwhile.
    if (recentFailures(address) >= FailedLoginLimit)
        return refusal(QStringLiteral("Çok fazla hatalı giriş. Bir dakika sonra yeniden deneyin."),
                       Status::TooManyRequests);
    // A malformed body gives an empty document whose object() is empty, so the check below answers
    // 400 for it.
    const QJsonDocument doc = QJsonDocument::fromJson(request.body());
    const QJsonValue name = doc.object().value(QStringLiteral("kullanici"));
    const QJsonValue password = doc.object().value(QStringLiteral("sifre"));
    if (!doc.isObject() || !name.isString() || !password.isString())
        return refusal(QStringLiteral("Kullanıcı adı ve şifre gerekli."), Status::BadRequest);
    if (!databaseReady()) return refusal(unreachableText(), Status::ServiceUnavailable);

    // Failed means the check itself could not run; it answers 503 and is not counted against the
    // address, while any other non-Ok outcome is stored below as a failed attempt.
    const Login::Result r = Login::check(m_db, name.toString(), password.toString());
    if (r.outcome == Login::Outcome::Failed) {
        qCWarning(lcWeb).noquote() << "login check failed:" << r.message;
        return refusal(unreachableText(), Status::ServiceUnavailable);
    }
    if (r.outcome != Login::Outcome::Ok) {
        // Once an address holds FailedLoginLimit stamps inside the window, the check at the top
        // refuses it until the oldest stamp ages out.
        m_failures[address].append(m_clock.elapsed());
        // One text for an unknown name and a wrong password.
        return refusal(QStringLiteral("Kullanıcı adı veya şifre hatalı."), Status::Unauthorized);
    }
    // The console makes such an operator choose another password first; the phone cannot.
    if (Login::mustChangePassword(r.record, m_options.database.password))
        return refusal(Login::firstLoginText(), Status::Forbidden);

    // Sessions nobody ended are dropped here, so the table holds only live ones.
    m_sessions.removeIf([](const auto& it) {
        return it.value().started.hasExpired(SessionLifetimeMs) ||
               it.value().lastSeen.hasExpired(SessionIdleMs);
    });
    QByteArray id;
    // Sixteen bytes from the system generator become a 32-character hex id; the loop draws again
    // if that id is already in use.
    do {
        quint32 words[4];
        QRandomGenerator::system()->fillRange(words);
        id = QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
    } while (m_sessions.contains(id));
    Session s;
    s.userId = r.record.userId;
    s.userName = r.record.userName;
    s.address = address;
    s.started.start();
    s.lastSeen.start();
    m_sessions.insert(id, s);
    recordSession(s, true);

    QHttpServerResponse response = answer(QJsonObject{{QStringLiteral("kullanici"), s.userName}});
    // Max-Age is the full lifetime in seconds; the server may still end the session earlier
    // through idleness.
    response.setHeader("Set-Cookie", cookie(id, SessionLifetimeMs / 1000));
    return response;
}

QHttpServerResponse WebService::logout(const QHttpServerRequest& request) {
    const Session* s = sessionOf(request);
    if (!s) return refusal(QStringLiteral("Oturum yok."), Status::Unauthorized);
    // s points into m_sessions, so the session is copied before its entry is removed.
    const Session ended = *s;
    m_sessions.remove(sessionIdOf(request));
    // The session is removed even when the database is down; only the audit entry is skipped then.
    if (databaseReady()) recordSession(ended, false);
    QHttpServerResponse response = answer(QJsonObject{});
    response.setHeader("Set-Cookie", cookie(QByteArray(), 0));
    return response;
}

QHttpServerResponse WebService::inside(const QHttpServerRequest& request) {
    const Session* s = sessionOf(request);
    if (!s) return refusal(QStringLiteral("Oturum açılmamış."), Status::Unauthorized);
    if (!databaseReady()) return refusal(unreachableText(), Status::ServiceUnavailable);
    try {
        // The rights and the personnel scope as they stand now: a right taken away holds at the next refresh.
        const SqlResult u = m_db.exec(
            QStringLiteral("select %1 from users where id=?").arg(LoginRecord::userColumns()), {s->userId});
        // A failed query throws into the catch below, which answers 503 as for any other database
        // error.
        if (!u.ok) throw DbError::fromResult(u, QStringLiteral("users"));
        if (u.rows.isEmpty()) {
            // A user row that no longer exists ends the session at once.
            m_sessions.remove(sessionIdOf(request));
            return refusal(QStringLiteral("Oturum açılmamış."), Status::Unauthorized);
        }
        const LoginRecord login = LoginRecord::fromUserRow(u.rows.first());
        if (!login.allows(Rights::Raporlar)) return refusal(Rights::noRightsText(), Status::Forbidden);

        RollCall::Options o;
        // IniFile is built from the path at each request, and the doors it names decide which
        // devices are counted.
        o.devices = RollCall::countedDevices(
            m_db, RollCall::doorsSetting(
                      IniFile(m_options.accessIniPath)
                          .readString(QStringLiteral("ayarlar"), QStringLiteral("YoklamaKapilari"))));
        // The report is limited to the personnel filter in the user's current row, not the one
        // from login time.
        o.restriction = login.personelFilter;
        Report report = RollCall::build(o);
        report.run(m_db);
        return answer(RollCall::json(report, QDateTime::currentDateTime()));
    } catch (const DbError& e) {
        qCWarning(lcWeb).noquote() << "roll call failed:" << e.message();
        return refusal(unreachableText(), Status::ServiceUnavailable);
    }
}

QHttpServerResponse WebService::health() {
    // Health needs no session: it answers 503 when the database cannot be opened or a trivial
    // query fails.
    const bool ok = databaseReady() && m_db.exec(QStringLiteral("select 1")).ok;
    return answer(QJsonObject{{QStringLiteral("db"), ok ? QStringLiteral("ok") : QStringLiteral("error")}},
                  ok ? Status::Ok : Status::ServiceUnavailable);
}

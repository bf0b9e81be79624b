#pragma once

#include "console/access/Rights.h"
#include "platform/db/Connection.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QHttpServer>
#include <QList>
#include <QString>
#include <memory>

class AuditTrail;
class QHttpServerRequest;
class QHttpServerResponse;

// The web program's answers: the page, the operators' sessions, the roll call and the health check. Runs on
// the main thread; a request is answered before the next is read, so the state needs no lock.
class WebService {
public:
    struct Options {
        ConnectionParams database;
        bool secure = false;   // served over HTTPS: the cookie gets Secure
        QString accessIniPath; // [ayarlar] YoklamaKapilari is read from it at each roll call
    };

    explicit WebService(Options options);
    ~WebService();
    WebService(const WebService&) = delete;
    WebService& operator=(const WebService&) = delete;

    QHttpServer& server() { return m_server; }

    // Session limits: 12 hours in all, 30 minutes without a request.
    static constexpr qint64 SessionLifetimeMs = 12 * 3600 * 1000;
    static constexpr qint64 SessionIdleMs = 30 * 60 * 1000;
    // Failed logins from one address that close logins from it, and the window they are counted in.
    static constexpr int FailedLoginLimit = 5;
    static constexpr qint64 FailedLoginWindowMs = 60 * 1000;
    static constexpr const char* CookieName = "oturum";

private:
    struct Session {
        int userId = 0;
        QString userName;
        QString address;
        QElapsedTimer started, lastSeen;
    };

    QHttpServerResponse page() const;
    QHttpServerResponse login(const QHttpServerRequest& request);
    QHttpServerResponse logout(const QHttpServerRequest& request);
    QHttpServerResponse inside(const QHttpServerRequest& request);
    QHttpServerResponse health();

    bool databaseReady();
    // The live session of the request's cookie, or null (an expired one is dropped).
    Session* sessionOf(const QHttpServerRequest& request);
    QByteArray sessionIdOf(const QHttpServerRequest& request) const;
    QByteArray cookie(const QByteArray& id, qint64 maxAgeSeconds) const;
    // Failed logins of an address within the window; older ones are forgotten.
    int recentFailures(const QString& address);
    void recordSession(const Session& s, bool start);

    Options m_options;
    Connection m_db;
    std::unique_ptr<AuditTrail> m_trail;
    QHttpServer m_server;
    QHash<QByteArray, Session> m_sessions;
    QHash<QString, QList<qint64>> m_failures; // address -> times (ms since m_clock started)
    QElapsedTimer m_clock;
};

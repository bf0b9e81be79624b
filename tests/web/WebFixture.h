#pragma once

// The web program on a small site: started as a process on a free loopback port, talked to over real HTTP.
#include "ReportFixture.h"
#include "TestSupport.h"
#include "core/auth/PasswordHash.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTimer>
#include <memory>

// Operators of the site: a full-rights one whose password is still stored in clear text (an old row), one
// limited to company 2 (Beta) and one without the reports right.
inline QString webUsersSql() {
    return QStringLiteral(
               "insert into users (kullanici, sifre, yetki, raporlar, tumsirket, sirketyetki) values"
               " ('tam', 'Gizli-1', 1, 1, 1, ''), ('beta', '%1', 0, 1, 0, '\"2\"'),"
               " ('yetkisiz', '%1', 0, 0, 1, '');")
        .arg(PasswordHash::hash(QStringLiteral("Beta-2")));
}

// A visitor of AHMET YILMAZ inside; the roll call counts the main entrance (door group 1).
inline QString webVisitorSql() {
    return QStringLiteral(
        "insert into ziyaretci_bilgileri (id, adisoyadi, firma) values (1, 'ZEYNEP ARSLAN', 'Örnek');"
        "insert into ziyaretci_kartlari (id, kartno, ziyaretci_id, ziyaret_edilen, tarih_basla, cikis_durum)"
        " values (1, '90001', 1, 1, '2026-11-02 09:30:00', 0);");
}

struct HttpAnswer {
    int status = 0;
    QByteArray body;
    QList<QByteArray> cookies; // Set-Cookie lines as sent
    QString error;
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    // "oturum=ID" of the answer's cookie, for the next request.
    QByteArray session() const {
        for (const QByteArray& c : cookies)
            if (c.startsWith("oturum=")) return c.left(c.indexOf(';'));
        return {};
    }
};

// One request on a fresh manager: no cookie is kept between requests but the one given.
inline HttpAnswer httpRequest(const QString& method, const QUrl& url, const QByteArray& body = {},
                              const QByteArray& cookie = {}, const QSslConfiguration* tls = nullptr) {
    QNetworkAccessManager nam;
    QNetworkRequest req(url);
    req.setTransferTimeout(20000);
    if (!body.isEmpty())
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!cookie.isEmpty()) req.setRawHeader("Cookie", cookie);
    if (tls) req.setSslConfiguration(*tls);
    QNetworkReply* reply = nam.sendCustomRequest(req, method.toLatin1(), body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    HttpAnswer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = reply->readAll();
    for (const auto& h : reply->rawHeaderPairs())
        if (h.first.compare("set-cookie", Qt::CaseInsensitive) == 0) a.cookies += h.second.split('\n');
    if (a.status == 0) a.error = reply->errorString();
    delete reply;
    return a;
}

inline QByteArray loginBody(const QString& name, const QString& password) {
    return QJsonDocument(
               QJsonObject{{QStringLiteral("kullanici"), name}, {QStringLiteral("sifre"), password}})
        .toJson(QJsonDocument::Compact);
}

// The program in a program folder of its own, on a free port of 127.0.0.1.
class WebProcess {
public:
    explicit WebProcess(const QString& home, const QStringList& args = {QStringLiteral("--listen"),
                                                                        QStringLiteral("127.0.0.1:0")}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELTRANA_HOME"), home);
        m_process.setProcessEnvironment(env);
        m_process.start(binDir() + QStringLiteral("/web"), args);
        // The program says where it listens once it does.
        static const QRegularExpression listening(QStringLiteral("listening on (https?)://([^ ]+):(\\d+)"));
        QByteArray out;
        for (int i = 0; i < 600 && m_port == 0 && m_process.state() != QProcess::NotRunning; ++i) {
            m_process.waitForReadyRead(100);
            out += m_process.readAllStandardOutput();
            const auto m = listening.match(QString::fromUtf8(out));
            if (m.hasMatch()) {
                m_scheme = m.captured(1);
                m_port = m.captured(3).toUShort();
            }
        }
        if (m_port == 0) m_error = QString::fromUtf8(out + m_process.readAllStandardError());
    }
    ~WebProcess() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000)) m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool isReady() const { return m_port != 0; }
    QString error() const { return m_error; }
    quint16 port() const { return m_port; }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(m_scheme).arg(m_port).arg(path));
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
    QString m_scheme = QStringLiteral("http");
    QString m_error;
};

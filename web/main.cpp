// web: the roll call (who is inside now) for the phones and tablets at the muster point.
#include "core/CommandLine.h"
#include "core/settings/AccessSettings.h"
#include "platform/ini/IniFile.h"
#include "web/WebArgs.h"
#include "web/WebService.h"

#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <cstdio>

namespace {

// Writes the message to stderr with a "web: " prefix and returns the given code, so main can
// return it directly: 2 for bad arguments or TLS files, 3 when it cannot listen.
int fail(const QString& text, int code) {
    std::fprintf(stderr, "web: %s\n", qPrintable(text));
    return code;
}

// The key of the certificate, RSA or elliptic curve; null when it cannot be read.
QSslKey readKey(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray pem = f.readAll();
    // The same PEM text is tried as RSA first, then as elliptic curve; the first algorithm that
    // gives a non-null key is returned.
    for (QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec}) {
        QSslKey key(pem, algorithm, QSsl::Pem);
        if (!key.isNull()) return key;
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const IniFile ini(AccessSettings::iniPath());
    const WebArgs args = WebArgs::parse(arguments, ini);
    if (args.help) {
        std::fputs(qPrintable(WebArgs::usage()), stdout);
        return 0;
    }
    // Help is checked first, so when the parser sets both help and an error, the usage is printed
    // and the exit code is 0.
    if (!args.error.isEmpty()) return fail(args.error + QStringLiteral(" (see --help)"), 2);

    CommandLine::ensureRuntimeDir(); // a service has no session
    QCoreApplication app(argc, argv);
    qSetMessagePattern(QStringLiteral("%{time yyyy-MM-dd hh:mm:ss.zzz} %{category} %{type}: %{message}"));

    WebService::Options options;
    options.database = AccessSettings::load(ini).connection();
    options.secure = args.tls();
    options.accessIniPath = AccessSettings::iniPath();
    // The service is built before the TLS setup because sslSetup is called on its server, and that
    // must happen before listen.
    WebService service(options);

    if (args.tls()) {
        if (!QSslSocket::supportsSsl()) return fail(QStringLiteral("TLS is not available (OpenSSL)"), 2);
        const QList<QSslCertificate> chain = QSslCertificate::fromPath(args.certificate, QSsl::Pem);
        if (chain.isEmpty())
            return fail(QStringLiteral("cannot read the certificate %1").arg(args.certificate), 2);
        const QSslKey key = readKey(args.key);
        if (key.isNull()) return fail(QStringLiteral("cannot read the key %1").arg(args.key), 2);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificateChain(chain);
        tls.setPrivateKey(key);
        // Clients that offer only protocols older than TLS 1.2 are refused.
        tls.setProtocol(QSsl::TlsV1_2OrLater);
        service.server().sslSetup(tls);
    }
    // listen returns the port actually bound, or 0 on failure; the message below prints that port,
    // which differs from args.port when args.port is 0.
    const quint16 port = service.server().listen(args.address, args.port);
    if (port == 0)
        return fail(QStringLiteral("cannot listen on %1:%2").arg(args.address.toString()).arg(args.port), 3);
    std::fprintf(stdout, "web: listening on %s://%s:%u\n", args.tls() ? "https" : "http",
                 qPrintable(args.address.toString()), unsigned(port));
    // Flushed so the line shows at once even when stdout goes to a pipe or a file.
    std::fflush(stdout);
    return app.exec();
}

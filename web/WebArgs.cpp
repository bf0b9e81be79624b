/*
 * Works out where and how the web program listens: access.ini [web] gives address, port,
 * certificate and key, and --listen replaces the address and port. The result is then checked in a
 * fixed order: address, port, the certificate and key pairing, and TLS-or-loopback. The first
 * problem found goes into error and parse returns at once, while help returns before any check.
 */
#include "web/WebArgs.h"

#include "platform/ini/IniFile.h"

namespace {

// "127.0.0.1", "::1", "localhost", "0.0.0.0"; null when not an address.
QHostAddress addressOf(const QString& text) {
    // "localhost" is matched in any case and gives the IPv4 loopback; brackets are stripped, so
    // "[::1]" parses as "::1", and text QHostAddress cannot parse gives a null address.
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return QHostAddress(QHostAddress::LocalHost);
    QString bare = t;
    if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']')))
        bare = bare.mid(1, bare.size() - 2);
    return QHostAddress(bare);
}

bool portOf(const QString& text, quint16* port) {
    bool ok = false;
    const int p = text.trimmed().toInt(&ok);
    // The text is trimmed first, so " 8080 " is accepted, and negative or larger values are
    // refused.
    if (!ok || p < 0 || p > 65535) return false; // 0: any free port (tests)
    *port = quint16(p);
    return true;
}

} // namespace

QString WebArgs::usage() {
    return QStringLiteral(
        "usage: web [--listen ADDR:PORT]\n"
        "\n"
        "Serves the roll call (who is inside now) to phones and browsers: one page at /, and /api/login,\n"
        "/api/logout, /api/inside, /api/health. Settings are read from access.ini in the program folder\n"
        "(VELTRANA_HOME): [login] for the database; [web] Adres (default 127.0.0.1), Port (default 8080),\n"
        "Sertifika and Anahtar (PEM certificate and key: then it serves HTTPS).\n"
        "\n"
        "  --listen ADDR:PORT   address and port to listen on, over [web] Adres and Port\n"
        "                       (an IPv6 address in brackets: [::1]:8080)\n"
        "  -h, --help           this text\n"
        "\n"
        "Without a certificate and key it listens on a loopback address only (behind the site's HTTPS\n"
        "proxy). Exit status: 0 stopped, 2 bad option or settings, 3 cannot listen.\n");
}

WebArgs WebArgs::parse(const QStringList& arguments, const IniFile& ini) {
    WebArgs a;
    const QString section = QStringLiteral("web");
    QString addressText = ini.readString(section, QStringLiteral("Adres"), QStringLiteral("127.0.0.1"));
    QString portText = ini.readString(section, QStringLiteral("Port"), QStringLiteral("8080"));
    a.certificate = ini.readString(section, QStringLiteral("Sertifika"), QString()).trimmed();
    a.key = ini.readString(section, QStringLiteral("Anahtar"), QString()).trimmed();
    for (int i = 0; i < arguments.size(); ++i) {
        const QString arg = arguments[i];
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            a.help = true;
            return a;
        }
        if (arg == QLatin1String("--listen") && i + 1 < arguments.size()) {
            const QString v = arguments[++i];
            // Splitting at the last colon keeps an IPv6 address's own colons: "[::1]:8080" gives
            // "[::1]" and "8080". colon <= 0 refuses a value without a colon and one with an empty
            // address, such as ":8080".
            const int colon = v.lastIndexOf(QLatin1Char(':'));
            if (colon <= 0) {
                a.error = QStringLiteral("--listen needs ADDR:PORT: %1").arg(v);
                return a;
            }
            addressText = v.left(colon);
            portText = v.mid(colon + 1);
            continue;
        }
        // This is reached by any unknown argument and by --listen given as the last argument with
        // no value after it.
        a.error = arg == QLatin1String("--listen") ? QStringLiteral("--listen needs a value")
                                                   : QStringLiteral("unknown option %1").arg(arg);
        return a;
    }
    a.address = addressOf(addressText);
    if (a.address.isNull()) {
        a.error = QStringLiteral("not an address: %1").arg(addressText);
        return a;
    }
    if (!portOf(portText, &a.port)) {
        a.error = QStringLiteral("not a port: %1").arg(portText);
        return a;
    }
    // Only the pairing is checked here, not the files; because of it, tls() can look at the
    // certificate alone.
    if (a.certificate.isEmpty() != a.key.isEmpty()) {
        a.error = QStringLiteral("[web] Sertifika and Anahtar are given together or not at all");
        return a;
    }
    // Passwords and session cookies cross the network in clear text without TLS.
    if (!a.tls() && !a.address.isLoopback())
        a.error = QStringLiteral("refusing to listen on %1 without TLS: set [web] Sertifika and Anahtar, or "
                                 "listen on a loopback address behind the site's HTTPS proxy")
                      .arg(a.address.toString());
    return a;
}

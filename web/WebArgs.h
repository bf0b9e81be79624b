#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>

class IniFile;

// What the web program listens on and how: access.ini [web] (Adres, Port, Sertifika, Anahtar) with the
// command line's --listen over it.
struct WebArgs {
    bool help = false;
    QString error; // why the command line or the settings are refused (exit 2)

    QHostAddress address{QHostAddress::LocalHost};
    quint16 port = 8080;
    QString certificate, key; // PEM files; both given: HTTPS

    bool tls() const { return !certificate.isEmpty(); }

    static WebArgs parse(const QStringList& arguments, const IniFile& accessIni);
    static QString usage();
};

#pragma once

// One thing the terminal emulator reports, printed as one line:
//   T<n> HH:mm:ss.zzz <kind> key=value ...
// (the simulator itself uses "sim" instead of T<n>). A value made only of letters, digits and
// ._:/+- is printed as it is; any other value is put in double quotes with \" and \\ escaped.

#include <QList>
#include <QMetaType>
#include <QString>
#include <QTime>
#include <optional>
#include <utility>

struct ZkSimAction {
    int terminal = 0; // 0 = the simulator itself
    QTime time;
    QString kind;
    QList<std::pair<QString, QString>> fields;

    ZkSimAction& add(const QString& key, const QString& value);
    ZkSimAction& add(const QString& key, qint64 value) { return add(key, QString::number(value)); }
    QString field(const QString& key) const;
    QString line() const;
    // Reads a printed line back; nothing for a line that is not an action (e.g. "ok ...").
    static std::optional<ZkSimAction> parse(const QString& line);
};

Q_DECLARE_METATYPE(ZkSimAction)

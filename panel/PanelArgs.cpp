#include "panel/PanelArgs.h"

PanelArgs PanelArgs::parse(const QStringList& parameters) {
    PanelArgs a;
    // Options anywhere; a negative number is a device parameter (skipped or not), not an option.
    for (const QString& p : parameters) {
        if (p == QLatin1String("--help") || p == QLatin1String("-h")) {
            a.help = true;
        } else if (p.startsWith(QLatin1Char('-'))) {
            bool number = false;
            p.trimmed().toInt(&number);
            if (!number && a.error.isEmpty()) a.error = QStringLiteral("unknown option %1").arg(p);
        }
    }
    if (parameters.isEmpty()) {
        a.error = QStringLiteral("no instance name");
        return a;
    }
    a.named = true;
    a.instanceName = parameters.first();
    // At most ten device numbers: parameters 2 to 11.
    for (int i = 1; i < parameters.size() && i <= 10; ++i) {
        bool ok = false;
        const int n = parameters[i].trimmed().toInt(&ok);
        // -3 is the old "not a number" marker and is skipped like a non-number.
        if (ok && n != -3) a.devices << n;
    }
    return a;
}

QString PanelArgs::usage() {
    return QStringLiteral(
        "usage: panel NAME [DEVICE...]\n"
        "  Serves ZK terminals: one connection channel per device, every passage decided and answered.\n"
        "  NAME      names this instance; one panel runs per name (a second start brings it to the front)\n"
        "  DEVICE    device numbers (cihazno) to serve, at most ten; none: every device of the database\n"
        "  -h, --help  this text\n"
        "The database and the settings come from access.ini in the program folder (or VELTRANA_HOME).\n");
}

QString PanelArgs::applicationTitle() const {
    const QString base = QStringLiteral("Veltrana Access Control Panel");
    return named ? base + QStringLiteral(" [") + instanceName + QStringLiteral("]") : base;
}

QString PanelArgs::caption(const QString& fileVersion) const {
    return named ? QStringLiteral("Zidoro Zevirod Uvize_") + instanceName + QLatin1Char(' ') + fileVersion
                 : QStringLiteral("Zidoro Zevirod Uvize ") + fileVersion;
}

QString PanelArgs::filterText() const {
    if (devices.isEmpty()) return {};
    // Rebuilt from parsed integers, so nothing typed reaches the statement.
    QStringList quoted;
    for (int n : devices)
        quoted << QStringLiteral("\"%1\"").arg(n);
    return QStringLiteral(" where cihazno in (") + quoted.join(QLatin1Char(',')) + QLatin1Char(')');
}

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
    // A list the panel cannot read is refused: skipping what is not a number would leave an empty list,
    // which means every device of the database, also those other panels serve.
    for (int i = 1; i < parameters.size(); ++i) {
        bool ok = false;
        const int n = parameters[i].trimmed().toInt(&ok);
        if (!ok) {
            if (a.error.isEmpty())
                a.error =
                    QStringLiteral("\"%1\" is not a device number (give each number as a parameter of its "
                                   "own: panel NAME 1 2 3)")
                        .arg(parameters[i]);
            continue;
        }
        // At most ten device numbers: parameters 2 to 11. -3 is the old "not a number" marker, skipped.
        if (i <= 10 && n != -3) a.devices << n;
    }
    if (parameters.size() > 1 && a.devices.isEmpty() && a.error.isEmpty())
        a.error = QStringLiteral("the device list names no device (give only NAME to serve every device)");
    return a;
}

QString PanelArgs::usage() {
    return QStringLiteral(
        "usage: panel NAME [DEVICE...]\n"
        "  Serves ZK terminals: one connection channel per device, every passage decided and answered.\n"
        "  NAME      names this instance; one panel runs per name (a second start brings it to the front)\n"
        "  DEVICE    device numbers (cihazno) to serve, one per parameter, at most ten; none: every device\n"
        "            of the database. A device another program serves is left to it until it is free.\n"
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

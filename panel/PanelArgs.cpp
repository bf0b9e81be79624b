#include "panel/PanelArgs.h"

PanelArgs PanelArgs::parse(const QStringList& parameters) {
    PanelArgs a;
    if (parameters.isEmpty()) return a;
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

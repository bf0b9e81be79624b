/*
 * Turns a dotted version text into one of two integers, both built from the same four parsed
 * fields, and reports the binding's version with an environment override.
 */
#include "platform/zk/ZkVersion.h"

#include <QStringList>
#include <array>

namespace zk {

namespace {

std::array<qint64, 4> fields(const QString& text) {
    std::array<qint64, 4> f{0, 0, 0, 0};
    const QStringList parts = text.split(QLatin1Char('.'));
    // Fields past the fourth are ignored; missing ones stay 0.
    for (int i = 0; i < 4 && i < parts.size(); ++i) {
        bool ok = false;
        const int v = parts[i].trimmed().toInt(&ok);
        f[i] = ok ? v : 0;
    }
    return f;
}

} // namespace

qint64 versionNumber(const QString& text) {
    const auto f = fields(text);
    return f[0] * (1 << 24) + f[1] * (1 << 16) + f[2] * (1 << 8) + f[3];
}

qint64 versionOrder(const QString& text) {
    const auto f = fields(text);
    return f[0] * 1000000000LL + f[1] * 1000000LL + f[2] * 1000LL + f[3];
}

bool usesExtendedEvents(qint64 number) {
    return number >= ExtendedEventsVersion;
}

bool meetsPanelMinimum(const QString& text) {
    return versionOrder(text) >= versionOrder(QString::fromLatin1(MinimumPanelVersion));
}

QString bindingVersion() {
    const QString forced = qEnvironmentVariable("VELTRANA_ZK_LIBRARY_VERSION");
    return forced.isEmpty() ? QString::fromLatin1(BindingVersion) : forced;
}

} // namespace zk

/*
 * Fires the daily bus restarts: on every 300th call, tick moves each entry more than a day old to
 * today, both in Saatler.ini and in memory, and reports that the bus should restart.
 */
#include "console/devices/DailyRestart.h"

#include "console/data/Saatler.h"
#include "platform/ini/IniFile.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRestart, "veltrana.devices.restart")

bool DailyRestart::tick(const QDateTime& now) {
    // The first check comes at call 301; after the reset to 1, each later check comes 300 calls
    // on.
    if (++m_tag <= 300) return false;
    m_tag = 1;
    bool restart = false;
    for (int i = 0; i < m_entries.size(); ++i) {
        if (now.addDays(-1) <= m_entries.at(i)) continue;
        IniFile ini(m_path);
        const int n = i + 1;
        if (!ini.writeString(QStringLiteral("Saatler"), QStringLiteral("Tarih%1").arg(n),
                             Saatler::dateText(now.date())))
            qCWarning(lcRestart).noquote() << "cannot write" << m_path << ":" << ini.errorString();
        QDateTime e = Saatler::entry(IniFile(m_path), n, now.date());
        // A file that cannot be written must not restart the bus every five minutes.
        if (now.addDays(-1) > e) e = QDateTime(now.date(), e.time());
        m_entries[i] = e;
        qCInfo(lcRestart).noquote() << "daily restart of the bus, entry" << n;
        restart = true;
    }
    return restart;
}

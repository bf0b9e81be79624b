/*
 * Reads the restart times of Saatler.ini into a Saatler value, seeding the file with two default
 * entries when its count is zero. load reads Toplam and then calls entry for each slot. entry
 * reads TarihN and SaatN through parseDate and parseTime, and falls back to today and 06:45.
 */
#include "console/data/Saatler.h"

#include "core/settings/AccessSettings.h"
#include "platform/ini/IniFile.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSaatler, "veltrana.console.saatler")

namespace {
const QString kSection = QStringLiteral("Saatler");
const QTime kDefaultTime(6, 45);
} // namespace

QString Saatler::path() {
    return programFile(QStringLiteral("Saatler.ini"));
}

QString Saatler::dateText(const QDate& date) {
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString Saatler::timeText(const QTime& time) {
    return time.toString(QStringLiteral("HH:mm"));
}

QDate Saatler::parseDate(const QString& text) {
    const QString t = text.trimmed();
    // The trimmed text is tried against each format in turn, and the first valid parse wins. For
    // example, "2026-12-14" fails both dotted formats and is taken by yyyy-MM-dd. Text that
    // matches none gives an invalid date.
    for (const char* f :
         {"dd.MM.yyyy", "d.M.yyyy", "yyyy-MM-dd", "yyyy-M-d", "dd/MM/yyyy", "d/M/yyyy", "dd-MM-yyyy"}) {
        const QDate d = QDate::fromString(t, QLatin1String(f));
        if (d.isValid()) return d;
    }
    return {};
}

QTime Saatler::parseTime(const QString& text) {
    const QString t = text.trimmed();
    // The formats with seconds come first, so "07:30:15" keeps its seconds. Text that matches none
    // gives an invalid time, which entry replaces with 06:45.
    for (const char* f : {"HH:mm:ss", "H:mm:ss", "HH:mm", "H:mm"}) {
        const QTime time = QTime::fromString(t, QLatin1String(f));
        if (time.isValid()) return time;
    }
    return {};
}

QDateTime Saatler::entry(const IniFile& ini, int n, const QDate& today) {
    QDate d = parseDate(ini.readString(kSection, QStringLiteral("Tarih%1").arg(n)));
    if (!d.isValid()) d = today;
    QTime t = parseTime(ini.readString(kSection, QStringLiteral("Saat%1").arg(n)));
    if (!t.isValid()) t = kDefaultTime;
    return QDateTime(d, t);
}

Saatler Saatler::load(const QString& path, const QDate& today) {
    Saatler s;
    IniFile ini(path);
    s.toplam = AccessSettings::toByte(ini.readString(kSection, QStringLiteral("Toplam")), 0);
    // The chain of writes stops at the first one that fails. Whether or not the writes succeed,
    // the value returned keeps a count of 0 and no entries.
    if (s.toplam == 0) {
        // First start: two default times, used from the next start on.
        const bool ok = ini.writeInteger(kSection, QStringLiteral("Toplam"), 2) &&
                        ini.writeString(kSection, QStringLiteral("Tarih1"), dateText(today)) &&
                        ini.writeString(kSection, QStringLiteral("Saat1"), timeText(kDefaultTime)) &&
                        ini.writeString(kSection, QStringLiteral("Tarih2"), dateText(today)) &&
                        ini.writeString(kSection, QStringLiteral("Saat2"), timeText(QTime(7, 30)));
        if (!ok) qCWarning(lcSaatler).noquote() << "cannot write" << path << ":" << ini.errorString();
        return s;
    }
    // The table has 11 slots; further entries are not loaded.
    const int n = qMin(int(s.toplam), kSlots);
    // For example, Toplam = 15 loads entries 1 to 11, while toplam keeps 15.
    for (int i = 1; i <= n; ++i)
        s.girdiler << entry(ini, i, today);
    return s;
}

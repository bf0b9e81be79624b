#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

class IniFile;

// The daily restart times of the serial device buses, kept in Saatler.ini of the program folder:
// [Saatler] Toplam = count, TarihN / SaatN = date and time of entry N, in the short date and time
// formats ("14.12.2026", "06:45").
struct Saatler {
    static constexpr int kSlots = 11;

    // The count as read (one byte).
    quint8 toplam = 0;
    // The loaded entries, at most kSlots.
    QList<QDateTime> girdiler;

    static QString path();
    // The creation rules: a count of 0 writes two entries for today (06:45 and 07:30) and loads none;
    // otherwise the first min(count, 11) entries are loaded, a missing or unreadable date giving today
    // and a missing or unreadable time 06:45.
    static Saatler load(const QString& path, const QDate& today = QDate::currentDate());
    // Entry n (from 1) of the file.
    static QDateTime entry(const IniFile& ini, int n, const QDate& today = QDate::currentDate());

    static QString dateText(const QDate& date);
    static QString timeText(const QTime& time);
    // Dates as written by this and by older installations (dd.MM.yyyy, d.M.yyyy, yyyy-MM-dd, dd/MM/yyyy);
    // an invalid date for anything else.
    static QDate parseDate(const QString& text);
    static QTime parseTime(const QString& text);
};

#pragma once

#include <QDate>
#include <QString>
#include <QTime>

// Texts used in SQL and sent by the device channels.

// "%d-%d-%d" of year, month, day without zero padding (2009-3-5).
QString tarih_yaz(const QDate& date);
// "HH:MM:00": seconds are always written as 00.
QString saat_yaz(const QTime& time);
// Integer part (and `decimals` truncated fraction digits); padKind 1 pads left with "0" (zeroPad) or " ",
// padKind 2 pads right with " "; with 1 or 2 a longer text keeps its rightmost `width` characters.
QString sayi_yaz(int width, int decimals, int padKind, bool zeroPad, double value);
// The last 10 characters of a hexadecimal code in decimal, left-padded with pad's first character to width
// or cut to the rightmost width characters.
QString hexkart_yaz(const QString& code, const QString& pad, int width);
// Piece `index` (0-based) of the text split at the delimiter(s) and at line breaks; empty when out of range.
QString parca_al(const QString& text, const QString& delimiter, int index);
QString parca_al(const QString& text, const QString& delimiter1, const QString& delimiter2, int index);
int parca_sayisi(const QString& text, const QString& delimiter);

// Card number text of a ZK enrolment number: its last KartNoUzunluk digits, zero-padded; "?????" for a
// negative number. Exact integer and text arithmetic, never through a floating-point value.
QString kartno_yaz(qint64 enrolment, int width);
// Same for an enrolment number given as text: "?????" unless it is a non-negative integer of at most
// 9223372036854775807 (leading zeros allowed); the one conversion of both ZK event forms.
QString kartno_yaz(const QString& enrolment, int width);

// A value read from outside as a message or log line shows it: up to `max` characters, a longer one cut
// with its length after it ("1234… (40 karakter)").
QString elidedValue(const QString& value, int max = 24);

/*
 * Formats dates, times, numbers and card numbers as text and splits delimited text into pieces.
 * The number and card routines work digit by digit on strings and share one width rule: a longer
 * text keeps its rightmost characters and a shorter one is padded. parca_al and parca_sayisi use
 * one splitter in an anonymous namespace. Both kartno_yaz forms end in cardDigits, and the text
 * form first checks that it holds a non-negative integer.
 */
#include "core/recording/TextFunctions.h"

#include "core/Codes.h"

#include <cmath>

QString tarih_yaz(const QDate& d) {
    return QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day());
}

QString saat_yaz(const QTime& t) {
    // Example: 7:05:42 gives "07:05:00", with hour and minute zero-padded to two digits.
    return QStringLiteral("%1:%2:00")
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute() % 60, 2, 10, QLatin1Char('0'));
}

QString sayi_yaz(int width, int decimals, int padKind, bool zeroPad, double value) {
    // The integer part comes from trunc, so digits are cut, not rounded.
    const double whole = std::trunc(value);
    QString text = QString::number(qint64(whole));
    if (decimals > 0) {
        double frac = std::fabs(value - whole);
        text += QLatin1Char('.');
        for (int i = 0; i < decimals; ++i) {
            // Trace for 12.345 with 2 decimals: 0.345 gives digit 3, the remaining 0.45 gives 4,
            // so the text is "12.34".
            frac *= 10.0;
            // The 1e-9 lets a product such as 2.9999999 that stands for 3 yield 3. qBound keeps
            // the digit in 0..9 when the remainder drifts below zero or the nudge reaches 10.
            const int digit = qBound(0, int(std::trunc(frac + 1e-9)), 9);
            text += QChar(QLatin1Char('0' + digit));
            frac -= digit;
        }
    }
    if (padKind == 1 || padKind == 2) {
        // Example: width 6, padKind 1 and zeroPad turn "12.34" into "012.34", and "1234567" at
        // width 5 becomes "34567". Any other padKind returns the text unpadded.
        if (text.size() > width) return text.right(width);
        if (padKind == 1) return text.rightJustified(width, zeroPad ? QLatin1Char('0') : QLatin1Char(' '));
        return text.leftJustified(width, QLatin1Char(' '));
    }
    return text;
}

QString hexkart_yaz(const QString& code, const QString& pad, int width) {
    // Each character is weighted by 16 to the power of its place from the right, and 10 hex digits
    // fit in quint64, so "1A" gives 26. A character outside 0-9, A-F and a-f adds nothing but
    // still takes its place.
    const QString last = code.right(10);
    quint64 value = 0;
    quint64 weight = 1;
    for (int i = last.size() - 1; i >= 0; --i) {
        const QChar c = last[i];
        int digit = 0;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = c.unicode() - '0';
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
            digit = c.unicode() - 'A' + 10;
        else if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            digit = c.unicode() - 'a' + 10;
        value += quint64(digit) * weight;
        weight *= 16;
    }
    QString text = QString::number(value);
    if (text.size() > width) return text.right(width);
    // An empty pad falls back to a space.
    const QChar padChar = pad.isEmpty() ? QLatin1Char(' ') : pad.at(0);
    return text.rightJustified(width, padChar);
}

namespace {

QStringList pieces(const QString& text, const QStringList& delimiters) {
    QStringList out;
    QString current;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        // CR, LF and CR LF each end a piece, with CR LF counted as one break.
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            out << current;
            current.clear();
            i += (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ? 2 : 1;
            continue;
        }
        bool split = false;
        // Delimiters are tried in the order given and the first match wins. An empty delimiter is
        // skipped, so it cannot split at every position.
        for (const QString& d : delimiters) {
            if (!d.isEmpty() && QStringView(text).mid(i).startsWith(d)) {
                out << current;
                current.clear();
                i += int(d.size());
                split = true;
                break;
            }
        }
        if (split) continue;
        current += c;
        ++i;
    }
    // A trailing empty piece after a final delimiter does not count.
    if (!current.isEmpty()) out << current;
    return out;
}

} // namespace

QString parca_al(const QString& text, const QString& delimiter, int index) {
    const QStringList p = pieces(text, {delimiter});
    // Example with ";": "a;;b;" gives a, an empty piece and b, so index 1 is empty and index 3 is
    // out of range.
    return index >= 0 && index < p.size() ? p[index] : QString();
}

QString parca_al(const QString& text, const QString& d1, const QString& d2, int index) {
    const QStringList p = pieces(text, {d1, d2});
    return index >= 0 && index < p.size() ? p[index] : QString();
}

int parca_sayisi(const QString& text, const QString& delimiter) {
    // Empty text gives 0, and a trailing delimiter adds no piece.
    return int(pieces(text, {delimiter}).size());
}

namespace {

// The rightmost `width` digits, zero-padded on the left: exact for any number of digits.
QString cardDigits(const QString& digits, int width) {
    // Example: 1234567 at width 5 gives "34567", and 42 gives "00042".
    if (digits.size() > width) return digits.right(width);
    return digits.rightJustified(width, QLatin1Char('0'));
}

} // namespace

QString kartno_yaz(qint64 enrolment, int width) {
    // A negative number has no digits to show, so it yields the unknown-card text.
    if (enrolment < 0) return Codes::unknownCardText();
    return cardDigits(QString::number(enrolment), width);
}

QString kartno_yaz(const QString& enrolment, int width) {
    // The text is read as an integer, -1 when it is not one: digits only, and a number beyond the
    // integer's range is not one either, so it never lends its last digits to somebody's card.
    const QString t = enrolment.trimmed();
    if (t.isEmpty()) return Codes::unknownCardText();
    // This check rejects a sign or an inner space, which toLongLong alone would accept in the case
    // of a leading sign.
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return Codes::unknownCardText();
    bool ok = false;
    const qint64 number = t.toLongLong(&ok, 10);
    return ok ? kartno_yaz(number, width) : Codes::unknownCardText();
}

QString elidedValue(const QString& value, int max) {
    // The length shown is that of the whole value, not of the part cut off.
    return value.size() <= max ? value
                               : value.left(max) + QStringLiteral("… (%1 karakter)").arg(value.size());
}

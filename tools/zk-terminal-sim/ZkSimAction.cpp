/*
 * Writes and reads back the one-line action records. line() prints the source column, a
 * millisecond timestamp, the kind and each key=value field in insertion order, and parse() walks
 * such a line with one cursor to rebuild the struct. add() appends without checking for duplicates
 * and field() returns the first match, so a repeated key prints twice but reads back as its first
 * value.
 */
#include "ZkSimAction.h"

namespace {

// Accepts only non-empty ASCII letters, digits and the listed punctuation, so an empty value is
// printed quoted as key="".
bool isBare(const QString& v) {
    if (v.isEmpty()) return false;
    for (QChar c : v) {
        // unicode() > 127 is tested because isLetterOrNumber() also accepts non-ASCII letters such
        // as é.
        if (c.unicode() > 127 || !(c.isLetterOrNumber() || QStringLiteral("._:/+-").contains(c)))
            return false;
    }
    return true;
}

QString quoted(const QString& v) {
    QString out = QStringLiteral("\"");
    for (QChar c : v) {
        // The backslash lets parse() tell an escaped quote from the closing one: a"b prints as
        // "a\"b".
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) out += QLatin1Char('\\');
        // A newline becomes the two characters \n so the record stays on one line.
        if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\\n");
            continue;
        }
        out += c;
    }
    return out + QLatin1Char('"');
}

} // namespace

ZkSimAction& ZkSimAction::add(const QString& key, const QString& value) {
    fields.append({key, value});
    return *this;
}

QString ZkSimAction::field(const QString& key) const {
    for (const auto& [k, v] : fields) {
        if (k == key) return v;
    }
    return {};
}

QString ZkSimAction::line() const {
    // A positive number prints as T<n>; anything else prints as sim, which parse() reads back as
    // terminal 0.
    QString out = terminal > 0 ? QStringLiteral("T%1").arg(terminal) : QStringLiteral("sim");
    out += QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss.zzz")) + QLatin1Char(' ') + kind;
    for (const auto& [k, v] : fields)
        out += QLatin1Char(' ') + k + QLatin1Char('=') + (isBare(v) ? v : quoted(v));
    return out;
}

std::optional<ZkSimAction> ZkSimAction::parse(const QString& line) {
    ZkSimAction a;
    qsizetype i = 0;
    // Returns the text up to the next space and steps over that one space, so two spaces in a row
    // give an empty word.
    auto word = [&]() {
        const qsizetype start = i;
        while (i < line.size() && line[i] != QLatin1Char(' '))
            ++i;
        const QString w = line.mid(start, i - start);
        if (i < line.size()) ++i;
        return w;
    };
    const QString who = word();
    if (who == QLatin1String("sim")) {
        a.terminal = 0;
    } else if (who.startsWith(QLatin1Char('T'))) {
        bool ok = false;
        a.terminal = who.mid(1).toInt(&ok);
        // Rejects T0, T-3 or Tx, so only positive terminal numbers parse.
        if (!ok || a.terminal <= 0) return std::nullopt;
    } else {
        return std::nullopt;
    }
    a.time = QTime::fromString(word(), QStringLiteral("HH:mm:ss.zzz"));
    a.kind = word();
    if (!a.time.isValid() || a.kind.isEmpty()) return std::nullopt;
    while (i < line.size()) {
        // The key is everything up to the next '='; a tail with no '=' makes the whole line fail.
        const qsizetype eq = line.indexOf(QLatin1Char('='), i);
        if (eq < 0) return std::nullopt;
        const QString key = line.mid(i, eq - i);
        i = eq + 1;
        QString value;
        if (i < line.size() && line[i] == QLatin1Char('"')) {
            ++i;
            while (i < line.size() && line[i] != QLatin1Char('"')) {
                // Reverses quoted(): \n gives a newline and any other escaped character is taken
                // as it is.
                if (line[i] == QLatin1Char('\\') && i + 1 < line.size()) {
                    ++i;
                    value += line[i] == QLatin1Char('n') ? QLatin1Char('\n') : line[i];
                } else {
                    value += line[i];
                }
                ++i;
            }
            // If the closing quote is missing, i ends past the end of the line and the loop stops.
            ++i;                      // closing quote
            if (i < line.size()) ++i; // blank
        } else {
            value = word();
        }
        a.fields.append({key, value});
    }
    return a;
}

/*
 * Reads and edits INI files by loading the whole file as lines on every call, finding a section
 * header and then a key line inside it. A write changes or inserts that one line and saves all the
 * lines through QSaveFile. Nothing is cached between calls, so each call sees the file as it is on
 * disk.
 */
#include "platform/ini/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

// Windows-1254 differs from Latin-1 in 0x80-0x9F and six Turkish letters.
const char16_t kCp1254High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0xFFFD, 0xFFFD,
                                  0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0xFFFD, 0x0178};

QString fromCp1254(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        char16_t u = c;
        // Bytes 0x80-0x9F come from the table and six bytes become Turkish letters; every other
        // byte keeps its Latin-1 code point.
        if (c >= 0x80 && c < 0xA0)
            u = kCp1254High[c - 0x80];
        else if (c == 0xD0)
            u = 0x011E; // Ğ
        else if (c == 0xDD)
            u = 0x0130; // İ
        else if (c == 0xDE)
            u = 0x015E; // Ş
        else if (c == 0xF0)
            u = 0x011F; // ğ
        else if (c == 0xFD)
            u = 0x0131; // ı
        else if (c == 0xFE)
            u = 0x015F; // ş
        out.append(QChar(u));
    }
    return out;
}

bool parseKeyLine(const QString& line, QString* key, QString* value) {
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) return false;
    *key = line.left(eq).trimmed();
    if (value) *value = line.mid(eq + 1).trimmed();
    // A line with no '=' or with nothing before it is not a key line.
    return !key->isEmpty();
}

bool isSectionLine(const QString& line, QString* name = nullptr) {
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('['))) return false;
    const int close = t.indexOf(QLatin1Char(']'));
    // "[Net] ; note" gives the name Net, because text after the first ']' is ignored; a line with
    // '[' but no ']' is not a header.
    if (close < 0) return false;
    if (name) *name = t.mid(1, close - 1).trimmed();
    return true;
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

bool IniFile::exists() const {
    return QFileInfo::exists(m_path);
}

QString IniFile::decode(const QByteArray& raw) {
    QByteArray bytes = raw;
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // A single invalid sequence sends the whole file to the Windows-1254 reading, never a mix of
    // the two.
    if (!utf8.hasError()) return text;
    return fromCp1254(bytes);
}

QStringList IniFile::load() const {
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString text = decode(f.readAll());
    // CRLF is turned into LF before lone CRs are, or each CRLF would yield an extra empty line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line end leaves an empty last element; dropping it stops save() from adding a blank
    // line on every write.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

int IniFile::findSection(const QStringList& lines, const QString& section) {
    QString name;
    for (int i = 0; i < lines.size(); ++i)
        if (isSectionLine(lines[i], &name) && name.compare(section, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int IniFile::findKey(const QStringList& lines, int sectionLine, const QString& key, int* end) {
    int i = sectionLine + 1;
    int found = -1;
    // Scans to the next header or the end of the file even after a match, since *end must be the
    // section's end.
    for (; i < lines.size() && !isSectionLine(lines[i]); ++i) {
        QString k;
        const QString t = lines[i].trimmed();
        // Lines starting with ';' are comments; the first matching key wins over later repeats.
        if (found < 0 && !t.startsWith(QLatin1Char(';')) && parseKeyLine(lines[i], &k, nullptr) &&
            k.compare(key, Qt::CaseInsensitive) == 0)
            found = i;
    }
    if (end) *end = i;
    return found;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    const QStringList lines = load();
    const int s = findSection(lines, section);
    if (s < 0) return def;
    const int k = findKey(lines, s, key);
    if (k < 0) return def;
    QString name, value;
    parseKeyLine(lines[k], &name, &value);
    // Everything after the first '=' is the value, so "url=a=b" reads as "a=b".
    return value;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    const QString v = readString(section, key);
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    // The default goes in as 1 or 0, so a missing or non-numeric value falls back to it; "2" reads
    // as true.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::hasKey(const QString& section, const QString& key) const {
    const QStringList lines = load();
    const int s = findSection(lines, section);
    return s >= 0 && findKey(lines, s, key) >= 0;
}

QStringList IniFile::sectionKeys(const QString& section) const {
    const QStringList lines = load();
    QStringList keys;
    const int s = findSection(lines, section);
    if (s < 0) return keys;
    for (int i = s + 1; i < lines.size() && !isSectionLine(lines[i]); ++i) {
        QString k;
        if (!lines[i].trimmed().startsWith(QLatin1Char(';')) && parseKeyLine(lines[i], &k, nullptr))
            keys << k;
    }
    return keys;
}

QStringList IniFile::sections() const {
    QStringList out;
    QString name;
    for (const QString& l : load())
        if (isSectionLine(l, &name)) out << name;
    return out;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    QStringList lines = load();
    const QString entry = key + QLatin1Char('=') + value;
    const int s = findSection(lines, section);
    if (s < 0) {
        // A blank line separates the new section from the text before it.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QString();
        lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
        return save(lines);
    }
    int end = 0;
    const int k = findKey(lines, s, key, &end);
    if (k >= 0) {
        QString existing;
        parseKeyLine(lines[k], &existing, nullptr);
        lines[k] = existing + QLatin1Char('=') + value; // keep the key's spelling as the file has it
    } else {
        // Insert after the section's last non-blank line.
        int at = end;
        // For the lines "[A]", "x=1", "", "[B]", end is 3 and at steps back to 2, so the new key
        // lands right after x=1.
        while (at > s + 1 && lines[at - 1].trimmed().isEmpty())
            --at;
        lines.insert(at, entry);
    }
    return save(lines);
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value) {
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value) {
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::eraseSection(const QString& section) {
    QStringList lines = load();
    const int s = findSection(lines, section);
    if (s < 0) return true;
    int end = 0;
    // The empty key never matches; the call only finds the section's end. The header, its keys,
    // its comments and its blank lines up to the next header are all removed.
    findKey(lines, s, QString(), &end);
    lines.erase(lines.begin() + s, lines.begin() + end);
    return save(lines);
}

QByteArray IniFile::lineEnd() const {
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArrayLiteral("\n");
    const QByteArray head = f.read(64 * 1024);
    const qsizetype lf = head.indexOf('\n');
    // Only the first line end within the first 64 KiB decides; a missing or unreadable file gets
    // LF.
    return lf > 0 && head.at(lf - 1) == '\r' ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
}

bool IniFile::save(const QStringList& lines) {
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("%1: %2").arg(m_path, f.errorString());
        return false;
    }
    // Read from the existing file, which QSaveFile leaves in place until commit().
    const QByteArray end = lineEnd();
    QByteArray out;
    for (const QString& l : lines)
        out += l.toUtf8() + end;
    f.write(out);
    // Owner-only permissions are set on the temporary file, and set again on the target after the
    // rename.
    if (m_ownerOnly) f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!f.commit()) {
        m_error = QStringLiteral("%1: %2").arg(m_path, f.errorString());
        return false;
    }
    if (m_ownerOnly) QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_error.clear();
    return true;
}

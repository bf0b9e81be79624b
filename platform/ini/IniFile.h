#pragma once

#include <QString>
#include <QStringList>

// Windows-style INI file: section and key names match without regard to case, a missing file or key
// gives the default, and writing a key keeps every other line of the file as it was.
// Older installations wrote Turkish text in Windows-1254; a file whose bytes are not valid UTF-8 is
// read in that code page. Files are always written as UTF-8.
class IniFile {
public:
    explicit IniFile(QString path);

    const QString& path() const { return m_path; }
    bool exists() const;

    QString readString(const QString& section, const QString& key, const QString& def = {}) const;
    // Decimal integer; a value that is not a number gives the default.
    int readInteger(const QString& section, const QString& key, int def) const;
    // The INI boolean: "0" is off, any other integer is on; a value that is not a number gives the default.
    bool readBool(const QString& section, const QString& key, bool def) const;
    bool hasKey(const QString& section, const QString& key) const;
    QStringList sectionKeys(const QString& section) const;
    QStringList sections() const;

    // Writes at once; returns false with errorString() set when the file cannot be written.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value);
    bool writeBool(const QString& section, const QString& key, bool value);
    bool eraseSection(const QString& section);

    // Files holding passwords are written readable by their owner only.
    void setOwnerOnly(bool on) { m_ownerOnly = on; }
    QString errorString() const { return m_error; }

    // Exposed for tests and other file readers of the system.
    static QString decode(const QByteArray& bytes);

private:
    QStringList load() const;
    bool save(const QStringList& lines);
    // The file's own line end: CRLF when its first line ends so, LF otherwise and for a new file.
    QByteArray lineEnd() const;
    // Index of the "[section]" line, or -1.
    static int findSection(const QStringList& lines, const QString& section);
    // Index of the key line inside the section starting at sectionLine, or -1; *end gets the section's end.
    static int findKey(const QStringList& lines, int sectionLine, const QString& key, int* end = nullptr);

    QString m_path;
    bool m_ownerOnly = false;
    QString m_error;
};

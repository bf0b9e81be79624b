#pragma once

// Writing a file the way a desktop program saves one: whole or not at all, following the user's umask, and
// a large text a piece at a time. Widget-free: used by the report engine and the grid exports.

#include <QString>

class QIODevice;

namespace FileWriting {

// A file written under a temporary name beside its target and renamed over it by commit(), so a failure
// leaves no half-written file (the temporary one is removed unless committed). Created with the user's
// umask like any file a desktop program saves; only the programs' own logs are kept owner-only.
class SideFile {
public:
    explicit SideFile(const QString& path);
    ~SideFile();
    SideFile(const SideFile&) = delete;
    SideFile& operator=(const SideFile&) = delete;
    bool ok() const { return !m_temp.isEmpty(); }
    QString temp() const { return m_temp; }
    QString error() const { return m_error; }
    bool commit();

private:
    QString m_path;
    QString m_temp;
    QString m_error;
    bool m_done = false;
};

// Text written to a device as UTF-8 a piece at a time, so a large export is never held whole.
class TextSink {
public:
    explicit TextSink(QIODevice* device) : m_device(device) {}
    ~TextSink() { flush(); }
    TextSink& operator<<(const QString& text) {
        m_buffer += text;
        if (m_buffer.size() >= 1 << 16) flush();
        return *this;
    }
    // False once the device refused a write.
    bool flush();

private:
    QIODevice* m_device;
    QString m_buffer;
    bool m_ok = true;
};

} // namespace FileWriting

#pragma once

#include <QString>

class QAbstractItemModel;
class QIODevice;
class QWidget;

// Writes what a grid shows (column captions, then every row's display texts) to a file: an Excel sheet
// (.xlsx), an HTML page, a tab-separated text file or an XML file. The file appears whole or not at all.
namespace GridExport {

enum class Kind { Xlsx = 0, Html = 1, Text = 2, Xml = 3 };

// The extension a kind forces on the chosen file name.
QString extension(Kind kind);
// The file name with its extension replaced by the kind's.
QString withExtension(const QString& path, Kind kind);
// Empty on success, else why the file could not be written.
QString write(const QAbstractItemModel& model, const QString& path, Kind kind,
              const QString& title = QString());

// Says in the window's status bar "N kayıt FILE dosyasına aktarıldı."; a window without a status bar gets one
// below its layout.
void sayExported(QWidget* window, qint64 rows, const QString& path);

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

} // namespace GridExport

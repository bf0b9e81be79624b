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

} // namespace GridExport

/*
 * Turns a model's header captions and display texts into one of four export files. write picks the
 * writer by kind: the Excel sheet is built by libxlsxwriter on a side file that is then committed
 * to the path, while HTML, text and XML go through a QSaveFile that replaces the target only on
 * commit. Every writer reads captions through captions() and cells through cell(), so all kinds
 * carry the same texts, header first and then one record per row.
 */
#include "platform/ui/GridExport.h"

#include "platform/ini/FileWriting.h"

#include <QAbstractItemModel>
#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStatusBar>
#include <QStringList>
#include <QXmlStreamWriter>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#if __has_include(<xlsxwriter.h>)
#include <xlsxwriter.h>
// Defined only when the libxlsxwriter header is found at build time; without it writeXlsx returns
// a message and writes nothing.
#define VELTRANA_HAVE_XLSXWRITER 1
#endif

namespace GridExport {

namespace {

// Display-role header texts in column order; the xlsx and XML writers take their column count from
// this list's length.
QStringList captions(const QAbstractItemModel& m) {
    QStringList out;
    for (int c = 0; c < m.columnCount(); ++c)
        out << m.headerData(c, Qt::Horizontal).toString();
    return out;
}

// Display-role text of one cell; a cell without data gives an empty string.
QString cell(const QAbstractItemModel& m, int row, int column) {
    return m.data(m.index(row, column)).toString();
}

QString writeXlsx(const QAbstractItemModel& m, const QString& path, const QString& title) {
#ifdef VELTRANA_HAVE_XLSXWRITER
    // The workbook is written to the side file's temporary name and reaches path only through
    // commit, after workbook_close has succeeded.
    FileWriting::SideFile tmp(path);
    if (!tmp.ok()) return tmp.error();
    const QByteArray tmpName = QFile::encodeName(tmp.temp());
    lxw_workbook* wb = workbook_new(tmpName.constData());
    if (!wb) return QStringLiteral("Excel dosyası oluşturulamadı");
    QString sheetName = title.left(31);
    for (const char* bad : {"[", "]", ":", "*", "?", "/", "\\"})
        sheetName.remove(QLatin1String(bad));
    const QByteArray sheet = (sheetName.isEmpty() ? QStringLiteral("Sayfa1") : sheetName).toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.constData());
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    const QStringList heads = captions(m);
    // Captions fill sheet row 0 in bold, so model row r lands in sheet row r + 1.
    for (int c = 0; c < heads.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), heads[c].toUtf8().constData(), bold);
    for (int r = 0; r < m.rowCount(); ++r)
        for (int c = 0; c < heads.size(); ++c) {
            const QByteArray text = cell(m, r, c).toUtf8();
            // Empty texts are skipped, leaving blank cells rather than empty strings.
            if (!text.isEmpty())
                worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c), text.constData(), nullptr);
        }
    // Closing is what writes the workbook out; its error code becomes the returned message.
    const lxw_error e = workbook_close(wb);
    if (e != LXW_NO_ERROR) return QString::fromUtf8(lxw_strerror(e));
    if (!tmp.commit()) return QStringLiteral("%1 yazılamadı: %2").arg(path, tmp.error());
    return QString();
#else
    Q_UNUSED(m);
    Q_UNUSED(path);
    Q_UNUSED(title);
    return QStringLiteral("Excel aktarımı bu derlemede yok (libxlsxwriter eksik)");
#endif
}

// The title, captions and cells are HTML-escaped, so a cell holding < or & shows as text. Each row
// is built as one string and handed to the sink before the next row is read.
void writeHtml(const QAbstractItemModel& m, const QString& title, FileWriting::TextSink& out) {
    out << QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>\n"
                          "<body>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n<tr>")
               .arg(title.toHtmlEscaped());
    for (const QString& c : captions(m))
        out << QStringLiteral("<th>%1</th>").arg(c.toHtmlEscaped());
    out << QStringLiteral("</tr>\n");
    for (int r = 0; r < m.rowCount(); ++r) {
        QString line = QStringLiteral("<tr>");
        for (int c = 0; c < m.columnCount(); ++c)
            line += QStringLiteral("<td>%1</td>").arg(cell(m, r, c).toHtmlEscaped());
        out << line + QStringLiteral("</tr>\n");
    }
    out << QStringLiteral("</table>\n</body></html>\n");
}

void writeText(const QAbstractItemModel& m, FileWriting::TextSink& out) {
    // One line per row, fields separated by tabs; tabs and line breaks inside a value become blanks.
    auto clean = [](QString s) {
        s.replace(QLatin1Char('\t'), QLatin1Char(' '))
            .replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        return s;
    };
    QStringList heads;
    for (const QString& c : captions(m))
        heads << clean(c);
    // The caption line comes first, so N rows give N + 1 lines.
    out << heads.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (int r = 0; r < m.rowCount(); ++r) {
        QStringList fields;
        for (int c = 0; c < m.columnCount(); ++c)
            fields << clean(cell(m, r, c));
        out << fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
}

// Each row becomes a kayit element with one alan element per column, named by its caption in the
// ad attribute. The root carries the title only when one is given.
void writeXml(const QAbstractItemModel& m, const QString& title, QIODevice* out) {
    QXmlStreamWriter x(out);
    x.setAutoFormatting(true);
    x.writeStartDocument();
    x.writeStartElement(QStringLiteral("tablo"));
    if (!title.isEmpty()) x.writeAttribute(QStringLiteral("ad"), title);
    const QStringList heads = captions(m);
    for (int r = 0; r < m.rowCount(); ++r) {
        x.writeStartElement(QStringLiteral("kayit"));
        for (int c = 0; c < heads.size(); ++c) {
            x.writeStartElement(QStringLiteral("alan"));
            x.writeAttribute(QStringLiteral("ad"), heads[c]);
            x.writeCharacters(cell(m, r, c));
            x.writeEndElement();
        }
        x.writeEndElement();
    }
    x.writeEndElement();
    x.writeEndDocument();
}

} // namespace

QString extension(Kind kind) {
    switch (kind) {
    case Kind::Xlsx:
        return QStringLiteral("xlsx");
    case Kind::Html:
        return QStringLiteral("html");
    case Kind::Text:
        return QStringLiteral("txt");
    case Kind::Xml:
        return QStringLiteral("xml");
    }
    return QString();
}

QString withExtension(const QString& path, Kind kind) {
    const QFileInfo fi(path);
    const QString suffix = fi.suffix();
    QString base = path;
    // The suffix is chopped only when something stands before it: "a.tar.gz" becomes "a.tar.xlsx",
    // "list" becomes "list.xlsx" and ".hidden" becomes ".hidden.xlsx".
    if (!suffix.isEmpty() && !fi.completeBaseName().isEmpty()) base.chop(suffix.size() + 1);
    return base + QLatin1Char('.') + extension(kind);
}

QString write(const QAbstractItemModel& model, const QString& path, Kind kind, const QString& title) {
    if (kind == Kind::Xlsx) return writeXlsx(model, path, title);
    // Rows go to the file as they are read from the grid, not gathered into one text first.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return f.errorString();
    if (kind == Kind::Xml) {
        writeXml(model, title, &f);
    } else {
        FileWriting::TextSink out(&f);
        if (kind == Kind::Html)
            writeHtml(model, title, out);
        else
            writeText(model, out);
        // A failed flush cancels the save, so commit then fails and the target file is left
        // untouched.
        if (!out.flush()) f.cancelWriting();
    }
    if (!f.commit()) return f.errorString();
    return QString();
}

void sayExported(QWidget* window, qint64 rows, const QString& path) {
    if (!window) return;
    QStatusBar* bar = nullptr;
    // QMainWindow::statusBar() creates a bar if the window has none.
    if (auto* main = qobject_cast<QMainWindow*>(window))
        bar = main->statusBar();
    else
        bar = window->findChild<QStatusBar*>();
    if (!bar) {
        bar = new QStatusBar(window);
        bar->setObjectName(QStringLiteral("durumcubugu"));
        bar->setSizeGripEnabled(false);
        // A new bar is laid out only under a box layout; with any other layout it is just a child
        // of the window.
        if (auto* box = qobject_cast<QBoxLayout*>(window->layout())) box->addWidget(bar);
    }
    // rows is the caller's count, not read from the model; the path is shown with native
    // separators.
    bar->showMessage(
        QStringLiteral("%1 kayıt %2 dosyasına aktarıldı.").arg(rows).arg(QDir::toNativeSeparators(path)));
}

} // namespace GridExport

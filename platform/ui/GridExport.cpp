#include "platform/ui/GridExport.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryFile>
#include <QXmlStreamWriter>

#if __has_include(<xlsxwriter.h>)
#include <xlsxwriter.h>
#define VELTRANA_HAVE_XLSXWRITER 1
#endif

namespace GridExport {

namespace {

QStringList captions(const QAbstractItemModel& m) {
    QStringList out;
    for (int c = 0; c < m.columnCount(); ++c)
        out << m.headerData(c, Qt::Horizontal).toString();
    return out;
}

QString cell(const QAbstractItemModel& m, int row, int column) {
    return m.data(m.index(row, column)).toString();
}

QString writeXlsx(const QAbstractItemModel& m, const QString& path, const QString& title) {
#ifdef VELTRANA_HAVE_XLSXWRITER
    // Written next to the target and renamed over it, so a failure leaves nothing half-written.
    QTemporaryFile tmp(QFileInfo(path).absolutePath() + QStringLiteral("/.export-XXXXXX.xlsx"));
    if (!tmp.open()) return tmp.errorString();
    tmp.close();
    const QByteArray tmpName = QFile::encodeName(tmp.fileName());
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
    for (int c = 0; c < heads.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), heads[c].toUtf8().constData(), bold);
    for (int r = 0; r < m.rowCount(); ++r)
        for (int c = 0; c < heads.size(); ++c) {
            const QByteArray text = cell(m, r, c).toUtf8();
            if (!text.isEmpty())
                worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c), text.constData(), nullptr);
        }
    const lxw_error e = workbook_close(wb);
    if (e != LXW_NO_ERROR) return QString::fromUtf8(lxw_strerror(e));
    QFile::remove(path);
    if (!QFile::rename(tmp.fileName(), path)) return QStringLiteral("%1 yazılamadı").arg(path);
    tmp.setAutoRemove(false);
    return QString();
#else
    Q_UNUSED(m);
    Q_UNUSED(path);
    Q_UNUSED(title);
    return QStringLiteral("Excel aktarımı bu derlemede yok (libxlsxwriter eksik)");
#endif
}

QString htmlText(const QAbstractItemModel& m, const QString& title) {
    QString h =
        QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>\n"
                       "<body>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n<tr>")
            .arg(title.toHtmlEscaped());
    for (const QString& c : captions(m))
        h += QStringLiteral("<th>%1</th>").arg(c.toHtmlEscaped());
    h += QStringLiteral("</tr>\n");
    for (int r = 0; r < m.rowCount(); ++r) {
        h += QStringLiteral("<tr>");
        for (int c = 0; c < m.columnCount(); ++c)
            h += QStringLiteral("<td>%1</td>").arg(cell(m, r, c).toHtmlEscaped());
        h += QStringLiteral("</tr>\n");
    }
    h += QStringLiteral("</table>\n</body></html>\n");
    return h;
}

QString plainText(const QAbstractItemModel& m) {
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
    QString t = heads.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (int r = 0; r < m.rowCount(); ++r) {
        QStringList fields;
        for (int c = 0; c < m.columnCount(); ++c)
            fields << clean(cell(m, r, c));
        t += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return t;
}

QByteArray xmlText(const QAbstractItemModel& m, const QString& title) {
    QByteArray out;
    QXmlStreamWriter x(&out);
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
    return out;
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
    if (!suffix.isEmpty() && !fi.completeBaseName().isEmpty()) base.chop(suffix.size() + 1);
    return base + QLatin1Char('.') + extension(kind);
}

QString write(const QAbstractItemModel& model, const QString& path, Kind kind, const QString& title) {
    if (kind == Kind::Xlsx) return writeXlsx(model, path, title);
    QByteArray bytes;
    if (kind == Kind::Html)
        bytes = htmlText(model, title).toUtf8();
    else if (kind == Kind::Text)
        bytes = plainText(model).toUtf8();
    else
        bytes = xmlText(model, title);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return f.errorString();
    f.write(bytes);
    if (!f.commit()) return f.errorString();
    return QString();
}

} // namespace GridExport

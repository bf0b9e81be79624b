/*
 * Lays a Report out on pages with a QPainter. measure() records, per shown column, the one-line
 * and widest-word widths of its caption, its total cell and each distinct row text at BaseSize;
 * fit() turns them into column widths and a font size for the page width; orient() uses the same
 * widths to choose portrait or landscape before painting. paint() draws the header, the groups and
 * rows, and the total row, starting a new page with a repeated header whenever a row does not fit
 * below y. Grid lines are collected in a list and drawn once per page.
 */
#include "console/reportengine/ReportPages.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QLineF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <numeric>

namespace {

constexpr qreal BaseSize = 8;     // points, the rows' usual size
constexpr qreal SmallestSize = 4; // a report too wide for this is clipped rather than unreadable
constexpr qreal TitleSize = 11;
constexpr qreal CaptionSize = 9;
constexpr qreal PadX = 3;     // points left and right of a cell's text
constexpr qreal PadY = 1.5;   // points above and below
// Measured widths are multiplied by this in fit() and orient(): a text measured at 100 pixels is
// given 103.
constexpr qreal Slack = 1.03; // what the device's glyph widths may differ from the measured ones

QFont fontOf(qreal points, bool bold) {
    QFont f = QGuiApplication::font();
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setKerning(false);
    return f;
}

// Text of shown column `column` in the total row, where `at` is the shown index of the total
// column. When the total column is the first, it holds "Toplam: N" whole; otherwise it holds the
// number and the cell to its left holds "Toplam:". With `at` = -1 every cell is empty.
QString totalCell(const Report& r, int column, int at) {
    if (column == at) return at == 0 ? Report::totalText(r.total()) : QString::number(r.total());
    if (column == at - 1) return QStringLiteral("Toplam:");
    return {};
}

// Lines of a text in a width, broken between words only (a word wider than the width has a line alone).
QStringList wrap(const QString& text, qreal width, const QFontMetricsF& fm) {
    // A text that fits whole stays one line, with its spaces exactly as given.
    if (fm.horizontalAdvance(text) <= width) return {text};
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // A word starts a new line only when the line already holds something, so a word wider
        // than the width still gets a line of its own.
        if (!line.isEmpty() && fm.horizontalAdvance(longer) > width) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    // A text of only spaces still yields one empty line, so the cell keeps a line.
    if (!line.isEmpty() || lines.isEmpty()) lines << line;
    return lines;
}

} // namespace

ReportPages::ReportPages(Report report) : m_report(std::move(report)), m_shown(m_report.shownColumns()) {}

void ReportPages::measure(QPaintDevice* device) {
    // The widths depend only on the device's resolution, so orient() followed by paint() measures
    // once; m_measuredDpi starts at 0, so the first call always measures.
    if (m_measuredDpi == device->logicalDpiX()) return;
    m_measuredDpi = device->logicalDpiX();
    const QFont plain = fontOf(BaseSize, false), bold = fontOf(BaseSize, true);
    const QFontMetricsF fmPlain(plain, device), fmBold(bold, device);
    auto widthsOf = [&](const QString& text, const QFontMetricsF& fm) {
        Widths w;
        w.full = fm.horizontalAdvance(text);
        // A text without spaces is its own widest word; otherwise the widest space-separated word
        // counts.
        if (!text.contains(QLatin1Char(' ')))
            w.word = w.full;
        else
            for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                w.word = std::max(w.word, fm.horizontalAdvance(word));
        return w;
    };
    auto widen = [](Widths& into, const Widths& w) {
        into.full = std::max(into.full, w.full);
        into.word = std::max(into.word, w.word);
    };
    // Shown index of the total column, -1 when it is not among the shown columns.
    const int at = int(m_shown.indexOf(m_report.totalColumn()));
    m_need.assign(size_t(m_shown.size()), Widths{});
    for (int i = 0; i < m_shown.size(); ++i) {
        const int c = m_shown[i];
        Widths& need = m_need[size_t(i)];
        widen(need, widthsOf(m_report.columns()[c].caption, fmBold));
        // The total row is painted in bold, so its cell is measured in bold as well.
        widen(need, widthsOf(totalCell(m_report, i, at), fmBold));
        // Each distinct text is measured once: a column of a hundred thousand rows holds a few thousand.
        QHash<QString, bool> seen;
        for (int r = 0; r < m_report.rowCount(); ++r) {
            const QString t = m_report.text(r, c);
            if (t.isEmpty() || seen.contains(t)) continue;
            seen.insert(t, true);
            widen(need, widthsOf(t, fmPlain));
        }
    }
}

void ReportPages::fit(qreal pageWidth) {
    const size_t n = m_need.size();
    m_columns.assign(n, 0);
    m_size = BaseSize;
    if (n == 0) return;
    // Padding of a column in device pixels, PadX points on each side at 72 points per inch: at 300
    // dpi, 2 * 3 * 300 / 72 = 25 pixels.
    const qreal pad = 2 * PadX * m_measuredDpi / 72.0;
    const qreal room = pageWidth - pad * qreal(n);
    qreal full = 0, word = 0;
    for (const Widths& w : m_need) {
        full += w.full * Slack;
        word += w.word * Slack;
    }
    // Three cases: every text fits on one line; only the widest words fit; or even those do not
    // fit and the font shrinks.
    if (full <= room) {
        // Every value on one line; the page's spare width shared as the columns' widths are.
        for (size_t i = 0; i < n; ++i)
            m_columns[i] = pad + m_need[i].full * Slack * (full > 0 ? room / full : 1.0 / qreal(n));
        // When every measured width is zero, the columns share the page evenly.
        if (full <= 0)
            for (size_t i = 0; i < n; ++i)
                m_columns[i] = pageWidth / qreal(n);
    } else if (word <= room) {
        // Each column holds its widest word; what is left goes to the columns that wrap most.
        const qreal spare = room - word;
        // The spare width goes in proportion to how much each column's one-line width exceeds its
        // widest word; here full > room >= word, so the divisor is never zero.
        for (size_t i = 0; i < n; ++i)
            m_columns[i] = pad + m_need[i].word * Slack +
                           spare * (m_need[i].full - m_need[i].word) * Slack / (full - word);
    } else {
        // Shrinks the widest words to the room, but never below SmallestSize / BaseSize = 0.5;
        // below that the columns run past the page. A negative room (padding alone too wide) is
        // clamped to 0, which gives 0.5.
        const qreal scale = std::max(SmallestSize / BaseSize, std::max<qreal>(room, 0) / word);
        m_size = BaseSize * scale;
        for (size_t i = 0; i < n; ++i)
            m_columns[i] = pad + m_need[i].word * Slack * scale;
    }
}

// The same test as fit()'s last case at the usual size, against the portrait paint rectangle;
// measure() runs first so m_measuredDpi is set. The layout is written back in either case.
void ReportPages::orient(QPagedPaintDevice* device) {
    QPageLayout layout = device->pageLayout();
    layout.setOrientation(QPageLayout::Portrait);
    measure(device);
    const qreal portrait = layout.paintRectPixels(m_measuredDpi).width();
    qreal word = 0;
    for (const Widths& w : m_need)
        word += w.word * Slack;
    const qreal pad = 2 * PadX * m_measuredDpi / 72.0 * qreal(m_need.size());
    if (word + pad > portrait) layout.setOrientation(QPageLayout::Landscape);
    device->setPageLayout(layout);
}

bool ReportPages::paint(QPagedPaintDevice* device, QString* error) {
    QPainter p;
    if (!p.begin(device)) {
        if (error) *error = QStringLiteral("sayfalar çizilemedi");
        return false;
    }
    measure(device);
    // Page size in device pixels, the unit of every width computed above.
    const qreal pageW = device->width(), pageH = device->height();
    fit(pageW);
    const qreal pt = m_measuredDpi / 72.0;
    const qreal padX = PadX * pt, padY = PadY * pt;

    const QFont plain = fontOf(m_size, false), bold = fontOf(m_size, true);
    const QFontMetricsF fm(plain, device), fmBold(bold, device);
    const qreal lineH = fm.height();
    const qreal oneLineRow = lineH + 2 * padY;
    const int n = int(m_shown.size());
    // left[i] is the x of column i's left edge, and left[n] is the table's width.
    std::vector<qreal> left(size_t(n) + 1, 0);
    for (int i = 0; i < n; ++i)
        left[size_t(i) + 1] = left[size_t(i)] + m_columns[size_t(i)];
    const qreal tableW = n > 0 ? left[size_t(n)] : pageW;
    // Columns whose widest value fits need no wrapping, the common case: their cells are not measured.
    std::vector<bool> mayWrap(size_t(n), false);
    // The widths in m_need are at BaseSize, so they are scaled to m_size; a column whose widest
    // text fits inside its padding never wraps, and its cells skip wrap().
    for (int i = 0; i < n; ++i)
        mayWrap[size_t(i)] = m_need[size_t(i)].full * m_size / BaseSize > m_columns[size_t(i)] - 2 * padX;

    QPen pen(Qt::black);
    pen.setWidthF(0.5 * pt);
    p.setPen(pen);
    QList<QLineF> lines;
    qreal y = 0, bodyTop = 0, runTop = 0;

    // Draws the column dividers from runTop down to y, so dividers stop at group rows and page
    // headers, which span the whole table.
    auto flushRun = [&] {
        if (y > runTop)
            for (int i = 0; i <= n; ++i)
                lines << QLineF(left[size_t(i)], runTop, left[size_t(i)], y);
        runTop = y;
    };
    // One text per line from the first baseline down, spaced by the plain font's height even for
    // bold text.
    auto cellText = [&](const QStringList& texts, qreal x, qreal top, const QFontMetricsF& metrics) {
        qreal base = top + padY + metrics.ascent();
        for (const QString& t : texts) {
            p.drawText(QPointF(x + padX, base), t);
            base += lineH;
        }
    };
    // Fills *cells with each column's lines and returns the row's height, taken from the cell with
    // the most lines (at least one).
    auto wrapRow = [&](const std::function<QString(int)>& textAt, const QFontMetricsF& metrics,
                       std::vector<QStringList>* cells) {
        int most = 1;
        cells->assign(size_t(n), {});
        for (int i = 0; i < n; ++i) {
            const QString t = textAt(i);
            (*cells)[size_t(i)] =
                mayWrap[size_t(i)] ? wrap(t, m_columns[size_t(i)] - 2 * padX, metrics) : QStringList{t};
            most = std::max(most, int((*cells)[size_t(i)].size()));
        }
        return most * lineH + 2 * padY;
    };
    auto header = [&] {
        y = 0;
        auto block = [&](const QString& text, qreal points, bool isBold) {
            p.setFont(fontOf(points, isBold));
            // The wrapped height is measured first so the next block starts below this one.
            const QRectF box = p.boundingRect(QRectF(0, y, pageW, pageH), Qt::TextWordWrap, text);
            p.drawText(QRectF(0, y, pageW, box.height()), Qt::TextWordWrap, text);
            y += box.height();
        };
        block(m_report.title, TitleSize, true);
        if (!m_report.caption.isEmpty() && m_report.caption != m_report.title)
            block(m_report.caption, CaptionSize, false);
        y += lineH / 2;
        p.setFont(bold);
        std::vector<QStringList> cells;
        const qreal h =
            wrapRow([&](int i) { return m_report.columns()[m_shown[i]].caption; }, fmBold, &cells);
        p.fillRect(QRectF(0, y, tableW, h), QColor(0xd9, 0xe2, 0xef));
        for (int i = 0; i < n; ++i)
            cellText(cells[size_t(i)], left[size_t(i)], y, fmBold);
        lines << QLineF(0, y, tableW, y) << QLineF(0, y + h, tableW, y + h);
        runTop = y;
        y += h;
        bodyTop = y;
        p.setFont(plain);
    };
    // Lines are kept per page, so the open run is closed and the lines drawn before the device
    // moves on.
    auto newPage = [&] {
        flushRun();
        p.drawLines(lines);
        lines.clear();
        device->newPage();
        header();
    };
    // A new page when the height does not fit below y (unless the page holds nothing yet).
    auto room = [&](qreal h) {
        // The y > bodyTop test lets a row taller than a whole page be drawn right under the header
        // instead of opening page after page.
        if (y + h > pageH && y > bodyTop) newPage();
    };

    header();
    std::vector<QStringList> cells;
    auto rowsOf = [&](int first, int count) {
        for (int r = first; r < first + count; ++r) {
            const qreal h = wrapRow([&](int i) { return m_report.text(r, m_shown[i]); }, fm, &cells);
            room(h);
            for (int i = 0; i < n; ++i)
                cellText(cells[size_t(i)], left[size_t(i)], y, fm);
            y += h;
            lines << QLineF(0, y, tableW, y);
        }
    };
    const qreal indent = fm.horizontalAdvance(QLatin1Char(' ')) * 4;
    std::function<void(const QList<Report::Group>&, int)> groupsOf = [&](const QList<Report::Group>& groups,
                                                                         int depth) {
        for (const Report::Group& g : groups) {
            // The group's caption stays with its first row.
            room(oneLineRow * 2);
            flushRun();
            p.fillRect(QRectF(0, y, tableW, oneLineRow), QColor(0xee, 0xf2, 0xf7));
            const QString label = m_report.columns()[g.column].caption + QStringLiteral(": ") + g.text;
            const qreal x = padX + indent * depth;
            p.setFont(bold);
            p.drawText(QPointF(x, y + padY + fm.ascent()), label);
            p.setFont(plain);
            // The group's total follows the bold label, half an indent after it.
            p.drawText(QPointF(x + fmBold.horizontalAdvance(label) + indent / 2, y + padY + fm.ascent()),
                       Report::totalText(g.total));
            // A group row has only the table's outer edges, no column dividers.
            lines << QLineF(0, y, 0, y + oneLineRow) << QLineF(tableW, y, tableW, y + oneLineRow);
            y += oneLineRow;
            lines << QLineF(0, y, tableW, y);
            runTop = y;
            if (g.children.isEmpty())
                rowsOf(g.first, g.count);
            else
                groupsOf(g.children, depth + 1);
        }
    };
    // A report without grouping lists its rows directly.
    if (m_report.groups().isEmpty())
        rowsOf(0, m_report.rowCount());
    else
        groupsOf(m_report.groups(), 0);

    // The total row.
    const int at = int(m_shown.indexOf(m_report.totalColumn()));
    p.setFont(bold);
    const qreal h = wrapRow([&](int i) { return totalCell(m_report, i, at); }, fmBold, &cells);
    room(h);
    // With no shown columns there are no cells: the total text is drawn at the left edge.
    if (n == 0) {
        p.drawText(QPointF(padX, y + padY + fmBold.ascent()), Report::totalText(m_report.total()));
    } else {
        for (int i = 0; i < n; ++i)
            cellText(cells[size_t(i)], left[size_t(i)], y, fmBold);
        y += h;
        lines << QLineF(0, y, tableW, y);
    }
    flushRun();
    p.drawLines(lines);
    // end() reports whether painting finished; a failure here leaves *error unset.
    return p.end();
}

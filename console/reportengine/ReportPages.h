#pragma once

// A report on paper, laid out page by page and painted with a QPainter: the one page writer of the PDF file,
// the print preview and the printer. Every page carries the title, the caption and the column captions;
// group rows keep with the row after them; the total closes the last page. A column is as wide as its widest
// value where the page allows; otherwise texts wrap between words, never inside one, and when even the
// widest words do not fit side by side the font shrinks.

#include "console/reportengine/Report.h"

#include <QString>
#include <vector>

class QPagedPaintDevice;
class QPaintDevice;

class ReportPages {
public:
    // Keeps its own copy of the report (the rows are shared, not copied), so a preview outlives the window's.
    explicit ReportPages(Report report);

    // Turns the device's page to landscape when the columns' widest words do not fit a portrait page at the
    // usual size (portrait otherwise). Before paint().
    void orient(QPagedPaintDevice* device);
    // Paints every page on the device; false with *error when it cannot be painted on.
    bool paint(QPagedPaintDevice* device, QString* error = nullptr);

private:
    struct Widths {
        qreal full = 0; // the text on one line
        qreal word = 0; // its widest word
    };
    // Widths of every column's caption and values at the usual size on a device of this resolution.
    void measure(QPaintDevice* device);
    // The column widths for a page this wide and the font size that lets them fit.
    void fit(qreal pageWidth);

    const Report m_report;
    QList<int> m_shown;
    int m_measuredDpi = 0;
    std::vector<Widths> m_need;   // per shown column, at BaseSize points
    std::vector<qreal> m_columns; // widths of the page being painted
    qreal m_size = 0;             // font size of the page being painted
};

#pragma once

// The two visitor reports ("Ziyaret Raporu" and "Ziyaret Sırasındaki Hareketler"): titles, statements with
// their filter fragments, columns, grouping and totals, as a ready Report of the one report machinery.
// Used by the visit reports window and by the `report` program.

#include "console/reportengine/Report.h"

#include <QDate>
#include <QList>
#include <QString>

// What the operator chose. Ids are numbers: the fragments are rebuilt from them.
struct VisitorFilters {
    int kind = 0; // 0 visits, 1 passages during visits
    QDate from, to;
    bool allVisitors = true; // "Tüm Ziyaretçiler"
    qint64 visitor = -1;     // the visitor picker's choice when not all (negative: none)
    bool allVisited = true;  // "Tüm ziyaret edilenler"
    QList<qint64> visited;   // the personnel picker's choice when not all
    int status = 0;          // 0 all, 1 inside, 2 checked out, 3 card not returned
    QList<qint64> doors;     // door groups; empty: "Tümü"
    QList<qint64> devices;   // device numbers; empty: "Tümü"
    int permission = 0;      // 0 any, 1 allowed, 2 refused
    int direction = 0;       // 0 any, 1 entries, 2 exits
    int grouping = 0;        // 0 none, 1 visitors, 2 visited persons
};

namespace VisitorReports {

constexpr int KindCount = 2;

QString title(int kind);
// The grid caption: the date range and the title.
QString caption(const VisitorFilters& f);

// The filter fragments, in the statement's fill order.
struct Fragments {
    QString V, P, S, K, C, I, Y;
};
Fragments fragments(const VisitorFilters& f);
// The statement of the kind; the two dates are bound values.
ReportStatement statement(const VisitorFilters& f);
// The report: statement, caption, columns shown, grouping and the counting column.
Report build(const VisitorFilters& f);
// Empty when the filters may run, else the warning the window shows (a reversed range gives "-").
QString validate(const VisitorFilters& f);

} // namespace VisitorReports

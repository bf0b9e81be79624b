#pragma once

// The 13 passage reports of personnel (kinds 0-12): their titles, statements with the filter fragments,
// and the columns, grouping and totals of each kind, as a ready Report. Used by the report window and by
// the `report` program.

#include "console/reportengine/Report.h"

#include <QDate>
#include <QList>
#include <QString>

// What the operator chose. Ids are numbers: the fragments are rebuilt from them, never from typed text.
struct PassageFilters {
    int kind = 0;
    QDate from, to;
    bool allPersons = true;                 // "Tüm Personel"
    QList<qint64> persons;                  // the picker's choice when not all (empty: nobody)
    QString restriction;                    // the logged-in user's personnel filter (empty: none)
    QList<qint64> doors;                    // door groups; empty: "Tümü"
    QList<qint64> devices;                  // device numbers; empty: "Tümü"
    int permission = 0;                     // 0 any, 1 allowed only, 2 refused only
    int direction = 0;                      // 0 any, 1 entries, 2 exits
    QString verify = QStringLiteral("111"); // Parmak izi, Kart, Şifre ticked
    int grouping = 0;                       // 0 none, 1 company, 2 department, 3 section
};

// The configurable labels of the code columns and their show flags (access.ini [ayarlar]).
struct PassageLabels {
    QString sirket = QStringLiteral("Şirket");
    QString departman = QStringLiteral("Departman");
    QString bolum = QStringLiteral("Bölüm");
    QString unvan = QStringLiteral("Ünvanı");
    bool sirketGoster = true;
    bool departmanGoster = true;
    bool bolumGoster = true;
    bool unvanGoster = false;
};

struct AccessSettings;

namespace PassageReports {

// The captions (at most 20 characters) and show flags of the code columns as access.ini holds them.
PassageLabels labelsOf(const AccessSettings& settings);

constexpr int KindCount = 13;
constexpr int PersonnelList = 12;

QString title(int kind);
// The picker's value list: ("3","7","12"), ("") for nobody.
QString idList(const QList<qint64>& ids);
// "dd.MM.yyyy dddd" with Turkish weekday names.
QString longDate(const QDate& date);
// The grid caption: the title for the personnel list, else the date range and the title.
QString caption(const PassageFilters& f);

// The filter fragments, in the statement's fill order.
struct Fragments {
    QString I, T, Y, K, C, P, E;
};
Fragments fragments(const PassageFilters& f);
// The statement of the kind with its fragments; the two dates are bound values.
ReportStatement statement(const PassageFilters& f);
// Ranges from this many days on count as long.
constexpr int LongRangeDays = 62;
// Whether statement(f) is the whole-site form: kinds 1, 2, 3, 5, 6, 9 and 10 over a long range without a
// hand-picked list of persons are grouped by the server in the order of an index (same columns, groups,
// counts and row order as the statement as written, much faster over months and years).
bool wholeSiteForm(const PassageFilters& f);
// The statement as written (wholeSite false) or in its whole-site form (kinds that have one).
ReportStatement statement(const PassageFilters& f, bool wholeSite);

// The report of the kind: statement, caption, columns shown, grouping and the counting column.
Report build(const PassageFilters& f, const PassageLabels& labels);

// Checks a filter set as the window does before running; empty when it may run, else why not.
QString validate(const PassageFilters& f);

} // namespace PassageReports

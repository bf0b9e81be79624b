#pragma once

// The controls the windows build their forms from, one of each: the record grid, grid columns shown through
// a value map or a lookup and edited by choosing among its texts, the date and time boxes, and text kept in
// upper case as it is typed.

#include "platform/ui/CellEditors.h"
#include "platform/ui/DatasetModel.h"

#include <QDate>
#include <QString>

class Dataset;
class QAbstractItemModel;
class DateBox;
class QAbstractItemView;
class QLineEdit;
class QTableView;
class TimeBox;
class QWidget;

namespace FormControls {

struct GridOptions {
    bool editable = false;
    // A click on the selected cell also starts editing (the visitor windows).
    bool editOnClick = false;
    // Row height in pixels; 0: the font's height and 6.
    int rowHeight = 0;
    // Each cell on one line, the header's sections not highlighted (the personnel windows).
    bool oneLine = false;
};

// A grid of whole rows, one selected at a time, without row numbers, its last column stretched. Over a
// DatasetModel it keeps the view's current row and the dataset's together.
QTableView* grid(QWidget* parent, const QString& objectName, QAbstractItemModel* model,
                 const GridOptions& options = {});

// The grid sorts its rows by a click on a column's header (a second click reverses, the header shows the
// arrow) and starts in the rows' own order. A grid over a DatasetModel orders the dataset itself; a grid over
// another model is given a TurkishSortProxy (the view's model then is the proxy).
void sortByHeader(QAbstractItemView* view);
// Each time the grid's rows are read, its columns take the width of their longest value (looking at the
// first rows), until widths are remembered for it or the operator sets one by hand.
void fitColumns(QAbstractItemView* view);

// The rows of a lookup dataset as (key, text) pairs in Turkish order of their texts; none while it is closed
// or lacks a field.
ChoiceDelegate::Items lookupItems(Dataset* lookup, const QString& keyField, const QString& displayField);
// The column shows the map's texts and is edited by choosing one of them.
void setChoiceColumn(QTableView* grid, DatasetModel* model, int column, const DatasetModel::ValueMap& map);
// The column shows the lookup's display field and is edited by choosing among the lookup's rows as they are
// when the editor opens.
void setLookupColumn(QTableView* grid, DatasetModel* model, int column, Dataset* lookup,
                     const QString& keyField, const QString& displayField);

// A date box "dd.MM.yyyy" that takes typed dates and has a calendar; empty stands for no date.
DateBox* dateBox(QWidget* parent, const QString& objectName, const QString& accessibleName);
// A time box "HH:mm" that takes typed times.
TimeBox* timeBox(QWidget* parent, const QString& objectName, const QString& accessibleName);

// Upper case by Turkish rules (i -> İ, ı -> I), as names are stored and searched.
QString upperCase(const QString& text);
// Puts what was just typed into the box in upper case, keeping the cursor; returns the text as it stands.
QString keepUpperCase(QLineEdit* edit, const QString& typed);
// The box keeps its text in upper case as it is typed.
void typeUpperCase(QLineEdit* edit);

} // namespace FormControls

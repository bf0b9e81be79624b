#pragma once

// Small pieces the visitor windows share: grids and accessible names.

#include <QString>

class QAbstractItemModel;
class QHBoxLayout;
class QTableView;
class QWidget;

namespace VisitorUi {

// A row-selecting grid over the model; editable only when asked.
QTableView* grid(QWidget* parent, const QString& name, QAbstractItemModel* model, bool editable = false);
// Gives a control its accessible name (its caption where it has one).
void name(QWidget* w, const QString& objectName, const QString& accessible);

} // namespace VisitorUi

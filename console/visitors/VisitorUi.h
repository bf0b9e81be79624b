#pragma once

// Small pieces the visitor windows share: navigator buttons and grids.

#include <QString>

class QAbstractItemModel;
class QHBoxLayout;
class QTableView;
class QToolButton;
class QWidget;

namespace VisitorUi {

// A navigator button with its caption, accessible name and hint; object name "nav" + name.
QToolButton* navButton(QWidget* parent, const QString& name, const QString& caption,
                       const QString& hint = {});
// A row-selecting grid over the model; editable only when asked.
QTableView* grid(QWidget* parent, const QString& name, QAbstractItemModel* model, bool editable = false);
// Gives a control its accessible name (its caption where it has one).
void name(QWidget* w, const QString& objectName, const QString& accessible);

} // namespace VisitorUi

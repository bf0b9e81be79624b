#pragma once

// Small pieces the visitor windows share: their grids' look and accessible names.

#include "platform/ui/FormControls.h"

#include <QString>

class QWidget;

namespace VisitorUi {

// The visitor windows' grids: rows 22 pixels high; an editable one also edits on a click in the selected
// cell.
inline constexpr FormControls::GridOptions ReadOnlyGrid{.rowHeight = 22};
inline constexpr FormControls::GridOptions EditableGrid{
    .editable = true, .editOnClick = true, .rowHeight = 22};
// Gives a control its accessible name (its caption where it has one).
void name(QWidget* w, const QString& objectName, const QString& accessible);

} // namespace VisitorUi

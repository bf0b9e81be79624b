#pragma once

// Small pieces the personnel windows share: their grids' look and times.

#include "platform/ui/FormControls.h"

#include <QString>
#include <QVariant>

namespace PersonnelUi {
// The personnel windows' grids: rows as high as the font and 6, each cell on one line.
inline constexpr FormControls::GridOptions EditableGrid{.editable = true, .oneLine = true};
inline constexpr FormControls::GridOptions ReadOnlyGrid{.editable = false, .oneLine = true};
// "HH:mm" of a time value; empty for null.
QString hourMinute(const QVariant& value);
} // namespace PersonnelUi

/*
 * Formats a time value as "HH:mm", giving an empty string for null or invalid times.
 */
#include "console/personnel/PersonnelUi.h"

#include <QTime>

namespace PersonnelUi {

QString hourMinute(const QVariant& value) {
    const QTime t = value.toTime();
    return value.isNull() || !t.isValid() ? QString() : t.toString(QStringLiteral("HH:mm"));
}

} // namespace PersonnelUi

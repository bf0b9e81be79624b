/*
 * Gives a widget its object name and an accessible name trimmed of surrounding blanks.
 */
#include "console/visitors/VisitorUi.h"

#include <QWidget>

namespace VisitorUi {

void name(QWidget* w, const QString& objectName, const QString& accessible) {
    w->setObjectName(objectName);
    w->setAccessibleName(accessible.trimmed());
}

} // namespace VisitorUi

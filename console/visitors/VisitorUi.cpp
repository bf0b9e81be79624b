#include "console/visitors/VisitorUi.h"

#include <QHeaderView>
#include <QTableView>

namespace VisitorUi {

QTableView* grid(QWidget* parent, const QString& name, QAbstractItemModel* model, bool editable) {
    auto* g = new QTableView(parent);
    g->setObjectName(name);
    g->setAccessibleName(name);
    g->setModel(model);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                      QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                                : QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(22);
    g->horizontalHeader()->setStretchLastSection(true);
    g->setAlternatingRowColors(true);
    return g;
}

void name(QWidget* w, const QString& objectName, const QString& accessible) {
    w->setObjectName(objectName);
    w->setAccessibleName(accessible.trimmed());
}

} // namespace VisitorUi

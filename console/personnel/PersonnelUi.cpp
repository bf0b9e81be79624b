#include "console/personnel/PersonnelUi.h"

#include "platform/db/Dataset.h"
#include "platform/ui/DatasetModel.h"

#include <QHeaderView>
#include <QTableView>
#include <QTime>

namespace PersonnelUi {

QTableView* grid(const QString& objectName, DatasetModel* model, QWidget* parent, bool readOnly) {
    auto* view = new QTableView(parent);
    view->setObjectName(objectName);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                   : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                         QAbstractItemView::AnyKeyPressed);
    view->setAlternatingRowColors(true);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setStretchLastSection(true);
    view->horizontalHeader()->setHighlightSections(false);
    model->bindSelection(view->selectionModel());
    return view;
}

QString hourMinute(const QVariant& value) {
    const QTime t = value.toTime();
    return value.isNull() || !t.isValid() ? QString() : t.toString(QStringLiteral("HH:mm"));
}

QList<QPair<QVariant, QString>> lookupItems(Dataset* lookup, const QString& keyField,
                                            const QString& displayField) {
    QList<QPair<QVariant, QString>> items;
    if (!lookup || !lookup->isActive() || !lookup->hasField(keyField) || !lookup->hasField(displayField))
        return items;
    for (int r = 0; r < lookup->rowCount(); ++r)
        items.append({lookup->value(r, keyField), DatasetModel::defaultText(lookup->value(r, displayField))});
    return items;
}

} // namespace PersonnelUi

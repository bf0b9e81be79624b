#pragma once

// Small pieces the personnel windows share: grids, times and lookup lists.

#include "platform/ui/CellEditors.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class Dataset;
class DatasetModel;
class QTableView;
class QWidget;

namespace PersonnelUi {
// A grid over a model with one selected row following the dataset's current row.
QTableView* grid(const QString& objectName, DatasetModel* model, QWidget* parent, bool readOnly);
// "HH:mm" of a time value; empty for null.
QString hourMinute(const QVariant& value);
// The rows of a lookup dataset as (key, display) pairs.
QList<QPair<QVariant, QString>> lookupItems(Dataset* lookup, const QString& keyField,
                                            const QString& displayField);
} // namespace PersonnelUi

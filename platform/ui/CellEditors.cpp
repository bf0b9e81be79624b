/*
 * Item delegates that give grid cells four editors: a combo of choices, a time box, a date box and
 * a length-capped line edit. For choices, times and dates, setEditorData reads the cell's EditRole
 * value into the editor. setModelData writes back only when the editor holds a usable value that
 * differs from the cell's, so opening and leaving an editor unchanged does not mark the row as
 * changed. Text cells keep the default read and write and only have their length capped.
 */
#include "platform/ui/CellEditors.h"

#include "platform/db/DatasetFilter.h"
#include "platform/ui/DateBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTime>

// items is called again in every createEditor, not once here.
ChoiceDelegate::ChoiceDelegate(ItemsOf items, QObject* parent)
    : QStyledItemDelegate(parent), m_items(std::move(items)) {}

QWidget* ChoiceDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                      const QModelIndex&) const {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("choiceEditor"));
    for (const auto& [value, text] : m_items())
        combo->addItem(text, value);
    return combo;
}

void ChoiceDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* combo = static_cast<QComboBox*>(editor);
    const QVariant v = index.data(Qt::EditRole);
    int found = -1;
    // The loop does not stop at a match, so with duplicate values the last matching entry is
    // selected. A null cell selects nothing.
    for (int i = 0; i < combo->count() && !v.isNull(); ++i)
        if (DatasetFilter::compare(combo->itemData(i), v) == 0) found = i;
    combo->setCurrentIndex(found);
}

void ChoiceDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                  const QModelIndex& index) const {
    auto* combo = static_cast<QComboBox*>(editor);
    // With no entry chosen (index -1), nothing is written. A null cell is written even when
    // compare reports it equal to the choice, so picking any entry fills an empty cell.
    if (combo->currentIndex() < 0) return;
    const QVariant v = combo->currentData();
    if (DatasetFilter::compare(v, index.data(Qt::EditRole)) != 0 || index.data(Qt::EditRole).isNull())
        model->setData(index, v, Qt::EditRole);
}

namespace {
// A cell's time, also when the model gives it as "HH:mm" text.
QTime timeOf(const QVariant& v) {
    QTime t = v.toTime();
    // When toTime fails, the first five characters are parsed as hours and minutes, so text with
    // anything after "08:30" still reads as 08:30.
    if (!t.isValid()) t = QTime::fromString(v.toString().left(5), QStringLiteral("HH:mm"));
    return t;
}
} // namespace

QWidget* TimeDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    auto* edit = new TimeBox(parent);
    edit->setObjectName(QStringLiteral("timeEditor"));
    edit->setFrame(false);
    return edit;
}

void TimeDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QTime t = timeOf(index.data(Qt::EditRole));
    // A cell with no readable time opens at 00:00.
    static_cast<TimeBox*>(editor)->setTime(t.isValid() ? t : QTime(0, 0));
}

void TimeDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* box = static_cast<TimeBox*>(editor);
    if (!box->acceptText()) return;
    const QTime t = box->time();
    const QTime shown = timeOf(index.data(Qt::EditRole));
    // Only hours and minutes are compared. A stored 08:30:15 left at 08:30 writes nothing and
    // keeps its seconds; a change to 08:45 writes 08:45:00.
    if (!t.isValid() || (shown.isValid() && shown.hour() == t.hour() && shown.minute() == t.minute())) return;
    model->setData(index, QTime(t.hour(), t.minute()), Qt::EditRole);
}

QWidget* DateDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    auto* edit = new DateBox(parent);
    edit->setObjectName(QStringLiteral("dateEditor"));
    edit->setFrame(false);
    return edit;
}

void DateDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QDate d = index.data(Qt::EditRole).toDate();
    // An empty cell opens at today. Since today differs from the cell's invalid date, committing
    // it unchanged stores today.
    static_cast<DateBox*>(editor)->setDate(d.isValid() ? d : QDate::currentDate());
}

void DateDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* box = static_cast<DateBox*>(editor);
    // A refused text was said by the box; an emptied cell keeps its date.
    if (!box->acceptText()) return;
    const QDate d = box->date();
    if (d.isValid() && d != index.data(Qt::EditRole).toDate()) model->setData(index, d, Qt::EditRole);
}

QWidget* TextDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
    // Only a QLineEdit editor gets the cap; any other default editor is returned as it is.
    if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setMaxLength(m_maxLength);
    return w;
}

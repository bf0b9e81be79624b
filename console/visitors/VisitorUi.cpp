#include "console/visitors/VisitorUi.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>

namespace VisitorUi {

QToolButton* navButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("nav") + name);
    b->setText(caption);
    b->setAccessibleName(caption);
    if (!hint.isEmpty()) b->setToolTip(hint);
    return b;
}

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

ChoiceDelegate::ChoiceDelegate(ItemsOf items, QObject* parent)
    : QStyledItemDelegate(parent), m_items(std::move(items)) {}

QWidget* ChoiceDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                      const QModelIndex&) const {
    auto* c = new QComboBox(parent);
    c->setObjectName(QStringLiteral("cellchoice"));
    for (const auto& [value, text] : m_items())
        c->addItem(text, value);
    return c;
}

void ChoiceDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* c = static_cast<QComboBox*>(editor);
    const QVariant v = index.data(Qt::EditRole);
    for (int i = 0; i < c->count(); ++i)
        if (c->itemData(i).toString() == v.toString()) {
            c->setCurrentIndex(i);
            return;
        }
    c->setCurrentIndex(-1);
}

void ChoiceDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                  const QModelIndex& index) const {
    auto* c = static_cast<QComboBox*>(editor);
    if (c->currentIndex() >= 0) model->setData(index, c->currentData(), Qt::EditRole);
}

QWidget* DateTimeDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex&) const {
    if (m_kind == Date) {
        auto* e = new QDateEdit(parent);
        e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        e->setCalendarPopup(true);
        return e;
    }
    auto* e = new QTimeEdit(parent);
    e->setDisplayFormat(QStringLiteral("HH:mm"));
    return e;
}

void DateTimeDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QVariant v = index.data(Qt::EditRole);
    if (m_kind == Date) {
        const QDate d = v.toDate();
        static_cast<QDateEdit*>(editor)->setDate(d.isValid() ? d : QDate::currentDate());
    } else {
        QTime t = v.toTime();
        if (!t.isValid()) t = QTime::fromString(v.toString().left(5), QStringLiteral("HH:mm"));
        static_cast<QTimeEdit*>(editor)->setTime(t.isValid() ? t : QTime(0, 0));
    }
}

void DateTimeDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const {
    if (m_kind == Date)
        model->setData(index, static_cast<QDateEdit*>(editor)->date(), Qt::EditRole);
    else
        model->setData(index, static_cast<QTimeEdit*>(editor)->time(), Qt::EditRole);
}

} // namespace VisitorUi

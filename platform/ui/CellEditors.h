#pragma once

// Grid cell editors shared by the windows: a choice among fixed values or a lookup's rows, a time of
// day in hours and minutes, a date, and text of a limited length. Each writes the stored value, and
// only when the operator changed it.

#include <QList>
#include <QPair>
#include <QStyledItemDelegate>
#include <QVariant>
#include <functional>

// One of fixed values (a value map such as 1 "Giriş", 2 "Çıkış") or of a lookup's rows, read each time
// the editor opens so a lookup changed meanwhile is offered as it is now.
class ChoiceDelegate : public QStyledItemDelegate {
public:
    using Items = QList<QPair<QVariant, QString>>;
    using ItemsOf = std::function<Items()>;
    ChoiceDelegate(ItemsOf items, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    ItemsOf m_items;
};

// A time of day typed as "HH:mm" (a TimeBox); the seconds of a stored time are kept when only the minutes are
// shown.
class TimeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

// A date typed as "dd.MM.yyyy" or chosen in the calendar (a DateBox); an empty cell starts at today. A text
// that is no date is refused with a message and the cell keeps its date.
class DateDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

// Text of at most maxLength characters.
class TextDelegate : public QStyledItemDelegate {
public:
    TextDelegate(int maxLength, QObject* parent) : QStyledItemDelegate(parent), m_maxLength(maxLength) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

private:
    int m_maxLength;
};

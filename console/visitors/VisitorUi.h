#pragma once

// Small pieces the visitor windows share: navigator buttons, read-only grids, editors for coded cells.

#include <QList>
#include <QPair>
#include <QStyledItemDelegate>
#include <QVariant>

class QAbstractItemModel;
class QHBoxLayout;
class QTableView;
class QToolButton;
class QWidget;

namespace VisitorUi {

// A navigator button with its caption, accessible name and hint; object name "nav" + name.
QToolButton* navButton(QWidget* parent, const QString& name, const QString& caption,
                       const QString& hint = {});
// A row-selecting grid over the model; editable only when asked.
QTableView* grid(QWidget* parent, const QString& name, QAbstractItemModel* model, bool editable = false);
// Gives a control its accessible name (its caption where it has one).
void name(QWidget* w, const QString& objectName, const QString& accessible);

// A cell edited by choosing one of fixed values (1 "Giriş", 2 "Çıkış") or of a lookup's rows.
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

// A cell edited as a date ("dd.MM.yyyy") or a time of day in hours and minutes.
class DateTimeDelegate : public QStyledItemDelegate {
public:
    enum Kind { Date, Time };
    DateTimeDelegate(Kind kind, QObject* parent) : QStyledItemDelegate(parent), m_kind(kind) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    Kind m_kind;
};

} // namespace VisitorUi

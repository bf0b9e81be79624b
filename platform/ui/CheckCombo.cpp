/*
 * A combo box whose drop-down rows carry check boxes, so several can be ticked at once. Rows live
 * in its own QStandardItemModel, with the long text as display and a short text and a value in two
 * user roles. Any check change passes through the model's itemChanged, which rebuilds the tooltip
 * from the long texts, repaints and emits checkedChanged. The closed box paints text(): the ticked
 * short texts, or the empty text when none is ticked. Clicks on the list go through the event
 * filter, so a press and release on the same row toggle it and the list stays open.
 */
#include "platform/ui/CheckCombo.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStylePainter>

namespace {
// Both roles lie above Qt::UserRole, apart from the display and check-state roles the items also
// use.
constexpr int ShortRole = Qt::UserRole + 1;
constexpr int ValueRole = Qt::UserRole + 2;
} // namespace

CheckCombo::CheckCombo(const QString& emptyText, QWidget* parent)
    : QComboBox(parent), m_model(new QStandardItemModel(this)), m_emptyText(emptyText) {
    setModel(m_model);
    setMinimumContentsLength(12);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // itemChanged fires for any data change of an item, not only its check state. Clearing the
    // model does not raise it, which is why clearItems does this work itself.
    connect(m_model, &QStandardItemModel::itemChanged, this, [this] {
        QStringList names;
        for (int r = 0; r < m_model->rowCount(); ++r)
            if (isChecked(r)) names << m_model->item(r)->text();
        setToolTip(names.isEmpty() ? m_emptyText : names.join(QStringLiteral(", ")));
        update();
        emit checkedChanged();
    });
    // The list's own handling would tick on one event of a click and untick on another, and close the list:
    // the clicks are taken here, before the list and the drop-down see them.
    view()->viewport()->installEventFilter(this);
    setToolTip(m_emptyText);
}

bool CheckCombo::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view()->viewport()) return QComboBox::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A press or double click only records the row and is consumed, so a double click does not
        // toggle twice. A press outside the rows records -1.
        m_pressedRow = view()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).row();
        return true;
    case QEvent::MouseButtonRelease: {
        const QModelIndex at = view()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // Releasing on another row, or outside the rows, toggles nothing. Consuming the release
        // keeps the drop-down open.
        const bool same = at.isValid() && at.row() == m_pressedRow;
        m_pressedRow = -1;
        if (same) {
            // Moves the list's highlight to the clicked row as well.
            view()->setCurrentIndex(at);
            setChecked(at.row(), !isChecked(at.row()));
        }
        return true;
    }
    default:
        return QComboBox::eventFilter(watched, event);
    }
}

void CheckCombo::addCheckItem(const QString& longText, const QString& shortText, const QVariant& value) {
    auto* item = new QStandardItem(longText);
    // Enabled and checkable but not selectable.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setData(Qt::Unchecked, Qt::CheckStateRole);
    item->setData(shortText, ShortRole);
    // Without a valid value the short text is the value: addCheckItem("Monday", "Mon") gives
    // "Mon".
    item->setData(value.isValid() ? value : QVariant(shortText), ValueRole);
    // Not behind a signal blocker: the list learns of its rows from the model's signals (a blocked append
    // left it zero rows high).
    m_model->appendRow(item);
}

void CheckCombo::clearItems() {
    // Read before clearing, so checkedChanged is emitted only if something was ticked.
    const bool had = !checkedValues().isEmpty();
    m_model->clear();
    setToolTip(m_emptyText);
    update();
    if (had) emit checkedChanged();
}

int CheckCombo::itemCount() const {
    return m_model->rowCount();
}

void CheckCombo::setChecked(int item, bool on) {
    if (QStandardItem* i = m_model->item(item)) i->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

bool CheckCombo::isChecked(int item) const {
    const QStandardItem* i = m_model->item(item);
    return i && i->checkState() == Qt::Checked;
}

QString CheckCombo::text() const {
    QStringList parts;
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (isChecked(r)) parts << m_model->item(r)->data(ShortRole).toString();
    // Short texts are joined with a bare comma ("Mon,Wed"); the tooltip joins long texts with ",
    // ".
    return parts.isEmpty() ? m_emptyText : parts.join(QLatin1Char(','));
}

QVariantList CheckCombo::checkedValues() const {
    QVariantList out;
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (isChecked(r)) out << m_model->item(r)->data(ValueRole);
    return out;
}

void CheckCombo::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText = text();
    // The standard frame and arrow are drawn, then the label with currentText swapped for text(),
    // so the box shows the ticks instead of the current row's long text.
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

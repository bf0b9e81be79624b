/*
 * A combo box whose drop-down is a check list. Each item carries a long text for the list, a short
 * text for the closed box, and a value. A press toggles the item and sets m_keepOpen, so the next
 * hidePopup call is swallowed. Any check change refreshes the tooltip, repaints and emits
 * checkedChanged.
 */
#include "console/reports/CheckCombo.h"

#include <QAbstractItemView>
#include <QStandardItemModel>
#include <QStylePainter>

namespace {
// The roles sit past Qt::UserRole, so they cannot collide with the display and check-state roles
// the items also use.
constexpr int ShortRole = Qt::UserRole + 1;
constexpr int ValueRole = Qt::UserRole + 2;
} // namespace

CheckCombo::CheckCombo(const QString& emptyText, QWidget* parent)
    : QComboBox(parent), m_model(new QStandardItemModel(this)), m_emptyText(emptyText) {
    setModel(m_model);
    setMinimumContentsLength(12);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // itemChanged fires for any item data change, including setChecked from code, so
    // checkedChanged is emitted for changes made in code too.
    connect(m_model, &QStandardItemModel::itemChanged, this, [this] {
        setToolTip(text());
        update();
        emit checkedChanged();
    });
    // A click toggles the item and keeps the list open, as a check list does.
    connect(view(), &QAbstractItemView::pressed, this, [this](const QModelIndex& index) {
        QStandardItem* item = m_model->itemFromIndex(index);
        if (!item) return;
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        // The combo closes its popup after this press. The flag makes hidePopup skip exactly that
        // one close.
        m_keepOpen = true;
    });
}

void CheckCombo::addCheckItem(const QString& longText, const QString& shortText, const QVariant& value) {
    auto* item = new QStandardItem(longText);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setData(Qt::Unchecked, Qt::CheckStateRole);
    item->setData(shortText, ShortRole);
    // Without a valid value, the short text doubles as the value.
    item->setData(value.isValid() ? value : QVariant(shortText), ValueRole);
    // Blocking the model while appending keeps the new unchecked row from emitting checkedChanged.
    const QSignalBlocker block(m_model);
    m_model->appendRow(item);
}

void CheckCombo::clearItems() {
    // This is computed before clearing, so checkedChanged fires only when checked items were
    // removed.
    const bool had = !checkedValues().isEmpty();
    {
        const QSignalBlocker block(m_model);
        m_model->clear();
    }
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
    // Example: items with short texts "1" and "3", both checked, give "1,3".
    return parts.isEmpty() ? m_emptyText : parts.join(QLatin1Char(','));
}

QVariantList CheckCombo::checkedValues() const {
    QVariantList out;
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (isChecked(r)) out << m_model->item(r)->data(ValueRole);
    return out;
}

void CheckCombo::showPopup() {
    QComboBox::showPopup();
}

void CheckCombo::hidePopup() {
    if (m_keepOpen) {
        m_keepOpen = false;
        return;
    }
    QComboBox::hidePopup();
}

void CheckCombo::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // The checked summary replaces the current item's text, which QComboBox would otherwise draw.
    opt.currentText = text();
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

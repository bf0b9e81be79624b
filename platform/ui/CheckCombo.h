#pragma once

#include <QComboBox>
#include <QVariant>

class QStandardItemModel;

// A drop-down of check-marked items, the one every window's multiple choice uses. Each item has a long text
// shown in the list and a short text; the box shows the short texts of the checked items joined by ",", or
// the empty text ("Farketmez", "Tümü") when nothing is checked, and its tool tip the long texts. A click on
// an item toggles it once and leaves the list open; Space toggles the current item. checkedChanged fires
// whenever the checked set changes.
class CheckCombo : public QComboBox {
    Q_OBJECT
public:
    explicit CheckCombo(const QString& emptyText, QWidget* parent = nullptr);

    void addCheckItem(const QString& longText, const QString& shortText, const QVariant& value = {});
    void clearItems();
    int itemCount() const;
    void setChecked(int item, bool on);
    bool isChecked(int item) const;
    // The box's text: short texts of the checked items joined by ",", or the empty text.
    QString text() const;
    QString emptyText() const { return m_emptyText; }
    // Values of the checked items, in item order.
    QVariantList checkedValues() const;

    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void checkedChanged();

private:
    QStandardItemModel* m_model;
    QString m_emptyText;
    // The row a mouse press in the list fell on: only a release on the same row toggles it, not the release
    // of the click that opened the list.
    int m_pressedRow = -1;
};

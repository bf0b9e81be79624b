#pragma once

// Tpersonelsecimform, the modal personnel picker of the reports: narrows the personnel dataset by card
// range, companies, departments, sections or a name search, optionally by hand-selected rows, and hands
// back the chosen people as a value list of ids, ("3","7","12").

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class CheckCombo;
class Dataset;
class DatasetModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// The picker's row filter, without widgets: either the card range and code choices (DoFilter) or the
// search, whichever changed last.
struct PersonelSecimFilter {
    enum class Mode { Off, Codes, Search, Cards };
    Mode mode = Mode::Off;
    QString fromCard, toCard;                      // compared as text, without regard to case
    QStringList departmanlar, sirketler, bolumler; // ids as text; empty: no restriction
    QString search;                                // kartno, adi or soyadi starting with it
    QStringList cards;                             // Cards: exactly these card numbers

    // A filter from the boxes' texts ("Farketmez" or "1,3").
    static PersonelSecimFilter codes(const QString& fromCard, const QString& toCard, const QString& departman,
                                     const QString& sirket, const QString& bolum, const QString& emptyText);
    // The pieces of a box's text: every "," a line break, the lines in order.
    static QStringList pieces(const QString& boxText);
    bool accepts(const QVariant& kartno, const QVariant& adi, const QVariant& soyadi, const QVariant& sirket,
                 const QVariant& departman, const QVariant& bolum) const;
};

// What the picker reads: the personnel dataset (already restricted to what the user may see) and the
// three code tables, with the configured labels.
struct PersonelSecimContext {
    Dataset* personel = nullptr;
    Dataset* sirket = nullptr;
    Dataset* departman = nullptr;
    Dataset* bolum = nullptr;
    QString sirketLabel = QStringLiteral("Şirket");
    QString departmanLabel = QStringLiteral("Departman");
    QString bolumLabel = QStringLiteral("Bölüm");
};

class PersonelSecimForm : public QDialog {
    Q_OBJECT
public:
    explicit PersonelSecimForm(const PersonelSecimContext& context, QWidget* parent = nullptr);
    ~PersonelSecimForm() override;

    // Set by "Tamam": ("3","7","12"), ("") for nobody.
    QString SelectedList;
    QList<qint64> selectedIds() const { return m_selectedIds; }

    void DoFilter();
    void search(const QString& text);
    void BuildList();
    // A double-click on the focused person: narrows to that card, or undoes it.
    void narrowToFocused();

    QComboBox* kartindan() const { return m_from; }
    QComboBox* kartina() const { return m_to; }
    CheckCombo* sirketbox() const { return m_sirket; }
    CheckCombo* departmanbox() const { return m_departman; }
    CheckCombo* bolumbox() const { return m_bolum; }
    QLineEdit* arama() const { return m_search; }
    QTableView* grid() const { return m_grid; }
    // Rows the grid shows now, in display order.
    int visibleCount() const;
    QVariant visibleValue(int row, const QString& field) const;
    const PersonelSecimFilter& currentFilter() const { return m_filter; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void fillCodes();
    void applyFilter(const PersonelSecimFilter& filter);
    int sourceRow(int visibleRow) const;

    PersonelSecimContext m_context;
    QPointer<Dataset> m_personel;
    DatasetModel* m_model = nullptr;
    class Proxy;
    Proxy* m_proxy = nullptr;
    PersonelSecimFilter m_filter;
    QList<qint64> m_selectedIds;

    QComboBox* m_from = nullptr;
    QComboBox* m_to = nullptr;
    CheckCombo* m_sirket = nullptr;
    CheckCombo* m_departman = nullptr;
    CheckCombo* m_bolum = nullptr;
    QLabel* m_sirketLabel = nullptr;
    QLabel* m_departmanLabel = nullptr;
    QLabel* m_bolumLabel = nullptr;
    QLineEdit* m_search = nullptr;
    QTableView* m_grid = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_filling = false;
};

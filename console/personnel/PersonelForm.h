#pragma once

#include "console/access/Rights.h"
#include "platform/db/Dataset.h"

#include <QDialog>
#include <QPointer>

class DatasetFilter;
class DatasetModel;
class DbNavigator;
class QComboBox;
class DateBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolButton;
class TDatalar;

// TPersonelForm ("Personel İşlemleri"): the personnel records with their passages ("Geçiş Saatleri") and
// special permissions ("Özel Geçiş İzinleri"). Created once and reused: its datasets belong to the data
// module, so the focused person, the search text and its filter survive closing and reopening.
class TPersonelForm : public QDialog {
    Q_OBJECT
public:
    enum Page { BilgiPage, GecisPage, OzelIzinPage };

    explicit TPersonelForm(TDatalar& data, QWidget* parent = nullptr);
    ~TPersonelForm() override;

    // FormShow with the operator's rights: labels, first page, the pages' edit rights.
    void prepare(const LoginRecord& login);

    // The search: rows whose card number, first or last name starts with the text (letter case ignored).
    static DatasetFilter searchFilter(const QString& text);
    // The JPEG bytes of a picture file, or an error text for a file that is not a readable JPEG.
    static QByteArray readJpeg(const QString& path, QString* error);

    // "Silinen Personeller": shows the archive modally and frees it.
    void showSilinenPersoneller();
    // Loads the photo from a file chosen in the open dialog; refuses anything but a readable JPEG.
    void loadPicture();
    void clearPicture();

    QTableView* grid() const { return m_grid; }
    DbNavigator* navigator() const { return m_nav; }
    QLineEdit* searchEdit() const { return m_search; }
    QTabWidget* pages() const { return m_pages; }
    QLineEdit* edit(const QString& field) const;
    QComboBox* combo(const QString& field) const;
    DateBox* dateEdit(const QString& field) const;
    QLabel* label(const QString& field) const;
    QLabel* pictureBox() const { return m_picture; }
    QToolButton* codeButton(const QString& command) const;
    QPushButton* silinenButton() const { return m_silinen; }
    QPushButton* pdksButton() const { return m_pdksButton; }
    QTableView* gecisGrid() const { return m_gecisGrid; }
    DbNavigator* gecisNavigator() const { return m_gecisNav; }
    QTableView* ozelIzinGrid() const { return m_ozelGrid; }
    DbNavigator* ozelIzinNavigator() const { return m_ozelNav; }

signals:
    // A code button or "PDKS Eşitle" was pressed: the main window's command of that name ("sirkettanim",
    // "personel_esitle", ...) runs, with its right.
    void codeCommand(const QString& command);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildUi();
    QWidget* buildInfoPage();
    QWidget* buildGecisPage();
    QWidget* buildOzelIzinPage();
    void searchChanged(const QString& text);
    bool beforeNavigator(int button);
    void showPicture();
    void checkSpecialPermission();
    void refreshPassages();

    TDatalar& m_data;
    DatasetModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    DbNavigator* m_nav = nullptr;
    QLineEdit* m_search = nullptr;
    QTabWidget* m_pages = nullptr;
    QGroupBox* m_infoBox = nullptr;
    QLabel* m_picture = nullptr;
    QPushButton* m_silinen = nullptr;
    QPushButton* m_pdksButton = nullptr;
    QTableView* m_gecisGrid = nullptr;
    DatasetModel* m_gecisModel = nullptr;
    DbNavigator* m_gecisNav = nullptr;
    QTableView* m_ozelGrid = nullptr;
    DatasetModel* m_ozelModel = nullptr;
    DbNavigator* m_ozelNav = nullptr;
    QHash<QString, QWidget*> m_editors;
    QHash<QString, QLabel*> m_labels;
    QHash<QString, QToolButton*> m_codeButtons;
    int m_ozelHandler = 0;
    bool m_pictureShown = false;
    QPointer<Dataset> m_ozelDataset;
    QVariant m_newestMovement; // id of the newest row of the live list
};

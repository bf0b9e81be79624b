#pragma once

#include "platform/ui/GridExport.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class AnaForm;
class Connection;
class Dataset;
class DbNavigator;
class DatasetModel;
class Query;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QToolButton;
class SqlMonitor;

// TSQLform ("SQL İşlemleri"): direct work on the database for full-rights operators. Runs typed or loaded
// statements, shows query rows under chosen captions, reports row counts or the server's error text,
// browses and edits a table by key, exports grids and keeps statement files in the Documents folder.
// Every statement the window runs is written to Log.ini with the operator's login name, and each typed
// statement also to the change history (islem_gecmisi) when the connection keeps one.
class SqlForm : public QDialog {
    Q_OBJECT
public:
    SqlForm(Connection& db, QString programFolder, QString userName, QWidget* parent = nullptr);
    ~SqlForm() override;

    // The main window's command: the one window of the run (its content survives between openings).
    static void showFor(AnaForm& ana);

    // FormShow: the table list, the pages reset.
    void FormShow();
    // "Çalıştır".
    void RUN();
    // Double-click on a table name: the browser for that table.
    void cxGridDBTableView1DblClick();
    void openTable(const QString& table);
    void KapaButonClick();
    // Export of the result grid (source 0) or the browser's rows (source 1); kind as GridExport::Kind.
    void Dosyayaaktar(QTableView* grid, int rowCount, int kind);
    void acbuttonClick();
    void kaydetbuttonClick();
    void yenibuttonClick();

    QPlainTextEdit* SQLText() const { return m_sqlText; }
    QPlainTextEdit* Alanisimleri() const { return m_alanlar; }
    QPlainTextEdit* HataText() const { return m_hataText; }
    QTableView* SonucGrid() const { return m_sonucGrid; }
    QTableView* tablolarGrid() const { return m_tablolarGrid; }
    QTableView* alanGrid() const { return m_alanGrid; }
    QTableView* veriGrid() const { return m_veriGrid; }
    QTabWidget* pages() const { return m_pages; }
    QWidget* TabloPanel() const { return m_tabloPanel; }
    Dataset* IslemVeriTablo() const;
    QString documentsFolder() const;
    // The first word of a statement as the window reads it.
    static QString firstWord(const QString& statement);
    // Captions for the result columns: the list typed in Alanisimleri, then the columns' own names.
    static QStringList captionsFor(const QString& alanisimleri, const QStringList& columns);

    static constexpr int BrowseLimit = 10000;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildUi();
    // Runs the statement and shows the outcome; returns the server's error text (empty on success).
    QString runStatement(const QString& statement);
    QWidget* exportButtons(const char* prefix, std::function<void(int kind)> run);
    void audit(const QString& sql, const QString& error);
    void auditRow(Dataset& ds, const QString& what);
    void rebuildColumns(DatasetModel* model, Dataset* ds, const QStringList& captions);

    Connection& m_db;
    QString m_programFolder;
    QString m_userName;
    std::unique_ptr<SqlMonitor> m_monitor; // SQLSonuc
    QString m_lastError;
    int m_auditing = 0;

    std::unique_ptr<Query> m_tablolar;
    std::unique_ptr<Query> m_islem;
    std::unique_ptr<Query> m_alanTablo;
    std::unique_ptr<Dataset> m_veriTablo;
    QString m_browsedTable;

    QTableView* m_tablolarGrid = nullptr;
    DatasetModel* m_tablolarModel = nullptr;
    QStackedWidget* m_stack = nullptr;
    QTabWidget* m_pages = nullptr;
    QPlainTextEdit* m_sqlText = nullptr;
    QPlainTextEdit* m_alanlar = nullptr;
    QTableView* m_sonucGrid = nullptr;
    DatasetModel* m_sonucModel = nullptr;
    QLabel* m_sonucSayi = nullptr;
    QPlainTextEdit* m_hataText = nullptr;
    QWidget* m_tabloPanel = nullptr;
    QTabWidget* m_tabloPages = nullptr;
    QTableView* m_alanGrid = nullptr;
    DatasetModel* m_alanModel = nullptr;
    QTableView* m_veriGrid = nullptr;
    DatasetModel* m_veriModel = nullptr;
    DbNavigator* m_veriNav = nullptr;
};

#pragma once

#include "console/pdks/OfflineImport.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class Dataset;
class DatasetModel;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

// TBilgileriAlForm ("Cihazdan Veri Transferi"): imports the offline record file of the stand-alone terminals
// and shows the staged rows that could not be imported, with their reason. Created for each opening.
class BilgileriAlForm : public QDialog {
    Q_OBJECT
public:
    // accessIniPath is read afresh for each run; the passage list is refreshed after a run.
    BilgileriAlForm(Connection& db, QString accessIniPath, Dataset* girisCikisTable,
                    QWidget* parent = nullptr);
    ~BilgileriAlForm() override;

    // "Bilgileri Aktar".
    void Button1Click();
    // "Tüm Hatalı Kayıtları Sil".
    void cxButton1Click();
    Dataset& staging() { return *m_staging; }
    QTableView* grid() const { return m_grid; }
    const OfflineImport::Result& lastResult() const { return m_last; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void showCounts(int read, int remaining);

    Connection& m_db;
    QString m_iniPath;
    QPointer<Dataset> m_passages;
    std::unique_ptr<Dataset> m_staging;
    DatasetModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_okunan = nullptr;
    QLabel* m_hatali = nullptr;
    OfflineImport::Result m_last;
};

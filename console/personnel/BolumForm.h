#pragma once

#include "platform/db/Dataset.h"

#include <QDialog>
#include <QPointer>

class DatasetModel;
class DbNavigator;
class QTableView;

// TBolumForm ("Bölümler"): the one editor of the three code tables (companies, departments, sections).
// The opening command sets its caption and the dataset its grid and navigator edit.
class TBolumForm : public QDialog {
    Q_OBJECT
public:
    explicit TBolumForm(QWidget* parent = nullptr);
    ~TBolumForm() override;

    // Binds the grid and the navigator to a code table's dataset.
    void setSource(Dataset* dataset);
    Dataset* source() const { return m_source; }
    QTableView* grid() const { return m_grid; }
    DbNavigator* navigator() const { return m_nav; }

private:
    void checkRow(Dataset& ds);

    QPointer<Dataset> m_source;
    int m_handler = 0;
    DatasetModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    DbNavigator* m_nav = nullptr;
};

#pragma once

#include "console/reportengine/Report.h"

#include <QAbstractItemModel>
#include <QVector>

// A report as a grouped grid: group rows ("Adı Soyadı: AHMET YILMAZ   Toplam: 3") with their rows under
// them, then one footer row with "Toplam:" and the total in the counting column. The columns are the
// report's shown columns.
class ReportModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ReportModel(QObject* parent = nullptr);

    // The model keeps its own copy of the report.
    void setReport(const Report& report);
    const Report& report() const { return m_report; }
    void clear();

    bool isGroupRow(const QModelIndex& index) const;
    bool isFooterRow(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    enum class Kind { Group, Row, Footer };
    struct Node {
        Kind kind = Kind::Row;
        int parent = -1; // node index, -1 at the top
        int rowInParent = 0;
        int reportRow = -1; // Row
        const Report::Group* group = nullptr;
        QVector<int> children;
    };
    void addGroups(const QList<Report::Group>& groups, int parent);
    void addRows(int first, int count, int parent);
    int addNode(Node node);

    Report m_report;
    QList<int> m_shown;
    QVector<Node> m_nodes;
    QVector<int> m_top;
};

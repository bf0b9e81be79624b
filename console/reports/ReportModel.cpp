/*
 * Presents a Report as a tree model for a QTreeView. setReport flattens the report's nested groups
 * into one vector of nodes, and then appends a footer. Each node knows its parent node and its
 * position among its siblings, and the top-level node ids are kept apart in m_top. An index's
 * internal id is its node's position in that vector. Model column i shows report column
 * m_shown[i]. Group nodes point into the model's own copy of the report, so they stay valid only
 * until the next setReport.
 */
#include "console/reports/ReportModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>

ReportModel::ReportModel(QObject* parent) : QAbstractItemModel(parent) {}

void ReportModel::clear() {
    setReport(Report());
}

void ReportModel::setReport(const Report& report) {
    beginResetModel();
    m_report = report;
    m_shown = m_report.shownColumns();
    m_nodes.clear();
    m_top.clear();
    // Reserves room for every data row plus some group and footer nodes, so appends seldom
    // reallocate; ids stay vector positions either way.
    m_nodes.reserve(m_report.rowCount() + 64);
    // Without groups, every report row sits at the top level.
    if (!m_report.groups().isEmpty())
        addGroups(m_report.groups(), -1);
    else
        addRows(0, m_report.rowCount(), -1);
    // A report with no shown columns or no columns gets no footer row.
    if (!m_shown.isEmpty() && !m_report.columns().isEmpty()) {
        Node footer;
        footer.kind = Kind::Footer;
        addNode(footer);
    }
    endResetModel();
}

// Registers the node with its parent's children, or with m_top when the parent is -1. Its
// rowInParent is the number of siblings before it, so the first child gets 0. The parent must
// already be in m_nodes.
int ReportModel::addNode(Node node) {
    const int id = int(m_nodes.size());
    QVector<int>& siblings = node.parent < 0 ? m_top : m_nodes[node.parent].children;
    node.rowInParent = int(siblings.size());
    siblings << id;
    m_nodes << node;
    return id;
}

void ReportModel::addGroups(const QList<Report::Group>& groups, int parent) {
    for (const Report::Group& g : groups) {
        Node n;
        n.kind = Kind::Group;
        n.parent = parent;
        n.group = &g;
        const int id = addNode(n);
        // A leaf group holds the report rows from first to first+count-1, so first 10 with count 3
        // adds rows 10, 11 and 12. A group with subgroups recurses and holds no rows of its own.
        if (g.children.isEmpty())
            addRows(g.first, g.count, id);
        else
            addGroups(g.children, id);
    }
}

void ReportModel::addRows(int first, int count, int parent) {
    for (int r = first; r < first + count; ++r) {
        Node n;
        n.kind = Kind::Row;
        n.parent = parent;
        n.reportRow = r;
        addNode(n);
    }
}

QModelIndex ReportModel::index(int row, int column, const QModelIndex& parent) const {
    if (column < 0 || column >= columnCount()) return {};
    // An invalid parent means the top level; otherwise the parent's internal id is its node index.
    const QVector<int>& list = parent.isValid() ? m_nodes[int(parent.internalId())].children : m_top;
    if (row < 0 || row >= list.size()) return {};
    return createIndex(row, column, quintptr(list[row]));
}

QModelIndex ReportModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    const int p = m_nodes[int(child.internalId())].parent;
    if (p < 0) return {};
    // Parent indexes are always made in column 0, which matches rowCount giving children only to
    // column-0 parents.
    return createIndex(m_nodes[p].rowInParent, 0, quintptr(p));
}

int ReportModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return int(m_top.size());
    if (parent.column() != 0) return 0;
    return int(m_nodes[int(parent.internalId())].children.size());
}

int ReportModel::columnCount(const QModelIndex&) const {
    return int(m_shown.size());
}

bool ReportModel::isGroupRow(const QModelIndex& index) const {
    return index.isValid() && m_nodes[int(index.internalId())].kind == Kind::Group;
}

bool ReportModel::isFooterRow(const QModelIndex& index) const {
    return index.isValid() && m_nodes[int(index.internalId())].kind == Kind::Footer;
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const Node& n = m_nodes[int(index.internalId())];
    // Maps the view column to the report column; the result is -1 past the shown columns.
    const int column = m_shown.value(index.column(), -1);
    // Group and footer rows are bold in every column.
    if (role == Qt::FontRole && n.kind != Kind::Row) {
        QFont f;
        f.setBold(true);
        return f;
    }
    if (role == Qt::BackgroundRole && n.kind == Kind::Group) return QBrush(QColor(0xee, 0xf2, 0xf7));
    // The style's row height leaves no room above capital letters: the marks of Ö, Ü, İ would be cut off.
    if (role == Qt::SizeHintRole) {
        QFont f = QGuiApplication::font();
        f.setBold(n.kind != Kind::Row);
        const QFontMetrics fm(f);
        // The width is the display text plus 12 pixels and the height is the font's plus 6, so a
        // font 13 pixels high gives rows 19 pixels high.
        return QSize(fm.horizontalAdvance(data(index, Qt::DisplayRole).toString()) + 12, fm.height() + 6);
    }
    // Rows sort by their values: dates and numbers in their own order, not as their texts.
    if (role == Qt::EditRole) return n.kind == Kind::Row ? m_report.value(n.reportRow, column) : QVariant();
    // Tooltips repeat the cell's display text.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    switch (n.kind) {
    case Kind::Group:
        // Only the first column carries the group's line: the caption of the grouping column, a
        // colon, the value, three spaces and the total text.
        if (index.column() != 0) return {};
        return m_report.columns()[n.group->column].caption + QStringLiteral(": ") + n.group->text +
               QStringLiteral("   ") + Report::totalText(n.group->total);
    case Kind::Row:
        return m_report.text(n.reportRow, column);
    case Kind::Footer: {
        // at is the view column of the total column, or -1 when it is not shown; in that case
        // neither test below matches and the footer stays empty. "Toplam:" goes in the column to
        // the left of the total. When the total is in the first column there is no cell to its
        // left, so the cell shows totalText instead of the bare number.
        const int at = int(m_shown.indexOf(m_report.totalColumn()));
        if (index.column() == at)
            return at == 0 ? Report::totalText(m_report.total()) : QString::number(m_report.total());
        if (index.column() == at - 1) return QStringLiteral("Toplam:");
        return {};
    }
    }
    return {};
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display captions are given; sections past the shown columns get none.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    const int c = m_shown.value(section, -1);
    return c < 0 ? QVariant() : QVariant(m_report.columns()[c].caption);
}

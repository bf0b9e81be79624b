#pragma once

#include <QList>
#include <QString>

// The choices of one multi-select list of the users window (companies, departments, sections or groups):
// each entry shows a name and carries its id in double quotes as its short text. The list's text is the
// short texts of the checked entries joined by ","; with nothing checked it reads "Tümü".
class ScopeChoices {
public:
    struct Entry {
        QString name;
        qint64 id = 0;
        bool checked = false;
        QString shortText() const { return QStringLiteral("\"%1\"").arg(id); }
    };

    void clear() { m_entries.clear(); }
    void addEntry(const QString& name, qint64 id) { m_entries.append({name, id, false}); }
    const QList<Entry>& entries() const { return m_entries; }
    int size() const { return int(m_entries.size()); }

    void setChecked(int index, bool on) { m_entries[index].checked = on; }
    bool isChecked(int index) const { return m_entries[index].checked; }
    void uncheckAll();

    QString text() const;
    // Checks the entries a stored list names. Items are matched by the ids they hold, so every id of the
    // list shows (whatever its length) and posting the row gives the same list back.
    void load(const QString& stored);

private:
    QList<Entry> m_entries;
};

/*
 * Keeps the checked state of a multi-select list's entries in step with the list's stored text.
 */
#include "console/shell/ScopeList.h"

#include "console/access/Rights.h"

#include <QSet>
#include <QStringList>

void ScopeChoices::uncheckAll() {
    for (Entry& e : m_entries)
        e.checked = false;
}

QString ScopeChoices::text() const {
    QStringList items;
    for (const Entry& e : m_entries)
        if (e.checked) items << e.shortText();
    return items.isEmpty() ? QStringLiteral("Tümü") : items.join(QLatin1Char(','));
}

void ScopeChoices::load(const QString& stored) {
    uncheckAll();
    // An unrestricted value leaves every entry unchecked, which text() shows as "Tümü".
    if (ScopeList::isUnrestricted(stored)) return;
    const QList<qint64> ids = ScopeList::ids(stored);
    // Collects the ids into a set, so an id listed twice still checks its entry only once.
    const QSet<qint64> wanted(ids.begin(), ids.end());
    for (Entry& e : m_entries)
        e.checked = wanted.contains(e.id);
}

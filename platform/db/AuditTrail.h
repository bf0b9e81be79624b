#pragma once

#include "platform/db/Connection.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <memory>

// Who changed what. Every insert, update and delete of a row of a recorded table is written to
// `islem_gecmisi` by the database itself: triggers on each recorded table (installTriggers(), run by the
// console's schema upgrade) write one record per row changed, in the statement that changes it, whenever
// the session carries an operator's name (@veltrana_kullanici). A trail attaches itself to its connection
// for its lifetime (of() finds it); setOperator() (the login) puts the name into the connection's session,
// which sets it again on every session it opens. Other programs (panel, tools) never set it, so their
// writes leave no record. Rows changed by one statement share an action (`eylem`: the id of the statement's
// first record, NULL on that first record itself). A record that cannot be written fails the statement, so
// the change is not made. The trail itself writes what is not a row change: SQL console statements, archive
// purges, the PDKS synchronisation's summary.
class AuditTrail {
public:
    enum class Kind { Insert, Update, Delete, Restore, Purge, Sql, SessionStart, SessionEnd };
    struct Change {
        QString column;
        QVariant before;
        QVariant after;
    };

    explicit AuditTrail(Connection& db);
    ~AuditTrail();
    AuditTrail(const AuditTrail&) = delete;
    AuditTrail& operator=(const AuditTrail&) = delete;
    // The trail attached to a connection, or null.
    static AuditTrail* of(const Connection& db);

    // Starts (a name) or stops (empty) recording on the connection's sessions; false when the name could
    // not be set on the open session (it is set again on the next one).
    bool setOperator(const QString& login);
    const QString& operatorName() const { return m_operator; }
    bool isRecording() const { return !m_operator.isEmpty(); }
    // Whether the trail records changes of the table now (an operator is set and the table is recorded).
    bool records(const QString& table) const;
    // Tables whose changes are never recorded: the live movement list, the devices' passage logs and
    // staging tables, the archive the cascades fill, the history itself.
    static bool isRecordedTable(const QString& table);

    // Writes one record; the result carries the server's error when it failed, so the caller can roll the
    // change back with it.
    SqlResult record(const QString& table, const QVariant& rowId, Kind kind, const QList<Change>& changes,
                     const QString& text = QString());
    // Writes one record under another operator's name than the trail's (a program serving several operators
    // at once, such as the web program's sessions).
    SqlResult recordAs(const QString& operatorName, const QString& table, const QVariant& rowId, Kind kind,
                       const QString& text);

    // The kind as the history window shows it: "Ekleme", "Değişiklik", "Silme", ...
    static QString kindText(Kind kind);
    // The changes as stored: a JSON object of column -> {"eski": old, "yeni": new}; a column that holds a
    // password or a picture gets only {"degisti": true}.
    static QString changesText(const QList<Change>& changes);
    static bool isHiddenColumn(const QString& column);
    // The statement that creates the table when it is missing.
    static QString createTableSql();

    // A column of a recorded table, as information_schema describes it.
    struct Column {
        QString name;
        QString dataType; // DATA_TYPE: "int", "varchar", "blob", ...
    };
    enum class Event { Insert, Update, Delete };
    // The name and the body (BEGIN ... END) of the trigger that records one event of a table.
    static QString triggerName(const QString& table, Event event);
    static QString triggerBody(const QString& table, const QList<Column>& columns, Event event);
    // Creates or replaces the triggers of every recorded table of the connection's database where their
    // body differs from what the columns need now, adds the action column to an older history table, and
    // drops the triggers of tables no longer recorded. Empty on success, else what failed.
    static QString installTriggers(Connection& db);

private:
    SqlResult write(const QString& operatorName, const QString& table, const QVariant& rowId, Kind kind,
                    const QList<Change>& changes, const QString& text);

    Connection& m_db;
    std::weak_ptr<const void> m_connectionAlive;
    QString m_operator;
};

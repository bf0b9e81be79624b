#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <optional>

// Who changed what: one row in `islem_gecmisi` per insert, update or delete an operator makes through a
// dataset (written by the dataset in the same transaction as the change), per archive restore or purge, and
// per statement of the SQL console. A trail attaches itself to its connection for its lifetime (of() finds
// it); until an operator is set (the login), nothing is recorded.
class AuditTrail {
public:
    enum class Kind { Insert, Update, Delete, Restore, Purge, Sql };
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

    void setOperator(const QString& login) { m_operator = login; }
    const QString& operatorName() const { return m_operator; }
    bool isRecording() const { return !m_operator.isEmpty(); }
    // Tables whose changes are not recorded (the live movement list, passages written by the devices).
    bool records(const QString& table) const;

    // Writes one record; the result carries the server's error when it failed, so the caller can roll the
    // change back with it.
    SqlResult record(const QString& table, const QVariant& rowId, Kind kind, const QList<Change>& changes,
                     const QString& text = QString());

    // The kind as the history window shows it: "Ekleme", "Değişiklik", "Silme", ...
    static QString kindText(Kind kind);
    // The changes as stored: a JSON object of column -> {"eski": old, "yeni": new}; a column that holds a
    // password or a picture gets only {"degisti": true}.
    static QString changesText(const QList<Change>& changes);
    static bool isHiddenColumn(const QString& column);
    // The statement that creates the table when it is missing.
    static QString createTableSql();

private:
    Connection& m_db;
    QString m_operator;
};

// One change and its record in the history, together or not at all: opens a transaction when the
// connection keeps a history of the table, writes the record and commits with commit(); rolls back when
// destroyed uncommitted (a statement threw). Without a history it does nothing.
class AuditedChange {
public:
    AuditedChange(Connection& db, const QString& table);
    ~AuditedChange();
    AuditedChange(const AuditedChange&) = delete;
    AuditedChange& operator=(const AuditedChange&) = delete;
    bool isOn() const { return m_trail != nullptr; }
    // Writes the record and commits; throws DbError when either fails (the destructor then rolls back).
    void commit(const QVariant& rowId, AuditTrail::Kind kind, const QList<AuditTrail::Change>& changes);

private:
    Connection& m_db;
    QString m_table;
    AuditTrail* m_trail = nullptr;
    std::optional<Transaction> m_transaction;
};

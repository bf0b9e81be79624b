#pragma once

#include <QDeadlineTimer>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct st_mysql;

// One entry of a server list.
struct ServerAddress {
    QString host;
    int port = 3306;
    QString text() const { return QStringLiteral("%1:%2").arg(host).arg(port); }
    bool operator==(const ServerAddress&) const = default;
};

struct ConnectionParams {
    // One server, or a list of them for a cluster: "a, b:3307, c"; an entry without a port uses port.
    QString host = QStringLiteral("localhost");
    int port = 3306;
    QString user = QStringLiteral("root");
    QString password;
    QString database = QStringLiteral("access");
    // "host:port/database", for messages.
    QString describe() const;
    // The entries of host in their order; false (with *error) when an entry's port is not a port number or
    // the list names no server.
    bool servers(QList<ServerAddress>* out, QString* error = nullptr) const;
    // The same servers in an order every program agrees on whatever order its list has (by host, then port):
    // for what must live on one node of a cluster, such as named locks.
    ConnectionParams agreedOrder() const;
};

// Outcome of one statement: rows (for a query), rows affected, the new id, or the server's error.
struct SqlResult {
    bool ok = false;
    QString error;       // server's message (empty on success)
    int errorNumber = 0; // server's error number, 0 when the failure did not come from the server
    // The link went while COMMIT, or a write outside a transaction, was on its way or its answer was: what
    // it stores may or may not be stored.
    bool outcomeUnknown = false;
    int numRows = 0; // rows returned by a query
    int rowsAffected = -1;
    QVariant lastInsertId;
    QList<QSqlRecord> rows;
    QSqlRecord columns; // the result's columns (names and types), also for a query without rows

    // Value of a column of a row, by name; null when absent.
    QVariant value(int row, const QString& column) const;
    bool hasColumn(const QString& column) const;
    bool isEmpty() const { return rows.isEmpty(); }
};

// A column of a result read row by row from the client library (Connection::execRaw): its name and how its
// values read. Values arrive as the server's text: numbers in decimal, dates "yyyy-MM-dd", times
// "HH:mm:ss", date-times "yyyy-MM-dd HH:mm:ss".
struct RawColumn {
    enum class Kind {
        Integer,     // signed, up to 32 bits
        Unsigned,    // unsigned, up to 32 bits
        BigInteger,  // signed 64 bits
        BigUnsigned, // unsigned 64 bits
        Real,        // float, double, decimal
        Date,
        Time,
        DateTime,
        Text,
        Bytes, // binary strings and blobs
    };
    QString name;
    Kind kind = Kind::Text;
};

// One row of such a result: per column its bytes (nullptr for NULL) and their length. Valid only during the
// call that hands it over.
struct RawRow {
    const char* const* values = nullptr;
    const unsigned long* lengths = nullptr;
};

// One program's database connection: driver QMYSQL, auto-commit. Given a server list it connects to the
// first entry that answers, in the order listed, each within the connect timeout; after losing its server it
// tries the next one first (wrapping). On a Galera node (wsrep_on) a node outside the primary component is
// passed over, and the session's reads wait until the node has applied every write committed anywhere before
// them (wsrep_sync_wait), so a decision on one node sees a passage just written on another. Right after
// connecting, and again after any reconnect, the session is set up: utf8mb4, and strict mode for every table
// (transactional or not), so a value too long or out of range for its column, or not of its type, is an error
// of the statement instead of being cut or converted. Statements therefore give an auto-increment id as NULL,
// never as "".
class Connection {
public:
    using Monitor = std::function<void(const QString& sql, const QString& error)>;

    // How long the client waits for the server. A statement that times out is not retried and the
    // connection is not reopened at once: after it, or after a failed reconnect, statements fail at once for
    // the back-off (which doubles up to backoffMaxMs while the server stays away), so a hung or absent
    // server costs about one timeout, not one per statement.
    struct Timeouts {
        int connectSeconds = 5;
        int readSeconds = 30;
        int writeSeconds = 30;
        int backoffMs = 500;
        int backoffMaxMs = 2000;
    };
    // Timeouts that let a statement fail within a decision's answer time (milliseconds).
    static Timeouts timeoutsFor(int answerMs);

    explicit Connection(QString name = QStringLiteral("veltrana"));
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Takes effect at the next connect (open() or a reconnect).
    void setTimeouts(const Timeouts& t) { m_timeouts = t; }
    const Timeouts& timeouts() const { return m_timeouts; }
    // True while statements fail at once because the server timed out or a reconnect failed.
    bool inBackoff() const { return m_backoffUntil.has_value() && !m_backoffUntil->hasExpired(); }

    bool open(const ConnectionParams& params);
    void close();
    bool isOpen() const;
    const ConnectionParams& params() const { return m_params; }
    // The server of the open session (or of the last one), "host:port".
    QString server() const { return m_active.text(); }
    // The entry of the server list in use (0 the first), -1 before the first session.
    int serverIndex() const { return m_current; }
    const QList<ServerAddress>& servers() const { return m_servers; }
    // True when the session's server is a Galera node.
    bool isGaleraNode() const { return m_galera; }
    // From the first entry on at every connect, instead of after the server lost: sessions of all programs
    // then meet on one node, the first that answers (the device locks, which live on one node).
    void setPreferFirstServer(bool on) { m_preferFirst = on; }
    // "cannot connect to host:port/database: server message"
    QString lastError() const { return m_lastError; }
    QSqlDatabase database() const;
    QString name() const { return m_name; }

    // Runs one statement with its values bound in order. A session the server closed while it was idle
    // (gone away, restarted) is reopened with the session set-up before the statement goes out. When the
    // link is lost once the statement went out, outside a transaction a read (select, show, set, ...) is
    // sent again once on a new session; a write is not, since the server may have run it: it fails with
    // outcomeUnknown, as a lost COMMIT does. A write the client could not send at all is sent again.
    SqlResult exec(const QString& sql, const QVariantList& binds = {});
    // Runs a statement without fetching rows into the result (counts only numRows).
    SqlResult execCount(const QString& sql, const QVariantList& binds = {});
    // Runs a query handing each row to the sink as it is read instead of keeping it in the result (large
    // tables); numRows counts the rows handed over.
    using RowSink = std::function<void(const QSqlQuery& row)>;
    SqlResult execEach(const QString& sql, const QVariantList& binds, const RowSink& sink);
    // Runs a query reading its rows straight from the client library as the server sends them, without a
    // QVariant per value or the whole result in memory (results of a million rows): the columns go to
    // header once, then each row to row; numRows counts them. A statement that fails after rows were
    // handed over is not retried. No other query may be open on the connection meanwhile.
    struct RawReader {
        std::function<void(const QList<RawColumn>& columns)> header;
        std::function<void(const RawRow& row)> row;
    };
    SqlResult execRaw(const QString& sql, const QVariantList& binds, const RawReader& reader);

    // Every statement and its error text (empty on success) is shown to each monitor added, e.g. the SQL
    // console. addMonitor returns the handle to remove it with; monitors may come and go in any order.
    int addMonitor(Monitor monitor);
    void removeMonitor(int handle);
    // Expires when the connection is destroyed, so a watcher that may outlive it can tell.
    std::weak_ptr<const void> lifetime() const { return m_lifetime; }

    // Runs work in one transaction (see Transaction): committed when it returns, rolled back when it throws.
    // Throws DbError when the transaction cannot begin or commit; outcomeUnknown() tells a lost COMMIT.
    void transaction(const std::function<void()>& work);
    // The explicit transaction under Transaction, which the programs use instead. While one is open nothing
    // is sent on a new session: the server has dropped the transaction with the link, so a statement fails
    // instead of running outside it, and COMMIT is never sent again (a lost one is reported with
    // outcomeUnknown). Nested begin() calls join the open transaction; only the outermost ends it, and an
    // inner rollback makes the outer commit roll back too.
    SqlResult begin();
    SqlResult commit();
    SqlResult rollback();
    bool inTransaction() const { return m_transactionDepth > 0; }
    // The text of a lost COMMIT, with the client's own message for the log.
    static QString outcomeUnknownText(const QString& clientError);

    // The server refused a value of the statement for its column (too long, out of range, not of the
    // column's type, NULL where none may be): the row's data is at fault, not the statement or the link.
    static bool isValueRefused(int errorNumber);
    // The link to the server broke (the client's lost-connection errors, or the server ended the session).
    static bool isConnectionLost(int errorNumber);

    // A double-quoted SQL literal with the value escaped, for the places where a statement text is built.
    static QString quoted(const QString& value);
    // Typed text as a LIKE pattern that matches exactly that text: "%", "_" and the escape character "\"
    // each escaped with "\" (the server's default LIKE escape, which DatasetFilter honours too). Append
    // "%" for "starts with"; the pattern is then bound or quoted like any other value.
    static QString likePattern(const QString& text);
    // A value as an SQL literal: numbers as numbers, NULL, dates and times quoted, bytes as a hex literal,
    // everything else an escaped double-quoted text.
    static QString literal(const QVariant& value);
    // The statement with each "?" outside quotes, backticks and comments replaced by the literal of the next
    // value; false (with *error) when the count of placeholders and values differ.
    static bool inlineBinds(const QString& sql, const QVariantList& binds, QString* out,
                            QString* error = nullptr);

    // A user variable of the session (@name), set now when the connection is open and again on every session
    // opened later, so a reconnect keeps it; a null value unsets it. Names are plain identifiers.
    SqlResult setSessionVariable(const QString& name, const QVariant& value);

    // Reconnect count, for tests and logs.
    int reconnects() const { return m_reconnects; }
    // Counts every session opened (open() and reconnects), so a cache of what the server holds can tell
    // that it may be talking to another server now.
    int sessions() const { return m_sessions; }

private:
    SqlResult run(const QString& sql, const QVariantList& binds, bool fetchRows,
                  const RowSink* sink = nullptr, const RawReader* raw = nullptr);
    // One attempt of a statement: fills r (rows, or the error and its number); true on success.
    bool runQuery(const QString& text, bool fetchRows, const RowSink* sink, SqlResult& r);
    bool runRaw(const QString& text, const RawReader& raw, SqlResult& r);
    bool connectNow();
    void startBackoff();
    SqlResult endTransaction(bool commitIt);
    bool setUpSession();
    // The client library's handle of the open session, or nullptr.
    st_mysql* clientHandle() const;
    // True when the server has closed the idle session (its end of the socket is shut or reset).
    bool closedByServer() const;
    // A statement that stores nothing (select, show, set, ...), so sending it again cannot write twice.
    static bool isRepeatable(const QString& sql);
    // CR_SERVER_GONE_ERROR: the client could not send the statement, so the server never had it.
    static constexpr int ServerGone = 2006;
    // ER_UNKNOWN_COM_ERROR as a Galera node outside the primary component answers: nothing was run.
    static constexpr int NodeNotReady = 1047;
    // ER_LOCK_DEADLOCK: the statement was rolled back whole (a deadlock or a cluster's certification
    // conflict).
    static constexpr int Deadlock = 1213;
    bool connectTo(const ServerAddress& server, QString* error);
    // "host:port/database" of the server in use, for messages.
    QString here() const;

    QString m_name;
    ConnectionParams m_params;
    QList<ServerAddress> m_servers; // m_params.host, parsed at open()
    int m_current = -1;             // index of the server in use, -1 before the first session
    bool m_lostServer = false;      // the session in use ended: move on at the next connect
    bool m_preferFirst = false;
    bool m_galera = false;
    ServerAddress m_active;
    QString m_lastError;
    void notifyMonitors(const QString& sql, const QString& error);
    std::vector<std::pair<int, Monitor>> m_monitors;
    int m_nextMonitor = 1;
    std::shared_ptr<const void> m_lifetime = std::make_shared<int>(0);
    int m_reconnects = 0;
    int m_sessions = 0;
    Timeouts m_timeouts;
    std::optional<QDeadlineTimer> m_backoffUntil;
    int m_backoffMs = 0; // current back-off, grows while the server stays away
    int m_transactionDepth = 0;
    bool m_transactionFailed = false;
    bool m_rollbackOnly = false;
    std::vector<std::pair<QString, QVariant>> m_sessionVariables;
    static QString setVariableSql(const QString& name, const QVariant& value);
};

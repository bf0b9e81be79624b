#include "platform/db/Connection.h"

#include "platform/db/SqlSecrets.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

#include <algorithm>
#include <memory>
#include <mysql.h>
#include <poll.h>

Q_LOGGING_CATEGORY(lcDb, "veltrana.db")

QString ConnectionParams::describe() const {
    return QStringLiteral("%1:%2/%3").arg(host).arg(port).arg(database);
}

bool ConnectionParams::servers(QList<ServerAddress>* out, QString* error) const {
    out->clear();
    for (const QString& part : host.split(QLatin1Char(','))) {
        const QString entry = part.trimmed();
        if (entry.isEmpty()) continue;
        ServerAddress a{entry, port};
        // host:port; a name with more than one colon is an IPv6 address without a port.
        const qsizetype colon = entry.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0 && entry.count(QLatin1Char(':')) == 1) {
            bool ok = false;
            const int p = entry.mid(colon + 1).trimmed().toInt(&ok);
            if (!ok || p <= 0 || p > 65535 || colon == 0) {
                if (error) *error = QStringLiteral("not a server (host or host:port): %1").arg(entry);
                return false;
            }
            a.host = entry.left(colon).trimmed();
            a.port = p;
        }
        out->append(a);
    }
    if (out->isEmpty()) {
        if (error) *error = QStringLiteral("no server given");
        return false;
    }
    return true;
}

ConnectionParams ConnectionParams::agreedOrder() const {
    QList<ServerAddress> list;
    if (!servers(&list)) return *this;
    std::sort(list.begin(), list.end(), [](const ServerAddress& a, const ServerAddress& b) {
        const int byHost = QString::compare(a.host, b.host, Qt::CaseInsensitive);
        return byHost != 0 ? byHost < 0 : a.port < b.port;
    });
    QStringList entries;
    for (const ServerAddress& a : list)
        entries << a.text();
    ConnectionParams p = *this;
    p.host = entries.join(QLatin1Char(','));
    return p;
}

QVariant SqlResult::value(int row, const QString& column) const {
    if (row < 0 || row >= rows.size()) return {};
    return rows[row].value(column);
}

bool SqlResult::hasColumn(const QString& column) const {
    return !rows.isEmpty() && rows.first().indexOf(column) >= 0;
}

Connection::Timeouts Connection::timeoutsFor(int answerMs) {
    // The client counts whole seconds; a third of the answer time each, at least one second.
    Timeouts t;
    const int seconds = qMax(1, answerMs / 3000);
    t.connectSeconds = seconds;
    t.readSeconds = seconds;
    t.writeSeconds = seconds;
    return t;
}

Connection::Connection(QString name) : m_name(std::move(name)) {}

Connection::~Connection() {
    close();
    if (QSqlDatabase::contains(m_name)) QSqlDatabase::removeDatabase(m_name);
}

int Connection::addMonitor(Monitor monitor) {
    const int handle = m_nextMonitor++;
    m_monitors.emplace_back(handle, std::move(monitor));
    return handle;
}

void Connection::removeMonitor(int handle) {
    std::erase_if(m_monitors, [handle](const auto& m) { return m.first == handle; });
}

void Connection::notifyMonitors(const QString& sql, const QString& error) {
    if (m_monitors.empty()) return;
    // A copy: a monitor may add or remove monitors while it runs.
    const auto monitors = m_monitors;
    for (const auto& m : monitors)
        if (m.second) m.second(sql, error);
}

QSqlDatabase Connection::database() const {
    return QSqlDatabase::database(m_name, false);
}

bool Connection::isOpen() const {
    return QSqlDatabase::contains(m_name) && database().isOpen();
}

bool Connection::open(const ConnectionParams& params) {
    m_params = params;
    m_current = -1;
    m_lostServer = false;
    QString error;
    if (!m_params.servers(&m_servers, &error)) {
        m_active = ServerAddress{m_params.host, m_params.port};
        m_lastError = QStringLiteral("cannot connect to %1: %2").arg(m_params.describe(), error);
        return false;
    }
    m_active = m_servers.first();
    return connectNow();
}

QString Connection::here() const {
    return QStringLiteral("%1/%2").arg(m_active.text(), m_params.database);
}

void Connection::close() {
    if (QSqlDatabase::contains(m_name)) database().close();
}

bool Connection::connectNow() {
    if (m_servers.isEmpty()) {
        m_lastError = QStringLiteral("cannot connect to %1: no server given").arg(m_params.describe());
        return false;
    }
    const int n = int(m_servers.size());
    const int start = (m_preferFirst || m_current < 0) ? 0 : (m_current + (m_lostServer ? 1 : 0)) % n;
    QStringList errors;
    for (int i = 0; i < n; ++i) {
        const int index = (start + i) % n;
        QString error;
        if (!connectTo(m_servers[index], &error)) {
            errors << error;
            continue;
        }
        // A single server is logged as before (nothing): a command-line tool that worked prints nothing.
        if (n > 1) {
            if (m_current < 0)
                qCInfo(lcDb).noquote() << "database server in use:" << here();
            else if (index != m_current)
                qCWarning(lcDb).noquote()
                    << "database server switched from" << m_servers[m_current].text() << "to" << here();
        }
        m_current = index;
        m_lostServer = false;
        m_lastError.clear();
        m_backoffUntil.reset();
        m_backoffMs = 0;
        ++m_sessions;
        return true;
    }
    m_lastError = errors.join(QStringLiteral("; "));
    startBackoff();
    return false;
}

bool Connection::connectTo(const ServerAddress& server, QString* error) {
    QSqlDatabase db = QSqlDatabase::contains(m_name)
                          ? QSqlDatabase::database(m_name, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_name);
    m_active = server;
    if (!db.isValid()) {
        *error =
            QStringLiteral("cannot connect to %1: the MySQL driver (QMYSQL) is not available").arg(here());
        return false;
    }
    db.close();
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setUserName(m_params.user);
    db.setPassword(m_params.password);
    db.setDatabaseName(m_params.database);
    db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%2;"
                                        "MYSQL_OPT_WRITE_TIMEOUT=%3")
                             .arg(qMax(1, m_timeouts.connectSeconds))
                             .arg(qMax(1, m_timeouts.readSeconds))
                             .arg(qMax(1, m_timeouts.writeSeconds)));
    if (!db.open()) {
        const QSqlError e = db.lastError();
        *error = QStringLiteral("cannot connect to %1: %2")
                     .arg(here(), e.databaseText().isEmpty() ? e.text() : e.databaseText());
        return false;
    }
    if (!setUpSession()) {
        *error = m_lastError;
        db.close();
        return false;
    }
    return true;
}

void Connection::startBackoff() {
    m_backoffMs = m_backoffMs <= 0 ? m_timeouts.backoffMs : qMin(m_backoffMs * 2, m_timeouts.backoffMaxMs);
    m_backoffUntil = QDeadlineTimer(qMax(0, m_backoffMs));
}

bool Connection::setUpSession() {
    QSqlQuery q(database());
    // A Galera node serves only while it is in the primary component; the other side of a split refuses
    // statements, so the next node of the list is tried instead. Reads then wait for the writes the cluster
    // committed before them (1: reads). MySQL has no wsrep_on: no row.
    m_galera = q.exec(QStringLiteral("SHOW VARIABLES LIKE 'wsrep_on'")) && q.next() &&
               q.value(1).toString().compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0;
    if (m_galera) {
        if (!q.exec(QStringLiteral("SHOW STATUS LIKE 'wsrep_ready'")) || !q.next() ||
            q.value(1).toString().compare(QLatin1String("ON"), Qt::CaseInsensitive) != 0) {
            m_lastError = QStringLiteral("cannot connect to %1: the cluster node is not ready (outside the "
                                         "primary component or still joining)")
                              .arg(here());
            return false;
        }
        if (!q.exec(QStringLiteral("SET SESSION wsrep_sync_wait = 1"))) {
            m_lastError =
                QStringLiteral("session set-up on %1 failed: %2").arg(here(), q.lastError().databaseText());
            return false;
        }
    }
    // Strict for every table: STRICT_TRANS_TABLES alone lets a non-transactional (MyISAM) table of an older
    // database cut a value silently after the first row of a statement.
    for (const char* s :
         {"SET NAMES utf8mb4", "SET SESSION sql_mode='STRICT_TRANS_TABLES,STRICT_ALL_TABLES'"}) {
        if (!q.exec(QString::fromLatin1(s))) {
            m_lastError =
                QStringLiteral("session set-up on %1 failed: %2").arg(here(), q.lastError().databaseText());
            return false;
        }
    }
    for (const auto& [name, value] : m_sessionVariables) {
        if (!q.exec(setVariableSql(name, value))) {
            m_lastError = QStringLiteral("session set-up on %1 failed: @%2: %3")
                              .arg(here(), name, q.lastError().databaseText());
            return false;
        }
    }
    return true;
}

QString Connection::setVariableSql(const QString& name, const QVariant& value) {
    return QStringLiteral("SET @%1 = %2").arg(name, literal(value));
}

SqlResult Connection::setSessionVariable(const QString& name, const QVariant& value) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(name).hasMatch()) {
        SqlResult r;
        r.error = QStringLiteral("not a session variable name: %1").arg(name);
        return r;
    }
    auto it = std::find_if(m_sessionVariables.begin(), m_sessionVariables.end(),
                           [&](const auto& v) { return v.first == name; });
    if (it == m_sessionVariables.end())
        m_sessionVariables.emplace_back(name, value);
    else
        it->second = value;
    // Not yet connected: the set-up of the first session sets it.
    if (!isOpen()) {
        SqlResult r;
        r.ok = true;
        return r;
    }
    return exec(setVariableSql(name, value));
}

bool Connection::isValueRefused(int n) {
    // ER_BAD_NULL_ERROR, WARN_DATA_TRUNCATED, ER_WARN_DATA_OUT_OF_RANGE, ER_TRUNCATED_WRONG_VALUE,
    // ER_TRUNCATED_WRONG_VALUE_FOR_FIELD, ER_DATA_TOO_LONG
    return n == 1048 || n == 1265 || n == 1264 || n == 1292 || n == 1366 || n == 1406;
}

bool Connection::isConnectionLost(int n) {
    // CR_SERVER_GONE_ERROR, CR_SERVER_LOST, CR_CONNECTION_ERROR, CR_CONN_HOST_ERROR, ER_CONNECTION_KILLED,
    // CR_SERVER_LOST_EXTENDED
    return n == 2006 || n == 2013 || n == 2002 || n == 2003 || n == 1927 || n == 4031 || n == 2055;
}

SqlResult Connection::exec(const QString& sql, const QVariantList& binds) {
    return run(sql, binds, true);
}

SqlResult Connection::execCount(const QString& sql, const QVariantList& binds) {
    return run(sql, binds, false);
}

SqlResult Connection::execEach(const QString& sql, const QVariantList& binds, const RowSink& sink) {
    return run(sql, binds, false, &sink);
}

SqlResult Connection::execRaw(const QString& sql, const QVariantList& binds, const RawReader& reader) {
    return run(sql, binds, false, nullptr, &reader);
}

bool Connection::runQuery(const QString& text, bool fetchRows, const RowSink* sink, SqlResult& r) {
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.exec(text)) {
        const QSqlError e = q.lastError();
        r.error = e.databaseText().isEmpty() ? e.text() : e.databaseText();
        r.errorNumber = e.nativeErrorCode().toInt();
        return false;
    }
    r.ok = true;
    r.rowsAffected = q.numRowsAffected();
    r.lastInsertId = q.lastInsertId();
    if (!q.isSelect()) return true;
    r.columns = q.record();
    if (sink) {
        while (q.next()) {
            (*sink)(q);
            ++r.numRows;
        }
    } else if (fetchRows) {
        while (q.next())
            r.rows << q.record();
        r.numRows = int(r.rows.size());
    } else {
        r.numRows = q.size();
        if (r.numRows < 0) {
            r.numRows = 0;
            while (q.next())
                ++r.numRows;
        }
    }
    return true;
}

namespace {

RawColumn::Kind rawKind(const MYSQL_FIELD& f) {
    using K = RawColumn::Kind;
    const bool isUnsigned = (f.flags & UNSIGNED_FLAG) != 0;
    switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
        return isUnsigned ? K::Unsigned : K::Integer;
    case MYSQL_TYPE_YEAR:
        return K::Integer;
    case MYSQL_TYPE_LONGLONG:
        return isUnsigned ? K::BigUnsigned : K::BigInteger;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return K::Real;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return K::Date;
    case MYSQL_TYPE_TIME:
        return K::Time;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return K::DateTime;
    case MYSQL_TYPE_BIT:
    case MYSQL_TYPE_GEOMETRY:
        return K::Bytes;
    default:
        // Character set 63 is "binary": varbinary and blob columns.
        return f.charsetnr == 63 ? K::Bytes : K::Text;
    }
}

} // namespace

MYSQL* Connection::clientHandle() const {
    const QVariant handle = database().driver() ? database().driver()->handle() : QVariant();
    // The type's name depends on how the driver's build spelled it.
    if (handle.isValid() &&
        (qstrcmp(handle.typeName(), "MYSQL*") == 0 || qstrcmp(handle.typeName(), "st_mysql*") == 0))
        return *static_cast<MYSQL* const*>(handle.constData());
    return nullptr;
}

bool Connection::closedByServer() const {
    MYSQL* mysql = clientHandle();
    if (!mysql) return false;
    const int fd = int(mysql_get_socket(mysql));
    if (fd < 0) return false;
    // Between statements the server sends nothing; a closed or reset socket shows at once, without a round
    // trip. Data alone is not taken as an end (an encrypted link may carry the server's session tickets).
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    return (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool Connection::isRepeatable(const QString& sql) {
    // Statements that change nothing stored: running one twice is the same as once. Anything else counts as
    // a write, to be safe.
    qsizetype i = 0;
    while (i < sql.size() && (sql[i].isSpace() || sql[i] == QLatin1Char('(')))
        ++i;
    qsizetype end = i;
    while (end < sql.size() && sql[end].isLetter())
        ++end;
    const QString word = sql.mid(i, end - i).toLower();
    static const QStringList reads{
        QStringLiteral("select"),  QStringLiteral("show"), QStringLiteral("describe"), QStringLiteral("desc"),
        QStringLiteral("explain"), QStringLiteral("set"),  QStringLiteral("start")};
    return reads.contains(word);
}

bool Connection::runRaw(const QString& text, const RawReader& raw, SqlResult& r) {
    MYSQL* mysql = clientHandle();
    if (!mysql) {
        const QVariant handle = database().driver() ? database().driver()->handle() : QVariant();
        r.error = QStringLiteral("the database driver gives no MySQL connection to read from (%1)")
                      .arg(QString::fromLatin1(handle.typeName()));
        return false;
    }
    auto fail = [&] {
        r.ok = false;
        r.error = QString::fromUtf8(mysql_error(mysql));
        r.errorNumber = int(mysql_errno(mysql));
        return false;
    };
    const QByteArray utf8 = text.toUtf8();
    if (mysql_real_query(mysql, utf8.constData(), static_cast<unsigned long>(utf8.size())) != 0)
        return fail();
    // mysql_free_result also reads what is left of the result, so the connection stays usable even when a
    // reader throws.
    std::unique_ptr<MYSQL_RES, void (*)(MYSQL_RES*)> result(mysql_use_result(mysql), mysql_free_result);
    if (!result) {
        if (mysql_field_count(mysql) != 0) return fail();
        r.ok = true;
        r.rowsAffected = int(mysql_affected_rows(mysql));
        return true;
    }
    const unsigned int count = mysql_num_fields(result.get());
    const MYSQL_FIELD* fields = mysql_fetch_fields(result.get());
    QList<RawColumn> columns;
    columns.reserve(count);
    for (unsigned int i = 0; i < count; ++i)
        columns.append({QString::fromUtf8(fields[i].name, int(fields[i].name_length)), rawKind(fields[i])});
    for (const RawColumn& c : columns)
        r.columns.append(QSqlField(c.name));
    if (raw.header) raw.header(columns);
    while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
        if (raw.row) raw.row(RawRow{row, mysql_fetch_lengths(result.get())});
        ++r.numRows;
    }
    // A row fetch that stops early (lost connection, timeout) shows as an error after the last row.
    if (mysql_errno(mysql) != 0) return fail();
    r.ok = true;
    return true;
}

SqlResult Connection::run(const QString& sql, const QVariantList& binds, bool fetchRows, const RowSink* sink,
                          const RawReader* raw) {
    SqlResult r;
    if (m_transactionFailed) {
        // Nothing more may run until the caller ends the lost transaction.
        r.error = QStringLiteral("the connection was lost inside the open transaction");
        r.errorNumber = 2013;
        notifyMonitors(sql, r.error);
        return r;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (isOpen() && closedByServer()) {
            // The server ended the session while it was idle (restart, kill, idle timeout). Nothing of this
            // statement has gone out yet, so it may run on a new session like any other.
            qCInfo(lcDb).noquote() << "connection to" << here() << "was closed by the server";
            close();
            m_lostServer = true;
        }
        if (!isOpen()) {
            if (m_transactionDepth > 0) {
                // A new session would run the statement outside the transaction.
                m_transactionFailed = true;
                r.error = QStringLiteral("the connection was lost inside the open transaction");
                r.errorNumber = 2013;
                break;
            }
            if (inBackoff()) {
                // The server timed out or refused a moment ago: fail now instead of waiting for it again.
                r.error =
                    QStringLiteral("no connection to %1 (%2; next attempt in %3 ms)")
                        .arg(here(), m_lastError.isEmpty() ? QStringLiteral("server away") : m_lastError)
                        .arg(m_backoffUntil->remainingTime());
                r.errorNumber = 2006;
                break;
            }
            if (!connectNow()) {
                r.error = m_lastError;
                r.errorNumber = 2006;
                break;
            }
            ++m_reconnects;
        }
        // Values are written in as escaped literals: one round trip, where a prepared statement takes three.
        QString text;
        QString bindError;
        if (!inlineBinds(sql, binds, &text, &bindError)) {
            r.error = bindError;
            r.errorNumber = 0;
            break;
        }
        QElapsedTimer took;
        took.start();
        r = SqlResult();
        if (raw ? runRaw(text, *raw, r) : runQuery(text, fetchRows, sink, r)) break;
        if (m_galera && r.errorNumber == NodeNotReady) {
            // The node left the primary component: it ran nothing. Another node may serve the statement.
            qCWarning(lcDb).noquote() << "cluster node" << here() << "is not ready:" << r.error;
            close();
            m_lostServer = true;
            if (m_transactionDepth > 0) {
                m_transactionFailed = true;
                break;
            }
            if (attempt > 0 || r.numRows > 0) break;
            continue;
        }
        if (r.errorNumber == Deadlock && m_transactionDepth == 0 && attempt == 0 && r.numRows == 0) {
            // Rolled back whole (on a cluster: another node's write to the same row won): running it again
            // once cannot write twice. Inside a transaction the whole transaction is gone: the caller's.
            qCInfo(lcDb).noquote() << "statement on" << here() << "conflicted, running it once more";
            continue;
        }
        const bool lost = isConnectionLost(r.errorNumber) || !database().isOpen();
        if (m_transactionDepth > 0 && lost) {
            // The server rolled the transaction back with the link; retrying would run outside it.
            m_transactionFailed = true;
            close();
            m_lostServer = true;
            break;
        }
        if (!lost) break;
        close();
        m_lostServer = true;
        const bool hung =
            took.elapsed() >= qint64(qMin(m_timeouts.readSeconds, m_timeouts.writeSeconds)) * 1000 - 100;
        if (hung) {
            // The server did not answer within the timeout: it hangs. Retrying would wait as long again.
            qCWarning(lcDb).noquote()
                << "no answer from" << here() << "within" << took.elapsed() << "ms:" << r.error;
            m_lastError = r.error;
            startBackoff();
        }
        if (r.errorNumber != ServerGone && !isRepeatable(sql)) {
            // The text went out: the server may have run it before the link went, and running it again
            // would write twice. Only the caller can find out what is stored.
            qCWarning(lcDb).noquote()
                << "statement on" << here() << "lost its answer, not sent again:" << r.error << "|" << sql;
            r.outcomeUnknown = true;
            r.error = outcomeUnknownText(r.error);
            break;
        }
        // Rows already handed over would be handed over twice: the next statement reconnects instead.
        if (hung || attempt > 0 || r.numRows > 0) break;
        qCInfo(lcDb).noquote() << "connection to" << here() << "lost, reconnecting:" << r.error;
    }
    notifyMonitors(sql, r.ok ? QString() : r.error);
    if (!r.ok) qCDebug(lcDb).noquote() << "statement failed:" << r.error << "|" << SqlSecrets::mask(sql);
    return r;
}

SqlResult Connection::begin() {
    SqlResult r;
    if (m_transactionDepth > 0) {
        ++m_transactionDepth;
        r.ok = true;
        return r;
    }
    r = exec(QStringLiteral("START TRANSACTION"));
    if (r.ok) {
        m_transactionDepth = 1;
        m_transactionFailed = false;
        m_rollbackOnly = false;
    }
    return r;
}

SqlResult Connection::endTransaction(bool commitIt) {
    SqlResult r;
    if (m_transactionDepth == 0) {
        r.error = QStringLiteral("no open transaction");
        return r;
    }
    if (m_transactionDepth > 1) {
        // An inner level only marks the outcome; the outermost one ends the transaction.
        --m_transactionDepth;
        if (!commitIt) m_rollbackOnly = true;
        r.ok = true;
        return r;
    }
    const bool undo = !commitIt || m_rollbackOnly;
    m_rollbackOnly = false;
    if (m_transactionFailed || !isOpen()) {
        // The server already dropped the transaction with the link.
        m_transactionDepth = 0;
        m_transactionFailed = false;
        r.ok = !commitIt;
        if (commitIt) {
            r.error = QStringLiteral("the connection was lost inside the transaction; nothing was committed");
            r.errorNumber = 2013;
        }
        return r;
    }
    // The level stays open while COMMIT or ROLLBACK runs, so a lost link is not reopened to send it again to
    // a session that never saw the transaction.
    r = exec(undo ? QStringLiteral("ROLLBACK") : QStringLiteral("COMMIT"));
    const bool cut = m_transactionFailed;
    m_transactionDepth = 0;
    m_transactionFailed = false;
    if (undo) {
        if (cut) {
            // A link lost at ROLLBACK took the transaction with it all the same.
            r = SqlResult();
            r.ok = true;
        }
        if (commitIt && r.ok) {
            r.ok = false;
            r.error = QStringLiteral("an inner step of the transaction failed; nothing was committed");
        }
        return r;
    }
    if (cut) {
        // The server may have committed before the link went: only the caller can find out.
        qCWarning(lcDb).noquote() << "COMMIT on" << here() << "lost its answer:" << r.error;
        r.outcomeUnknown = true;
        r.error = outcomeUnknownText(r.error);
    }
    return r;
}

QString Connection::outcomeUnknownText(const QString& clientError) {
    return QStringLiteral("Kayıt sonucu bilinmiyor: veritabanı bağlantısı onay beklenirken koptu, kayıt "
                          "yapılmamış olabilir. (%1)")
        .arg(clientError);
}

SqlResult Connection::commit() {
    return endTransaction(true);
}

SqlResult Connection::rollback() {
    return endTransaction(false);
}

QString Connection::quoted(const QString& value) {
    QString out;
    out.reserve(value.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : value) {
        switch (c.unicode()) {
        case 0:
            out += QLatin1String("\\0");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case 0x1a:
            out += QLatin1String("\\Z");
            break;
        case '\\':
        case '"':
        case '\'':
            out += QLatin1Char('\\');
            out += c;
            break;
        default:
            out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString Connection::likePattern(const QString& text) {
    QString out;
    out.reserve(text.size() + 4);
    for (QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString Connection::literal(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return v.toString();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        return qIsFinite(d) ? QString::number(d, 'g', 17) : QStringLiteral("NULL");
    }
    case QMetaType::QDate:
        return quoted(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case QMetaType::QTime:
        return quoted(v.toTime().toString(QStringLiteral("HH:mm:ss")));
    case QMetaType::QDateTime:
        return quoted(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return b.isEmpty() ? QStringLiteral("\"\"")
                           : QStringLiteral("X'") + QString::fromLatin1(b.toHex()) + QLatin1Char('\'');
    }
    default:
        return quoted(v.toString());
    }
}

bool Connection::inlineBinds(const QString& sql, const QVariantList& binds, QString* out, QString* error) {
    if (binds.isEmpty()) {
        *out = sql;
        return true;
    }
    QString text;
    text.reserve(sql.size() + 16 * binds.size());
    int placeholders = 0;
    const int n = int(sql.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`')) {
            // Copy the quoted part as it stands (backslash escapes and doubled quotes included).
            int j = i + 1;
            while (j < n) {
                if (sql[j] == QLatin1Char('\\') && c != QLatin1Char('`')) {
                    j += 2;
                    continue;
                }
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            text += QStringView(sql).mid(i, qMin(j, n - 1) - i + 1);
            i = j;
            continue;
        }
        const bool lineComment =
            (c == QLatin1Char('#')) ||
            (c == QLatin1Char('-') && i + 2 < n && sql[i + 1] == QLatin1Char('-') && sql[i + 2].isSpace());
        if (lineComment) {
            int j = i;
            while (j < n && sql[j] != QLatin1Char('\n'))
                ++j;
            text += QStringView(sql).mid(i, j - i);
            i = j - 1;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            const int j = end < 0 ? n : end + 2;
            text += QStringView(sql).mid(i, j - i);
            i = j - 1;
            continue;
        }
        if (c == QLatin1Char('?')) {
            if (placeholders < binds.size()) text += literal(binds[placeholders]);
            ++placeholders;
            continue;
        }
        text += c;
    }
    if (placeholders != binds.size()) {
        if (error)
            *error = QStringLiteral("the statement has %1 placeholders for %2 values")
                         .arg(placeholders)
                         .arg(binds.size());
        return false;
    }
    *out = text;
    return true;
}

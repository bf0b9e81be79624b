/*
 * Records who changed which rows, in two ways. A trail object registers itself in a process-wide
 * map keyed by its connection's address, puts the operator's name into the session variable that
 * the triggers test, and writes its own records straight into islem_gecmisi. installTriggers()
 * reads information_schema and has triggerBody() build, for each recorded table and event, a
 * trigger. The helpers below it (identifier, text, jsonKey, shapeOf, jsonValue) let the server
 * build the same JSON that changesText() builds on the client. The generated triggers share three
 * session variables: @veltrana_kullanici, which is the trail's operator, plus @veltrana_eylem_an
 * and @veltrana_eylem, which tie together the records of one statement.
 */
#include "platform/db/AuditTrail.h"

#include "platform/db/DbError.h"
#include "platform/db/JsonValue.h"
#include "platform/db/SqlSecrets.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMap>
#include <QTime>
#include <algorithm>

Q_LOGGING_CATEGORY(lcAudit, "veltrana.db.audit")

namespace {
// The session variable the triggers read the operator from; unset, nothing is recorded.
constexpr const char* OperatorVariable = "veltrana_kullanici";

// Trails by connection; the console has one, on its main thread.
QHash<const Connection*, AuditTrail*>& attached() {
    // A function-local static, built on first use. QHash::insert replaces any earlier entry, so
    // the newest trail made for a connection is the one of() returns.
    static QHash<const Connection*, AuditTrail*> map;
    return map;
}
} // namespace

// The weak reference lets the destructor tell whether the connection still exists before touching
// it.
AuditTrail::AuditTrail(Connection& db) : m_db(db), m_connectionAlive(db.lifetime()) {
    attached().insert(&db, this);
}

// Setting the variable to a null QVariant keeps its entry in the connection, so every later
// session also gets NULL, which fails the triggers' IS NOT NULL test.
AuditTrail::~AuditTrail() {
    // A trail that goes before its connection stops the recording with it.
    if (isRecording() && !m_connectionAlive.expired())
        m_db.setSessionVariable(QString::fromLatin1(OperatorVariable), QVariant());
    auto& map = attached();
    auto it = map.find(&m_db);
    // Erases only its own entry: a newer trail attached to the same connection stays findable
    // through of().
    if (it != map.end() && it.value() == this) map.erase(it);
}

AuditTrail* AuditTrail::of(const Connection& db) {
    return attached().value(&db, nullptr);
}

// The name is kept even when the server refuses it, because setSessionVariable() has already
// stored it for the next session set-up. An empty login becomes SQL NULL and stops the triggers.
bool AuditTrail::setOperator(const QString& login) {
    m_operator = login;
    const SqlResult r = m_db.setSessionVariable(QString::fromLatin1(OperatorVariable),
                                                login.isEmpty() ? QVariant() : QVariant(login));
    if (!r.ok) qCWarning(lcAudit).noquote() << "the operator could not be set on the session:" << r.error;
    return r.ok;
}

bool AuditTrail::records(const QString& table) const {
    return isRecording() && isRecordedTable(table);
}

bool AuditTrail::isRecordedTable(const QString& table) {
    // The live list, the devices' logs and staging tables are written by devices and imports; the archive
    // is filled and emptied by the cascades of a recorded delete, and its purge is recorded as such.
    static const QSet<QString> skipped{QStringLiteral("hareketler"), QStringLiteral("islem_gecmisi"),
                                       QStringLiteral("hareketlogs"), QStringLiteral("hareket_tampon")};
    // The comparison ignores case, so "Hareketler" is skipped as well, and so is any table named
    // silinen_….
    const QString t = table.toLower();
    return !skipped.contains(t) && !t.startsWith(QLatin1String("silinen_"));
}

bool AuditTrail::isHiddenColumn(const QString& column) {
    static const QSet<QString> pictures{QStringLiteral("personelresmi"), QStringLiteral("resim"),
                                        QStringLiteral("ziyaretciresmi")};
    // Picture names are matched in lower case; which columns count as secret is decided by
    // SqlSecrets.
    return SqlSecrets::isSecretColumn(column) || pictures.contains(column.toLower());
}

QString AuditTrail::changesText(const QList<Change>& changes) {
    // If the same column appears twice in changes, the later entry overwrites the earlier one. The
    // output is compact, e.g. {"ad":{"eski":"A","yeni":"B"}}.
    QJsonObject o;
    for (const Change& c : changes) {
        if (isHiddenColumn(c.column))
            o.insert(c.column, QJsonObject{{QStringLiteral("degisti"), true}});
        else
            o.insert(c.column, QJsonObject{{QStringLiteral("eski"), jsonOfValue(c.before)},
                                           {QStringLiteral("yeni"), jsonOfValue(c.after)}});
    }
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString AuditTrail::kindText(Kind kind) {
    switch (kind) {
    case Kind::Insert:
        return QStringLiteral("Ekleme");
    case Kind::Update:
        return QStringLiteral("Değişiklik");
    case Kind::Delete:
        return QStringLiteral("Silme");
    case Kind::Restore:
        return QStringLiteral("Geri Alma");
    case Kind::Purge:
        return QStringLiteral("Kalıcı Silme");
    case Kind::Sql:
        return QStringLiteral("SQL");
    case Kind::SessionStart:
        return QStringLiteral("Oturum Açma");
    case Kind::SessionEnd:
        return QStringLiteral("Oturum Kapama");
    }
    // Reached only for a value outside the listed enumerators, which gets an empty text.
    return QString();
}

SqlResult AuditTrail::record(const QString& table, const QVariant& rowId, Kind kind,
                             const QList<Change>& changes, const QString& text) {
    return write(m_operator, table, rowId, kind, changes, text);
}

SqlResult AuditTrail::recordAs(const QString& operatorName, const QString& table, const QVariant& rowId,
                               Kind kind, const QString& text) {
    return write(operatorName, table, rowId, kind, {}, text);
}

SqlResult AuditTrail::write(const QString& operatorName, const QString& table, const QVariant& rowId,
                            Kind kind, const QList<Change>& changes, const QString& text) {
    // The id is left NULL so auto_increment assigns it. tarih comes from the client's clock,
    // whereas trigger records use the server's NOW(). eylem is not written, so these records
    // belong to no action. An empty change list or text is stored as NULL.
    return m_db.exec(
        QStringLiteral("insert into islem_gecmisi (id, tarih, kullanici, tablo, kayit_id, islem, "
                       "degisiklikler, aciklama) values (NULL, ?, ?, ?, ?, ?, ?, ?)"),
        {QDateTime::currentDateTime(), operatorName, table,
         rowId.isNull() ? QVariant() : QVariant(rowId.toLongLong()), kindText(kind),
         changes.isEmpty() ? QVariant() : QVariant(changesText(changes)),
         text.isEmpty() ? QVariant() : QVariant(text)});
}

QString AuditTrail::createTableSql() {
    // kayit_id is int unsigned, which is why the triggers store only ids in 0..4294967295. eylem
    // is part of new tables; installTriggers() adds it to older ones.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS `islem_gecmisi` (\n"
                          "  `id` int(11) unsigned NOT NULL auto_increment,\n"
                          "  `tarih` datetime NOT NULL,\n"
                          "  `kullanici` varchar(50) default NULL,\n"
                          "  `tablo` varchar(64) default NULL,\n"
                          "  `kayit_id` int(11) unsigned default NULL,\n"
                          "  `islem` varchar(20) default NULL,\n"
                          "  `degisiklikler` mediumtext,\n"
                          "  `aciklama` mediumtext,\n"
                          "  `eylem` int(11) unsigned default NULL,\n"
                          "  PRIMARY KEY (`id`),\n"
                          "  KEY `tarih` (`tarih`),\n"
                          "  KEY `tablo_kayit` (`tablo`, `kayit_id`),\n"
                          "  KEY `kullanici_tarih` (`kullanici`, `tarih`),\n"
                          "  KEY `eylem` (`eylem`)\n"
                          ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
}

namespace {
QString identifier(const QString& name) {
    // Doubles any backquote, e.g. a`b becomes `a``b`.
    return QLatin1Char('`') + QString(name).replace(QLatin1Char('`'), QLatin1String("``")) + QLatin1Char('`');
}

// A single-quoted SQL text literal.
QString text(const QString& value) {
    // Example: O'Brien becomes 'O''Brien', and a\b becomes 'a\\b', which the server reads back as
    // a\b.
    QString v = value;
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// The JSON key of a column, as a fragment `"name":` inside an SQL text literal.
QString jsonKey(const QString& column) {
    // Escapes for JSON first; text() later doubles the backslashes again for SQL. Example: column
    // a"b gives "a\"b":, and the SQL literal '"a\\"b":' yields "a\"b": on the server.
    QString k = column;
    k.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + k + QLatin1String("\":");
}

enum class Shape { Number, Bit, Text, Bytes };

// Any type not listed, such as varchar, date, datetime, enum or json, is treated as Text.
Shape shapeOf(const QString& dataType) {
    static const QSet<QString> numbers{
        QStringLiteral("tinyint"), QStringLiteral("smallint"), QStringLiteral("mediumint"),
        QStringLiteral("int"),     QStringLiteral("integer"),  QStringLiteral("bigint"),
        QStringLiteral("decimal"), QStringLiteral("numeric"),  QStringLiteral("float"),
        QStringLiteral("double"),  QStringLiteral("real"),     QStringLiteral("year")};
    static const QSet<QString> bytes{QStringLiteral("tinyblob"),   QStringLiteral("blob"),
                                     QStringLiteral("mediumblob"), QStringLiteral("longblob"),
                                     QStringLiteral("binary"),     QStringLiteral("varbinary")};
    const QString t = dataType.toLower();
    if (numbers.contains(t)) return Shape::Number;
    if (t == QLatin1String("bit")) return Shape::Bit;
    if (bytes.contains(t)) return Shape::Bytes;
    return Shape::Text;
}

// A value as changesText() stores it: numbers as numbers, dates and texts as JSON strings, bytes as their
// size, NULL as null.
QString jsonValue(const QString& ref, Shape shape) {
    switch (shape) {
    case Shape::Number:
        // A number cast to CHAR prints bare, which is already a valid JSON number. NULL becomes
        // the text null.
        return QStringLiteral("IFNULL(CAST(%1 AS CHAR), 'null')").arg(ref);
    case Shape::Bit:
        // Adding 0 turns a bit value into its integer, e.g. b'1' becomes 1.
        return QStringLiteral("IFNULL(CAST(%1 + 0 AS CHAR), 'null')").arg(ref);
    case Shape::Bytes:
        // Example: a 3-byte blob gives the JSON string "(3 bayt)".
        return QStringLiteral("IF(%1 IS NULL, 'null', CONCAT('\"(', LENGTH(%1), ' bayt)\"'))").arg(ref);
    case Shape::Text:
        break;
    }
    // JSON_QUOTE adds the quotes and escapes.
    return QStringLiteral("IFNULL(JSON_QUOTE(CAST(%1 AS CHAR)), 'null')").arg(ref);
}

bool isInteger(const QString& dataType) {
    static const QSet<QString> ints{QStringLiteral("tinyint"),   QStringLiteral("smallint"),
                                    QStringLiteral("mediumint"), QStringLiteral("int"),
                                    QStringLiteral("integer"),   QStringLiteral("bigint")};
    // Decimal and the other number types are left out, so only an integer id column can supply
    // kayit_id.
    return ints.contains(dataType.toLower());
}

// Passage tables hold the devices' passages, which the engine and the offline import write with
// `ellegiris` 0; only hand entries (and their later edits) are an operator's.
bool recordsHandEntriesOnly(const QString& table) {
    // Compared in lower case, like the other table checks.
    const QString t = table.toLower();
    return t == QLatin1String("personel_giriscikis") || t == QLatin1String("ziyaretci_giriscikis");
}

// Columns a device window keeps its link state in (up or down, failed attempts): written as the link
// goes, not an operator's change, so an update of only these leaves no record.
bool isLinkStateColumn(const QString& table, const QString& column) {
    return table.compare(QLatin1String("cihazlar"), Qt::CaseInsensitive) == 0 &&
           (column.compare(QLatin1String("durum"), Qt::CaseInsensitive) == 0 ||
            column.compare(QLatin1String("denemesayisi"), Qt::CaseInsensitive) == 0);
}

constexpr const char* TriggerPrefix = "gecmis_";
} // namespace

QString AuditTrail::triggerName(const QString& table, Event event) {
    // The prefix plus the table name is cut so that the suffix always fits. Example: a
    // 60-character table with "_degis" (6 characters) is cut to 58 characters, giving exactly 64.
    const char* suffix = event == Event::Insert ? "_ekle" : event == Event::Update ? "_degis" : "_sil";
    // Identifiers are at most 64 characters.
    return (QLatin1String(TriggerPrefix) + table).left(64 - int(qstrlen(suffix))) + QLatin1String(suffix);
}

QString AuditTrail::triggerBody(const QString& table, const QList<Column>& columns, Event event) {
    // Keys in the order changesText() writes them (QJsonObject sorts them).
    QList<Column> sorted = columns;
    // Sorting also makes the body text independent of column order, so installTriggers() sees the
    // same body on every run.
    std::sort(sorted.begin(), sorted.end(), [](const Column& a, const Column& b) { return a.name < b.name; });
    const QString row = event == Event::Delete ? QStringLiteral("OLD") : QStringLiteral("NEW");
    QStringList parts;
    // Stays NULL when the table has no integer id column.
    QString rowId = QStringLiteral("NULL");
    bool handEntries = false;
    for (const Column& c : sorted) {
        const QString oldRef = QStringLiteral("OLD.") + identifier(c.name);
        const QString newRef = QStringLiteral("NEW.") + identifier(c.name);
        const QString key = jsonKey(c.name);
        const Shape shape = shapeOf(c.dataType);
        if (c.name.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0 && isInteger(c.dataType)) {
            const QString ref = row + QLatin1Char('.') + identifier(c.name);
            // The server runs in strict mode, where an out-of-range kayit_id would fail the
            // statement being audited. A negative id is therefore stored as NULL instead.
            rowId = QStringLiteral("IF(%1 BETWEEN 0 AND 4294967295, %1, NULL)").arg(ref);
        }
        // Hand-entry filtering applies only when the table actually has an ellegiris column.
        if (c.name.compare(QLatin1String("ellegiris"), Qt::CaseInsensitive) == 0) handEntries = true;
        const bool hidden = isHiddenColumn(c.name);
        // For hidden columns the fragment is "col":{"degisti":true}, so no value is ever written.
        const QString changed = text(key + QStringLiteral("{\"degisti\":true}"));
        switch (event) {
        case Event::Update: {
            // Link-state columns add no part; an update that changes only them leaves every part
            // NULL, d stays empty and nothing is written.
            if (isLinkStateColumn(table, c.name)) break;
            // Byte for byte: a collation that ignores case or trailing blanks would hide such an edit.
            const QString same = shape == Shape::Text
                                     ? QStringLiteral("BINARY %1 <=> BINARY %2").arg(oldRef, newRef)
                                     : QStringLiteral("%1 <=> %2").arg(oldRef, newRef);
            // <=> is NULL-safe, so NULL→'x' counts as a change. CONCAT_WS skips NULL parts, so
            // unchanged columns drop out. Example: ad 'A'→'B' gives "ad":{"eski":"A","yeni":"B"}.
            parts << (hidden ? QStringLiteral("IF(NOT (%1), %2, NULL)").arg(same, changed)
                             : QStringLiteral("IF(NOT (%1), CONCAT(%2, %3, ',\"yeni\":', %4, '}'), NULL)")
                                   .arg(same, text(key + QStringLiteral("{\"eski\":")),
                                        jsonValue(oldRef, shape), jsonValue(newRef, shape)));
            break;
        }
        case Event::Insert:
            // On insert, a NULL column is omitted rather than recorded as null; delete does the
            // same with OLD.
            parts << (hidden ? QStringLiteral("IF(%1 IS NULL, NULL, %2)").arg(newRef, changed)
                             : QStringLiteral("IF(%1 IS NULL, NULL, CONCAT(%2, %3, '}'))")
                                   .arg(newRef, text(key + QStringLiteral("{\"eski\":null,\"yeni\":")),
                                        jsonValue(newRef, shape)));
            break;
        case Event::Delete:
            parts << (hidden ? QStringLiteral("IF(%1 IS NULL, NULL, %2)").arg(oldRef, changed)
                             : QStringLiteral("IF(%1 IS NULL, NULL, CONCAT(%2, %3, ',\"yeni\":null}'))")
                                   .arg(oldRef, text(key + QStringLiteral("{\"eski\":")),
                                        jsonValue(oldRef, shape)));
            break;
        }
    }
    QString when = QStringLiteral("@veltrana_kullanici IS NOT NULL");
    // An update is recorded when either the old or the new row is a hand entry, so turning a
    // device passage into a hand entry, or back, is still recorded.
    if (handEntries && recordsHandEntriesOnly(table))
        when += event == Event::Insert ? QStringLiteral(" AND NEW.`ellegiris` <> 0")
                : event == Event::Delete
                    ? QStringLiteral(" AND OLD.`ellegiris` <> 0")
                    : QStringLiteral(" AND (OLD.`ellegiris` <> 0 OR NEW.`ellegiris` <> 0)");
    // In the body, d gathers the non-NULL parts. The first record of a new NOW(6) value sets
    // @veltrana_eylem to its own LAST_INSERT_ID(), which later rows of the same statement carry in
    // eylem.
    const Kind kind = event == Event::Insert   ? Kind::Insert
                      : event == Event::Update ? Kind::Update
                                               : Kind::Delete;
    // NOW(6) is the start of the statement that fired the trigger, the same for each of its rows: a new
    // value starts a new action, whose first record's id the later rows carry.
    return QStringLiteral(
               "BEGIN\n"
               "  DECLARE d MEDIUMTEXT CHARACTER SET utf8mb4;\n"
               "  IF %1 THEN\n"
               "    SET d = CONCAT_WS(',', %2);\n"
               "    IF d <> '' THEN\n"
               "      IF @veltrana_eylem_an IS NULL OR @veltrana_eylem_an <> CAST(NOW(6) AS CHAR) THEN\n"
               "        SET @veltrana_eylem_an = CAST(NOW(6) AS CHAR), @veltrana_eylem = NULL;\n"
               "      END IF;\n"
               "      INSERT INTO islem_gecmisi (id, tarih, kullanici, tablo, kayit_id, islem, "
               "degisiklikler, "
               "eylem)\n"
               "        VALUES (NULL, NOW(), @veltrana_kullanici, %3, %4, %5, CONCAT('{', d, '}'), "
               "@veltrana_eylem);\n"
               "      IF @veltrana_eylem IS NULL THEN SET @veltrana_eylem = LAST_INSERT_ID(); END IF;\n"
               "    END IF;\n"
               "  END IF;\n"
               "END")
        .arg(when, parts.join(QStringLiteral(",\n      ")), text(table), rowId, text(kindText(kind)));
}

QString AuditTrail::installTriggers(Connection& db) {
    QStringList failed;
    const SqlResult have = db.exec(QStringLiteral(
        "select count(*) as n from information_schema.COLUMNS where TABLE_SCHEMA = DATABASE() and "
        "TABLE_NAME = 'islem_gecmisi' and COLUMN_NAME = 'eylem'"));
    // Any failure before the trigger loop returns at once and leaves every trigger as it was.
    if (!have.ok) return have.error;
    // A count of 0 means the history table predates the action column.
    if (have.value(0, QStringLiteral("n")).toInt() == 0) {
        const SqlResult add = db.exec(QStringLiteral("alter table islem_gecmisi add column `eylem` int(11) "
                                                     "unsigned default NULL, add key `eylem` (`eylem`)"));
        if (!add.ok) return QStringLiteral("islem_gecmisi.eylem: ") + add.error;
    }
    // TABLE_TYPE 'BASE TABLE' excludes views. Ordering by position keeps each table's column list
    // in a stable order.
    const SqlResult cols = db.exec(QStringLiteral(
        "select c.TABLE_NAME as t, c.COLUMN_NAME as c, c.DATA_TYPE as d from information_schema.COLUMNS c "
        "join information_schema.TABLES t on t.TABLE_SCHEMA = c.TABLE_SCHEMA and t.TABLE_NAME = c.TABLE_NAME "
        "where c.TABLE_SCHEMA = DATABASE() and t.TABLE_TYPE = 'BASE TABLE' "
        "order by c.TABLE_NAME, c.ORDINAL_POSITION"));
    if (!cols.ok) return cols.error;
    // QMap iterates by table name, so triggers are created in a fixed order.
    QMap<QString, QList<Column>> tables;
    for (int i = 0; i < cols.rows.size(); ++i) {
        const QString t = cols.value(i, QStringLiteral("t")).toString();
        if (isRecordedTable(t))
            tables[t] << Column{cols.value(i, QStringLiteral("c")).toString(),
                                cols.value(i, QStringLiteral("d")).toString()};
    }
    // likePattern() escapes the underscore in gecmis_, which LIKE would otherwise take as any
    // single character.
    const SqlResult existing =
        db.exec(QStringLiteral(
                    "select TRIGGER_NAME as n, EVENT_OBJECT_TABLE as t, ACTION_STATEMENT as s from "
                    "information_schema.TRIGGERS where TRIGGER_SCHEMA = DATABASE() and TRIGGER_NAME like ?"),
                {Connection::likePattern(QLatin1String(TriggerPrefix)) + QLatin1Char('%')});
    if (!existing.ok) return existing.error;
    QHash<QString, QPair<QString, QString>> current; // name -> (table, body)
    for (int i = 0; i < existing.rows.size(); ++i)
        current.insert(existing.value(i, QStringLiteral("n")).toString(),
                       {existing.value(i, QStringLiteral("t")).toString(),
                        existing.value(i, QStringLiteral("s")).toString()});
    QSet<QString> wanted;
    for (auto it = tables.cbegin(); it != tables.cend(); ++it) {
        for (Event e : {Event::Insert, Event::Update, Event::Delete}) {
            const QString name = triggerName(it.key(), e);
            const QString body = triggerBody(it.key(), it.value(), e);
            wanted.insert(name);
            const auto now = current.constFind(name);
            // A trigger is left alone when its table and stored body both match, so a rerun with
            // nothing changed runs no DDL for it.
            if (now != current.cend() && now->first == it.key() && now->second == body) continue;
            const char* when = e == Event::Insert ? "INSERT" : e == Event::Update ? "UPDATE" : "DELETE";
            // The drop comes before the create. The first failure stops that pair, and a failed
            // create leaves the table without that trigger until the next run.
            for (const QString& sql :
                 {QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(identifier(name)),
                  QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 FOR EACH ROW %4")
                      .arg(identifier(name), QLatin1String(when), identifier(it.key()), body)}) {
                const SqlResult r = db.exec(sql);
                if (!r.ok) {
                    failed << QStringLiteral("%1: %2").arg(name, r.error);
                    break;
                }
            }
        }
    }
    // Drops every trigger with the prefix that was not wanted this time, e.g. the triggers of a
    // table that is now skipped.
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        if (wanted.contains(it.key())) continue;
        const SqlResult r = db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(identifier(it.key())));
        if (!r.ok) failed << QStringLiteral("%1: %2").arg(it.key(), r.error);
    }
    // Empty when everything succeeded; otherwise one "name: error" entry per failure, joined by ";
    // ".
    return failed.join(QStringLiteral("; "));
}

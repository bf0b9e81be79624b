#include "platform/db/AuditTrail.h"

#include "platform/db/DbError.h"
#include "platform/db/JsonValue.h"
#include "platform/db/SqlSecrets.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>

namespace {
// Trails by connection; the console has one, on its main thread.
QHash<const Connection*, AuditTrail*>& attached() {
    static QHash<const Connection*, AuditTrail*> map;
    return map;
}
} // namespace

AuditTrail::AuditTrail(Connection& db) : m_db(db) {
    attached().insert(&db, this);
}

AuditTrail::~AuditTrail() {
    auto& map = attached();
    auto it = map.find(&m_db);
    if (it != map.end() && it.value() == this) map.erase(it);
}

AuditTrail* AuditTrail::of(const Connection& db) {
    return attached().value(&db, nullptr);
}

bool AuditTrail::records(const QString& table) const {
    // The live list and staging tables are written by devices and imports; the archive is written by the
    // cascades, and its purge is recorded as such by the data module.
    static const QSet<QString> skipped{QStringLiteral("hareketler"), QStringLiteral("islem_gecmisi"),
                                       QStringLiteral("hareketlogs"), QStringLiteral("hareket_tampon"),
                                       QStringLiteral("silinen_personel_kartlari")};
    return isRecording() && !skipped.contains(table.toLower());
}

bool AuditTrail::isHiddenColumn(const QString& column) {
    static const QSet<QString> pictures{QStringLiteral("personelresmi"), QStringLiteral("resim"),
                                        QStringLiteral("ziyaretciresmi")};
    return SqlSecrets::isSecretColumn(column) || pictures.contains(column.toLower());
}

QString AuditTrail::changesText(const QList<Change>& changes) {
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
    }
    return QString();
}

SqlResult AuditTrail::record(const QString& table, const QVariant& rowId, Kind kind,
                             const QList<Change>& changes, const QString& text) {
    return m_db.exec(
        QStringLiteral("insert into islem_gecmisi (id, tarih, kullanici, tablo, kayit_id, islem, "
                       "degisiklikler, aciklama) values (NULL, ?, ?, ?, ?, ?, ?, ?)"),
        {QDateTime::currentDateTime(), m_operator, table,
         rowId.isNull() ? QVariant() : QVariant(rowId.toLongLong()), kindText(kind),
         changes.isEmpty() ? QVariant() : QVariant(changesText(changes)),
         text.isEmpty() ? QVariant() : QVariant(text)});
}

QString AuditTrail::createTableSql() {
    return QStringLiteral("CREATE TABLE IF NOT EXISTS `islem_gecmisi` (\n"
                          "  `id` int(11) unsigned NOT NULL auto_increment,\n"
                          "  `tarih` datetime NOT NULL,\n"
                          "  `kullanici` varchar(50) default NULL,\n"
                          "  `tablo` varchar(64) default NULL,\n"
                          "  `kayit_id` int(11) unsigned default NULL,\n"
                          "  `islem` varchar(20) default NULL,\n"
                          "  `degisiklikler` mediumtext,\n"
                          "  `aciklama` mediumtext,\n"
                          "  PRIMARY KEY (`id`),\n"
                          "  KEY `tarih` (`tarih`),\n"
                          "  KEY `tablo_kayit` (`tablo`, `kayit_id`),\n"
                          "  KEY `kullanici_tarih` (`kullanici`, `tarih`)\n"
                          ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
}

AuditedChange::AuditedChange(Connection& db, const QString& table) : m_db(db), m_table(table) {
    AuditTrail* trail = AuditTrail::of(db);
    if (!trail || !trail->records(table)) return;
    m_transaction.emplace(db);
    m_trail = trail;
}

AuditedChange::~AuditedChange() = default;

void AuditedChange::commit(const QVariant& rowId, AuditTrail::Kind kind,
                           const QList<AuditTrail::Change>& changes) {
    if (!m_trail) return;
    const SqlResult a = m_trail->record(m_table, rowId, kind, changes);
    if (!a.ok) throw DbError::fromResult(a, QStringLiteral("insert into islem_gecmisi"));
    m_trail = nullptr;
    m_transaction->commit();
}

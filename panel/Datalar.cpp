/*
 * Builds the panel's one database connection, the decision engine and the device-list model at
 * construction, with statement timeouts taken from the configured answer time. baglantikur then
 * runs a fixed order of steps: open the connection, find or create the event-log table, load the
 * device list, load the door group names (which are handed on to the device list), and count the
 * hareketler rows. isci and Panelislem both go through runLogged, so every failed statement is
 * logged and recorded the same way.
 */
#include "panel/Datalar.h"

#include "core/recording/EngineSql.h"
#include "panel/DeviceTable.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDatalar, "veltrana.panel.data")

Tdatalar::Tdatalar(const AccessSettings& settings, QObject* parent)
    : QObject(parent), m_settings(settings), m_baglanti(QStringLiteral("panel")) {
    // A statement of a decision fails within its answer time instead of waiting for a hung server.
    m_baglanti.setTimeouts(Connection::timeoutsFor(m_settings.CevapSuresi));
    // The engine and the device table both use m_baglanti. The table is given this module as its
    // Qt parent, so it is deleted with the module, while the engine is owned through unique_ptr.
    m_engine = std::make_unique<GecisKontrol>(m_baglanti, m_settings, GecisKontrol::Mode::Panel, nullptr);
    m_cihaztable = new DeviceTable(m_baglanti, this);
    m_cihaztable->setSelect(QStringLiteral("select * from cihazlar order by cihazno"));
}

Tdatalar::~Tdatalar() = default;

bool Tdatalar::baglantikur() {
    // The open result and isOpen() are both checked. If either fails, the connection's last error
    // is kept and nothing else is opened.
    if (!m_baglanti.open(m_settings.connection()) || !m_baglanti.isOpen()) {
        m_lastError = m_baglanti.lastError();
        qCWarning(lcDatalar).noquote() << m_lastError;
        return false;
    }
    // The result is not checked here. A missing or uncreatable event-log table is only logged, and
    // baglantikur still goes on and returns true.
    ensureHareketLogs();
    m_cihaztable->open();
    openKapiGruplari();
    // `harekettable` is opened for its statement only: nothing in the panel reads its rows, so they are
    // counted rather than kept in memory.
    const SqlResult h = m_baglanti.execCount(QStringLiteral("select * from hareketler order by tarih, saat"));
    if (!h.ok) qCWarning(lcDatalar).noquote() << "hareketler could not be opened:" << h.error;
    m_lastError.clear();
    return true;
}

QString Tdatalar::hareketLogsCreateSql(const QString& table) {
    return QStringLiteral("CREATE TABLE `%1` (`id` int(11) unsigned NOT NULL auto_increment, "
                          "`cihazno` smallint(6) default '0', `kartno` varchar(20) default NULL, "
                          "`gecis_tip` tinyint(4) NOT NULL default '0', `yil` smallint(8) default '2000', "
                          "`ay` smallint(8) default '1', `gun` smallint(8) default '1', "
                          "`saat` smallint(8) default '0', `dakika` smallint(8) default '0', "
                          "`saniye` smallint(8) default '0', PRIMARY KEY (`id`)) "
                          "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4")
        .arg(table);
}

bool Tdatalar::ensureHareketLogs() {
    // This is reset on every call, so after a reconnect that finds the table, createdHareketLogs()
    // is false even if an earlier start created it.
    m_createdHareketLogs = false;
    const SqlResult tables = m_baglanti.exec(QStringLiteral("show tables"));
    if (!tables.ok) {
        qCWarning(lcDatalar).noquote() << "the table list could not be read:" << tables.error;
        return false;
    }
    // Table names are case-sensitive on Linux servers: an existing table in another letter case is the one
    // the rows go into. The exact name wins when both exist.
    QString found;
    for (const QSqlRecord& row : tables.rows) {
        const QString name = row.value(0).toString();
        if (name.compare(QLatin1String("HareketLogs"), Qt::CaseInsensitive) != 0) continue;
        // Example: the rows "hareketlogs" then "HareketLogs" give "HareketLogs", because the exact
        // name replaces an earlier match. The rows "HAREKETLOGS" then "hareketlogs" give
        // "HAREKETLOGS", because the first match is kept.
        if (found.isEmpty() || name == QLatin1String("HareketLogs")) found = name;
    }
    if (!found.isEmpty()) {
        m_hareketLogs = found;
        return true;
    }
    m_hareketLogs = QStringLiteral("HareketLogs");
    // The table is created through isci, so a failed CREATE is logged and recorded like any other
    // statement.
    const SqlResult r = isci(hareketLogsCreateSql(m_hareketLogs));
    m_createdHareketLogs = r.ok;
    if (r.ok) qCInfo(lcDatalar) << "created the event-log table HareketLogs";
    return r.ok;
}

bool Tdatalar::openKapiGruplari() {
    const SqlResult r = m_baglanti.exec(QStringLiteral("select * from kapi_gruplari"));
    if (!r.ok) {
        qCWarning(lcDatalar).noquote() << "door groups could not be read:" << r.error;
        return false;
    }
    // The names are cleared only after a successful read, so a failed read keeps the previous door
    // group names.
    m_kapiGruplari.clear();
    for (int i = 0; i < r.numRows; ++i)
        m_kapiGruplari.insert(r.value(i, QStringLiteral("id")).toInt(),
                              r.value(i, QStringLiteral("kapi_adi")).toString());
    m_cihaztable->setDoorGroups(m_kapiGruplari);
    return true;
}

// The statement text with its bound values is built only when the statement fails.
SqlResult Tdatalar::runLogged(const char* runner, const QString& sql, const QVariantList& binds) {
    const SqlResult r = m_baglanti.exec(sql, binds);
    if (!r.ok) {
        const QString text = renderSql(sql, binds);
        qCWarning(lcDatalar).noquote() << runner << "statement failed:" << r.error << "|" << text;
        sql_hata_yaz(text, r.errorNumber);
    }
    return r;
}

SqlResult Tdatalar::isci(const QString& sql, const QVariantList& binds) {
    return runLogged("isci", sql, binds);
}

SqlResult Tdatalar::Panelislem(const QString& sql, const QVariantList& binds) {
    return runLogged("Panelislem", sql, binds);
}

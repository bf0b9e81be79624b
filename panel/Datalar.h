#pragma once

#include "core/decision/GecisKontrol.h"
#include "core/settings/AccessSettings.h"
#include "platform/db/Connection.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>

class DeviceTable;

// The panel's data module: the one database connection, its statement runners and datasets, and the
// decision engine (created with the module, so its repeat filter starts from its initial values).
class Tdatalar : public QObject {
    Q_OBJECT

public:
    explicit Tdatalar(const AccessSettings& settings, QObject* parent = nullptr);
    ~Tdatalar() override;

    Connection& baglanti() { return m_baglanti; }
    GecisKontrol& engine() { return *m_engine; }
    const AccessSettings& settings() const { return m_settings; }

    // Opens the connection, makes sure the event-log table exists, opens the datasets. False with
    // lastError() when the server cannot be reached.
    bool baglantikur();
    QString lastError() const { return m_lastError; }

    // The event-log table as the server names it: "HareketLogs", or the letter case it already had.
    QString hareketLogsTable() const { return m_hareketLogs; }
    // True when this start created the event-log table.
    bool createdHareketLogs() const { return m_createdHareketLogs; }

    // Statement runners of the module; a failure is logged (and written to Log.ini) and returned.
    SqlResult isci(const QString& sql, const QVariantList& binds = {});
    SqlResult Panelislem(const QString& sql, const QVariantList& binds = {});

    DeviceTable* cihaztable() { return m_cihaztable; }
    // `kapigruptable`: door group names by id.
    const QHash<int, QString>& kapigruptable() const { return m_kapiGruplari; }
    bool openKapiGruplari();

    static QString hareketLogsCreateSql(const QString& table);

private:
    bool ensureHareketLogs();
    SqlResult runLogged(const char* runner, const QString& sql, const QVariantList& binds);

    AccessSettings m_settings;
    Connection m_baglanti;
    std::unique_ptr<GecisKontrol> m_engine;
    DeviceTable* m_cihaztable = nullptr;
    QHash<int, QString> m_kapiGruplari;
    QString m_hareketLogs = QStringLiteral("HareketLogs");
    bool m_createdHareketLogs = false;
    QString m_lastError;
};

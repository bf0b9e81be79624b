#pragma once

#include "console/data/Saatler.h"
#include "core/settings/AccessSettings.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/Query.h"
#include "platform/db/ScriptRunner.h"

#include <QObject>
#include <array>
#include <functional>
#include <memory>

class GecisKontrol;

// The console's data module: the one database connection, the statement runners, the scratch queries and
// the standing datasets every window binds to, the schema upgrade, and the cascades that keep the
// permission matrix and the deleted-personnel archive in step with the datasets.
//
// Failures: baglantikur() returns false only when the server cannot be reached; after that a failing
// statement (an Update.ini entry, a missing table) throws DbError with the server's message, as every
// cascade and archive operation does. Upgrade statements never throw (sessizcalistir).
class TDatalar : public QObject {
    Q_OBJECT
public:
    // The settings object belongs to the main window and outlives the module.
    explicit TDatalar(const AccessSettings& settings, QObject* parent = nullptr);
    ~TDatalar() override;

    // Creation handler (run by the constructor): the restart schedule from Saatler.ini, the pending-insert
    // and user-edit markers cleared, the engine's repeat filter reset, the run-time values of access.ini.
    void DataModuleCreate();
    // Connects (access.ini [login]), runs Update.ini, upgrades the schema, makes sure a user exists, opens
    // the standing datasets, empties hareketler and reads the personnel field labels.
    bool baglantikur();
    // Upgrade level 0..7 of the version row in islemtable's current row.
    int VersiyonKontrol();
    // Runs upgrade steps level+1 .. 7.
    void V_Update(int level);
    // One upgrade step (1..7); any other number does nothing.
    void veritabani_update(int step);
    // Runs a statement, swallowing any error.
    void sessizcalistir(const QString& sql);
    void UpdateIniCalistir();

    // Level of a version v1.v2.v3.v4 (the thresholds of the upgrade steps).
    static int versionLevel(int v1, int v2, int v3, int v4);
    // The statements of an upgrade step, in order, version rows included.
    static QStringList upgradeStatements(int step);

    // The operator's personnel scope: the where text the login builds from the operator's lists, written
    // from integers only (empty: all personnel). The personnel list and the deleted-personnel archive then
    // hold only the persons in it, and an archived person outside it is neither restored nor purged.
    void setPersonelScope(const QString& filter);
    const QString& personelScope() const { return m_personelScope; }
    // Why the change history cannot be kept on this database (its table or triggers could not be made);
    // empty when it is kept.
    const QString& historyProblem() const { return m_historyProblem; }
    // " select * from <table> where <filter> order by kartno", without the where for an empty filter.
    static QString personelQuery(const QString& table, const QString& filter);

    // The deleted-personnel archive, for its window. Restores the focused person of SilinenPersonelTable
    // (all rows or none, in one transaction) and re-reads the lists; nothing when the archive is empty,
    // a warning instead for a person outside the scope. True when restored.
    bool GeriAl();
    // Asks the purge question (UYARI, Yes/No); on Yes deletes the focused archived person's passages,
    // permissions and row for good, in one transaction; a person outside the scope gets a warning
    // instead. True when purged.
    bool purgeArchivedPerson();

    // The decision engine of this console, on the module's connection.
    GecisKontrol& gecis() { return *m_gecis; }

    const AccessSettings& settings() const { return m_settings; }

    // Components.
    Connection baglanti;
    ScriptRunner isci;
    Query islemtable;
    Dataset islem2table;

    // Standing datasets, opened by baglantikur in this order.
    Dataset usertable;
    Dataset cihaztable;
    Dataset cihazkontrol;
    Dataset kapi_yetkitable; // the focused group's rows, fetched by grup_id
    Dataset kapigruptable;
    Dataset gruptable;
    Dataset guntable;
    Dataset gundetaytable; // detail of guntable (id -> gun_id)
    Dataset ozelizintable; // the focused person's rows, fetched by personel_id
    Dataset PersonelTable;
    Dataset GirisCikisTable; // the focused person's passages, fetched by personel_id
    Dataset SilinenPersonelTable;
    Dataset sirkettable;
    Dataset departmantable;
    Dataset bolumtable;
    Dataset harekettable;
    Dataset ziyarettable;
    Dataset ziyaretcitable;
    Dataset kartlartable;
    Dataset z_kapiyetkitable;
    Dataset z_giriscikistable;
    // The live monitor's photo query; not opened here.
    Dataset ResimTable;

    // Daily restart schedule (Saatler.ini).
    Saatler saatler;

    // Personnel field labels (at most 20 characters) and their show-in-reports flags.
    struct Alan {
        QString baslik;
        quint8 goster = 1;
    };
    Alan sirketAlan, departmanAlan, bolumAlan, unvanAlan;
    QString plakaNoBaslik;

    // Pending-insert markers: 1 = a new row was started and is not yet posted.
    int cihazYeniKayit = 0;
    int grupYeniKayit = 0;
    // The users window's edit mark.
    bool kullaniciDuzenleme = false;

    // The MW device window (device family 2) hooks: press its "Güncelle", stop its polling timer.
    std::function<void()> mwGuncelle;
    std::function<void()> mwPollingDurdur;

private:
    void setUpDatasets();
    // Whether the focused archived person is within the scope; warns (UYARI) with `refusal` when not.
    bool archivedInScope(const QString& refusal);
    QString m_personelScope;
    QString m_historyProblem;
    // A detail whose rows are fetched from the server for the master's focused row (by an index) instead
    // of holding every row of the table in memory: a site keeps millions of passages, and the matrix has
    // a row per device and group.
    struct KeyedDetail {
        Dataset* ds = nullptr;
        Dataset* master = nullptr;
        QString select; // "select * from <table> where <link>=?"
        QString order;  // " order by ..." or empty
        QVariant shownKey;
    };
    void followMaster(KeyedDetail& d);
    void openForMaster(KeyedDetail& d);
    void createFirstUser();
    void readFieldLabels();
    void run(const QString& sql);
    // Runs the statements in one transaction: all or none.
    void runTransaction(const QStringList& statements, const std::function<void()>& more = {});

    void PersonelTableBeforeDelete(Dataset& ds);
    void PersonelTableAfterPost(Dataset& ds);
    void cihaztableNewRecord(Dataset& ds);
    void cihaztableAfterPost(Dataset& ds);
    void cihaztableAfterCancel(Dataset& ds);
    void cihaztableBeforeDelete(Dataset& ds);
    void cihaztableAfterDelete(Dataset& ds);
    void gruptableNewRecord(Dataset& ds);
    void gruptableAfterPost(Dataset& ds);
    void gruptableAfterCancel(Dataset& ds);
    void gruptableAfterDelete(Dataset& ds);
    void gruptableBeforeDelete(Dataset& ds);

    const AccessSettings& m_settings;
    std::array<KeyedDetail, 3> m_keyedDetails;
    std::unique_ptr<GecisKontrol> m_gecis;
};

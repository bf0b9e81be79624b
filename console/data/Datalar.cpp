#include "console/data/Datalar.h"

#include "console/pdks/OfflineImport.h"
#include "platform/db/AuditTrail.h"
#include "platform/db/ServerLock.h"
#include "platform/db/WideColumns.h"

#include "core/auth/PasswordHash.h"
#include "core/decision/GecisKontrol.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"

#include <QElapsedTimer>
#include <QHash>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDatalar, "veltrana.console.data")

namespace {
// Records the purge of the focused archived person in the history, when one is kept: the archive's rows
// are not recorded one by one.
void recordArchiveChange(Connection& db, Dataset& archived, AuditTrail::Kind kind) {
    AuditTrail* trail = AuditTrail::of(db);
    if (!trail || !trail->records(QStringLiteral("personel_kartlari"))) return;
    QList<AuditTrail::Change> what;
    for (const char* column : {"kartno", "adi", "soyadi"})
        what << AuditTrail::Change{QLatin1String(column), {}, archived.value(QLatin1String(column))};
    const SqlResult r =
        trail->record(QStringLiteral("personel_kartlari"), archived.value(QStringLiteral("id")), kind, what);
    if (!r.ok) throw DbError::fromResult(r, QStringLiteral("insert into islem_gecmisi"));
}

// Keeps the history of the module's connection; a child object, so it goes with the module.
class AuditHolder : public QObject {
public:
    AuditHolder(Connection& db, QObject* parent) : QObject(parent), trail(db) {}
    AuditTrail trail;
};

// The history table is an addition beside the versioned schema: created when missing, whatever the version,
// with the triggers that record each row an operator's statement changes (made again when a table's columns
// changed since). The console goes on when they cannot be made; the returned reason is logged and shown to
// the operator after the login.
QString createAuditTable(Connection& db) {
    const SqlResult have =
        db.exec(QStringLiteral("select count(*) as n from information_schema.TABLES where "
                               "TABLE_SCHEMA = DATABASE() and TABLE_NAME = 'islem_gecmisi'"));
    if (!have.ok || have.value(0, QStringLiteral("n")).toInt() == 0) {
        const SqlResult r = db.exec(AuditTrail::createTableSql());
        if (!r.ok) {
            qCWarning(lcDatalar).noquote() << "the change history table could not be created:" << r.error;
            return r.error;
        }
    }
    const QString failed = AuditTrail::installTriggers(db);
    if (!failed.isEmpty())
        qCWarning(lcDatalar).noquote() << "the change history triggers could not be made:" << failed;
    return failed;
}

// Indexes of personel_giriscikis that databases made before them lack: the engine's lookup of the latest
// passage at a device (antipassback) and the passage reports' (grouped by the server in their order).
// Definitions as in schema/access.sql.
struct PassageIndex {
    const char* name;
    const char* columns;
};
constexpr PassageIndex kPassageIndexes[] = {
    {"personel_cihaz_tarih_saat", "personel_id,cihaz,tarih,saat"},
    {"rapor", "personel_id,tarih,kapi,saat,cihaz,giris_izin,giris_cikis,gecis_tip"},
    {"rapor_kapi_tarih", "kapi,tarih,personel_id,saat,cihaz,giris_izin,giris_cikis,gecis_tip"},
    {"rapor_kapi_personel", "kapi,personel_id,tarih,saat,cihaz,giris_izin,giris_cikis,gecis_tip"},
    {"rapor_tarih", "tarih,personel_id,kapi,saat,cihaz,giris_izin,giris_cikis,gecis_tip"},
};

// A connection of its own for a schema change: rebuilding a table of years of passages or events may take
// minutes, longer than the module's connection waits for an answer. Nothing (with a warning naming what) when
// it cannot be opened.
std::unique_ptr<Connection> patientConnection(Connection& db, const QString& suffix, const char* what) {
    auto c = std::make_unique<Connection>(db.name() + suffix);
    Connection::Timeouts patient;
    patient.readSeconds = 3600;
    patient.writeSeconds = 3600;
    c->setTimeouts(patient);
    if (c->open(db.params())) return c;
    qCWarning(lcDatalar).noquote() << what << c->lastError();
    return nullptr;
}

// Columns older databases have narrower than what is stored in them now, as schema/access.sql defines them:
// password hashes, the panel's raw enrolment numbers (up to 19 digits and a sign), and the offline import's
// staging table. A value that does not fit is refused, never cut, so these are widened at each connection
// that finds them narrow. A failure is logged and the console goes on.
void widenColumns(Connection& db) {
    QList<WideColumn> wanted{
        {QStringLiteral("users"), QStringLiteral("sifre"), 255, QStringLiteral("varchar(255) default NULL")},
        {QStringLiteral("HareketLogs"), QStringLiteral("kartno"), 20,
         QStringLiteral("varchar(20) default NULL")},
    };
    wanted += OfflineImport::stagingColumns();
    QString error;
    const QList<WideColumn> narrow = WideColumns::narrower(db, wanted, &error);
    if (!error.isEmpty()) qCWarning(lcDatalar).noquote() << "the column widths could not be read:" << error;
    if (narrow.isEmpty()) return;
    if (auto builder = patientConnection(db, QStringLiteral("_widen"), "the columns were not widened:"))
        WideColumns::widen(*builder, narrow);
}

// Adds the missing ones, and rebuilds one of these names whose columns differ (an earlier definition of the
// report index); nothing else about the table changes. A failure is logged and the console goes on: the
// indexes only make things faster.
void addPassageIndexes(Connection& db) {
    const SqlResult have = db.exec(QStringLiteral(
        "select INDEX_NAME as name, group_concat(COLUMN_NAME order by SEQ_IN_INDEX separator ',') as columns "
        "from information_schema.STATISTICS where TABLE_SCHEMA = DATABASE() and TABLE_NAME = "
        "'personel_giriscikis' group by INDEX_NAME"));
    if (!have.ok) {
        qCWarning(lcDatalar).noquote()
            << "the indexes of personel_giriscikis could not be read:" << have.error;
        return;
    }
    QHash<QString, QString> columnsOf;
    for (const QSqlRecord& r : have.rows)
        columnsOf.insert(r.value(0).toString().toLower(), r.value(1).toString().toLower());
    QStringList changes;
    for (const PassageIndex& i : kPassageIndexes) {
        const QString name = QLatin1String(i.name);
        const QString columns = QLatin1String(i.columns);
        if (columnsOf.value(name) == columns) continue;
        if (columnsOf.contains(name)) changes << QStringLiteral("drop KEY `%1`").arg(name);
        QStringList quoted;
        for (const QString& c : columns.split(QLatin1Char(',')))
            quoted << QLatin1Char('`') + c + QLatin1Char('`');
        changes << QStringLiteral("add KEY `%1` (%2)").arg(name, quoted.join(QStringLiteral(", ")));
    }
    if (changes.isEmpty()) return;
    // One statement, one pass over the table.
    const QString sql =
        QStringLiteral("alter table personel_giriscikis ") + changes.join(QStringLiteral(", "));
    const auto builder =
        patientConnection(db, QStringLiteral("_index"), "the indexes of personel_giriscikis were not added:");
    if (!builder) return;
    QElapsedTimer took;
    took.start();
    const SqlResult r = builder->exec(sql);
    if (r.ok)
        qCInfo(lcDatalar).noquote() << "personel_giriscikis:" << changes.join(QStringLiteral(", ")) << "in"
                                    << took.elapsed() << "ms";
    else
        qCWarning(lcDatalar).noquote() << "the indexes of personel_giriscikis were not added:" << r.error;
}
} // namespace

namespace {
QString n2s(const QVariant& v) {
    return v.isNull() ? QString() : QString::number(v.toLongLong());
}

// Each module has a connection of its own name (tests create several in turn).
QString connectionName() {
    static int count = 0;
    return QStringLiteral("baglanti_%1").arg(++count);
}
} // namespace

TDatalar::TDatalar(const AccessSettings& settings, QObject* parent)
    : QObject(parent), baglanti(connectionName()), isci(baglanti), islemtable(baglanti),
      islem2table(baglanti), usertable(baglanti), cihaztable(baglanti), cihazkontrol(baglanti),
      kapi_yetkitable(baglanti), kapigruptable(baglanti), gruptable(baglanti), guntable(baglanti),
      gundetaytable(baglanti), ozelizintable(baglanti), PersonelTable(baglanti), GirisCikisTable(baglanti),
      SilinenPersonelTable(baglanti), sirkettable(baglanti), departmantable(baglanti), bolumtable(baglanti),
      harekettable(baglanti), ziyarettable(baglanti), ziyaretcitable(baglanti), kartlartable(baglanti),
      z_kapiyetkitable(baglanti), z_giriscikistable(baglanti), ResimTable(baglanti), m_settings(settings) {
    setObjectName(QStringLiteral("Datalar"));
    // The module's connection keeps the change history for as long as the module lives.
    new AuditHolder(baglanti, this);
    m_gecis = std::make_unique<GecisKontrol>(baglanti, settings, GecisKontrol::Mode::Console, nullptr);
    // The recorders bound hareketler after each insert; the live dataset then shows what is left.
    m_gecis->setLiveTableChanged([this] {
        if (harekettable.isActive()) harekettable.refresh();
    });
    setUpDatasets();
    DataModuleCreate();
}

TDatalar::~TDatalar() {
    // Details go before their masters, the connection last (members are destroyed in reverse order).
    m_gecis.reset();
}

void TDatalar::setUpDatasets() {
    struct Standing {
        Dataset* ds;
        const char* name;
        const char* sql;
    };
    const Standing standing[] = {
        {&usertable, "usertable", "select * from users"},
        {&cihaztable, "cihaztable", "select * from cihazlar order by cihazno"},
        {&cihazkontrol, "cihazkontrol", "select * from cihazlar order by cihazno"},
        {&kapi_yetkitable, "kapi_yetkitable", "select * from kapi_yetkileri order by cihazno, grup_id"},
        {&kapigruptable, "kapigruptable", "select * from kapi_gruplari"},
        {&gruptable, "gruptable", "select * from gruplar"},
        {&guntable, "guntable", "select * from gunler"},
        {&gundetaytable, "gundetaytable", "select * from gun_detay"},
        {&ozelizintable, "ozelizintable", "select * from ozel_izinler"},
        {&PersonelTable, "PersonelTable", "select * from personel_kartlari order by kartno"},
        {&GirisCikisTable, "GirisCikisTable",
         "select * from personel_giriscikis order by tarih desc, saat desc"},
        {&SilinenPersonelTable, "SilinenPersonelTable",
         "select * from silinen_personel_kartlari order by kartno"},
        {&sirkettable, "sirkettable", "select * from kodlar_sirket"},
        {&departmantable, "departmantable", "select * from kodlar_departman"},
        {&bolumtable, "bolumtable", "select * from kodlar_bolum"},
        {&harekettable, "harekettable", "select * from hareketler order by id desc"},
        {&ziyarettable, "ziyarettable", "select * from ziyaretci_kartlari ORDER BY  tarih_basla desc"},
        {&ziyaretcitable, "ziyaretcitable", "select * from ziyaretci_bilgileri"},
        {&kartlartable, "kartlartable", "select * from kartlar order by kartno"},
        {&z_kapiyetkitable, "z_kapiyetkitable", "select * from z_kapiyetkileri order by cihazno"},
        {&z_giriscikistable, "z_giriscikistable", "select * from ziyaretci_giriscikis order by tarih,saat"},
    };
    for (const Standing& s : standing) {
        s.ds->setObjectName(QLatin1String(s.name));
        s.ds->setSql(QString::fromUtf8(s.sql));
    }
    islemtable.setObjectName(QStringLiteral("islemtable"));
    islem2table.setObjectName(QStringLiteral("islem2table"));
    ResimTable.setObjectName(QStringLiteral("ResimTable"));

    // The photos stay on the server: each is read for the focused person only (80 MB for 10,000 persons).
    PersonelTable.setDeferredFields({QStringLiteral("personelresmi")});
    SilinenPersonelTable.setDeferredFields({QStringLiteral("personelresmi")});

    kapi_yetkitable.setMaster(&gruptable, QStringLiteral("id"), QStringLiteral("grup_id"));
    gundetaytable.setMaster(&guntable, QStringLiteral("id"), QStringLiteral("gun_id"));
    // The link still fills personel_id of a new row and posts a pending edit before the person changes.
    ozelizintable.setMaster(&PersonelTable, QStringLiteral("id"), QStringLiteral("personel_id"));
    GirisCikisTable.setMaster(&PersonelTable, QStringLiteral("id"), QStringLiteral("personel_id"));
    m_keyedDetails[0] = {&ozelizintable,
                         &PersonelTable,
                         QStringLiteral("select * from ozel_izinler where personel_id=?"),
                         QString(),
                         {}};
    m_keyedDetails[1] = {&GirisCikisTable,
                         &PersonelTable,
                         QStringLiteral("select * from personel_giriscikis where personel_id=?"),
                         QStringLiteral(" order by tarih desc, saat desc"),
                         {}};
    m_keyedDetails[2] = {&kapi_yetkitable,
                         &gruptable,
                         QStringLiteral("select * from kapi_yetkileri where grup_id=?"),
                         QStringLiteral(" order by cihazno, grup_id"),
                         {}};
    for (KeyedDetail& d : m_keyedDetails) {
        // Connected after the link's own handlers, so the detail has let go of the old row first.
        auto follow = [this, &d] { followMaster(d); };
        connect(d.master, &Dataset::currentChanged, d.ds, follow);
        connect(d.master, &Dataset::reset, d.ds, follow);
        connect(d.master, &Dataset::rowChanged, d.ds, [this, &d](int row) {
            if (row == d.master->currentRow()) followMaster(d);
        });
    }

    using E = Dataset::Event;
    auto bind = [this](Dataset& ds, E e, void (TDatalar::*handler)(Dataset&)) {
        ds.addHandler(e, [this, handler](Dataset& d) { (this->*handler)(d); });
    };
    // A cascade and the row it belongs to are deleted together or not at all.
    PersonelTable.setDeleteInTransaction(true);
    cihaztable.setDeleteInTransaction(true);
    gruptable.setDeleteInTransaction(true);
    bind(PersonelTable, E::BeforeDelete, &TDatalar::PersonelTableBeforeDelete);
    bind(PersonelTable, E::AfterPost, &TDatalar::PersonelTableAfterPost);
    bind(cihaztable, E::NewRecord, &TDatalar::cihaztableNewRecord);
    bind(cihaztable, E::AfterPost, &TDatalar::cihaztableAfterPost);
    bind(cihaztable, E::AfterCancel, &TDatalar::cihaztableAfterCancel);
    bind(cihaztable, E::BeforeDelete, &TDatalar::cihaztableBeforeDelete);
    bind(cihaztable, E::AfterDelete, &TDatalar::cihaztableAfterDelete);
    bind(gruptable, E::NewRecord, &TDatalar::gruptableNewRecord);
    bind(gruptable, E::AfterPost, &TDatalar::gruptableAfterPost);
    bind(gruptable, E::AfterCancel, &TDatalar::gruptableAfterCancel);
    bind(gruptable, E::AfterDelete, &TDatalar::gruptableAfterDelete);
    bind(gruptable, E::BeforeDelete, &TDatalar::gruptableBeforeDelete);
}

void TDatalar::DataModuleCreate() {
    saatler = Saatler::load(Saatler::path());
    cihazYeniKayit = 0;
    grupYeniKayit = 0;
    kullaniciDuzenleme = false;
    m_gecis->resetRepeatFilter();
}

bool TDatalar::baglantikur() {
    const ConnectionParams params = m_settings.connection();
    if (!baglanti.open(params)) {
        qCWarning(lcDatalar).noquote() << baglanti.lastError();
        return false;
    }
    // One console upgrades at a time, across machines and cluster nodes: a second one waits here, then finds
    // the schema current and does nothing.
    ServerLock upgrading(params, QStringLiteral("veltrana-schema:%1").arg(params.database));
    QString lockError;
    if (!upgrading.acquire(300, &lockError)) {
        qCWarning(lcDatalar).noquote() << "the schema upgrade lock could not be taken:" << lockError;
        baglanti.close();
        return false;
    }
    UpdateIniCalistir();

    try {
        islemtable.setSql(QStringLiteral("select * from version where id=\"1\""));
        islemtable.open();
        if (islemtable.isEmpty())
            V_Update(0);
        else
            V_Update(VersiyonKontrol());
    } catch (const DbError& e) {
        qCInfo(lcDatalar).noquote() << "no schema version (" << e.message() << "), upgrading from the start";
        V_Update(0);
    }

    widenColumns(baglanti);
    m_historyProblem = createAuditTable(baglanti);
    addPassageIndexes(baglanti);
    usertable.open();
    if (usertable.isEmpty()) createFirstUser();
    upgrading.release();

    cihaztable.setSql(QStringLiteral("select * from cihazlar order by cihazno"));
    cihaztable.open();
    cihazkontrol.open();
    kapigruptable.open();
    gruptable.open();
    openForMaster(m_keyedDetails[2]);
    guntable.open();
    gundetaytable.open();

    PersonelTable.setSql(personelQuery(QStringLiteral("personel_kartlari"), m_personelScope));
    PersonelTable.open();
    openForMaster(m_keyedDetails[0]);
    openForMaster(m_keyedDetails[1]);
    SilinenPersonelTable.setSql(personelQuery(QStringLiteral("silinen_personel_kartlari"), m_personelScope));
    SilinenPersonelTable.open();
    sirkettable.open();
    departmantable.open();
    bolumtable.open();

    // Every console connection starts with an empty live movement table.
    islemtable.exec(QStringLiteral("truncate hareketler"));

    harekettable.setSql(QStringLiteral("select * from hareketler order by id desc"));
    harekettable.open();
    ziyarettable.open();
    ziyaretcitable.open();
    kartlartable.open();
    z_kapiyetkitable.open();
    z_giriscikistable.open();

    readFieldLabels();
    return true;
}

void TDatalar::openForMaster(KeyedDetail& d) {
    const QVariant key = d.master->isActive() && d.master->currentRow() >= 0
                             ? d.master->value(QStringLiteral("id"))
                             : QVariant();
    // No row (or one not yet posted) has no details; -1 matches none, where 0 would list unknown cards.
    const qint64 id = key.isNull() ? -1 : key.toLongLong();
    d.ds->setSql(d.select + d.order, {id});
    d.ds->open();
    d.shownKey = key;
}

void TDatalar::followMaster(KeyedDetail& d) {
    if (!d.ds->isActive()) return;
    const QVariant key = d.master->isActive() && d.master->currentRow() >= 0
                             ? d.master->value(QStringLiteral("id"))
                             : QVariant();
    if (key.isNull() == d.shownKey.isNull() && key.toLongLong() == d.shownKey.toLongLong()) return;
    openForMaster(d);
}

void TDatalar::UpdateIniCalistir() {
    const IniFile ini(programFile(QStringLiteral("Update.ini")));
    const QString section = QStringLiteral("DataUpdate");
    int count = ini.readInteger(section, QStringLiteral("SatirSayisi"), 0);
    if (count < 1) count = 100;
    for (int n = 1; n <= count; ++n) {
        const QString text = ini.readString(section, QStringLiteral("Update%1").arg(n));
        if (text.size() <= 5) continue;
        // The site's own statements: run as written, a failure stops the start-up.
        isci.setScript(text);
        isci.execute();
    }
}

void TDatalar::sessizcalistir(const QString& sql) {
    isci.setScript(sql);
    try {
        isci.execute();
    } catch (const DbError& e) {
        qCDebug(lcDatalar).noquote() << "upgrade statement skipped:" << e.message();
    }
}

void TDatalar::createFirstUser() {
    const ConnectionParams params = m_settings.connection();
    const QString hash = PasswordHash::hash(params.password);
    if (hash.isEmpty()) throw DbError(QStringLiteral("the first user's password could not be hashed"));
    // Never store a cut hash: a column too narrow even after widening stops here.
    const SqlResult r = baglanti.exec(
        QStringLiteral("SELECT DATA_TYPE, CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS "
                       "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'users' AND COLUMN_NAME = 'sifre'"));
    const QVariant length = r.value(0, QStringLiteral("CHARACTER_MAXIMUM_LENGTH"));
    if (r.ok && !length.isNull() && length.toLongLong() < hash.size())
        throw DbError(QStringLiteral("users.sifre holds %1 characters, too few for a password hash of %2; "
                                     "widen it to varchar(255)")
                          .arg(length.toLongLong())
                          .arg(hash.size()));
    usertable.append();
    usertable.setValue(QStringLiteral("kullanici"), params.user);
    usertable.setValue(QStringLiteral("sifre"), hash);
    usertable.setValue(QStringLiteral("programyetkisi"), 1);
    // Full rights: otherwise nobody could open a window, give rights or repair it from the program.
    usertable.setValue(QStringLiteral("yetki"), 1);
    for (const char* list : {"sirketyetki", "departmanyetki", "bolumyetki", "grupyetki"})
        usertable.setValue(QLatin1String(list), QString(QLatin1String("")));
    usertable.post();
    qCInfo(lcDatalar).noquote() << "created the first user" << params.user;
}

void TDatalar::readFieldLabels() {
    auto alan = [](const QString& caption, const QString& flag, int def) {
        Alan a;
        a.baslik = caption.left(20);
        a.goster = AccessSettings::toByte(flag, def);
        return a;
    };
    sirketAlan = alan(m_settings.sirket, m_settings.sirketgoster, 1);
    departmanAlan = alan(m_settings.departman, m_settings.departmangoster, 1);
    bolumAlan = alan(m_settings.bolum, m_settings.bolumgoster, 1);
    unvanAlan = alan(m_settings.unvan, m_settings.unvangoster, 0);
    plakaNoBaslik = m_settings.PlakaNo.left(20);
}

void TDatalar::run(const QString& sql) {
    isci.setScript(sql);
    isci.execute();
}

void TDatalar::runTransaction(const QStringList& statements, const std::function<void()>& more) {
    baglanti.transaction([&] {
        for (const QString& sql : statements)
            run(sql);
        if (more) more();
    });
}

// Cascades -------------------------------------------------------------------------------------------------

void TDatalar::PersonelTableBeforeDelete(Dataset& ds) {
    // Runs inside the dataset's delete transaction: a person whose card is already archived, or any other
    // failure, leaves the person, the passages and the permissions where they were.
    const QString n = n2s(ds.value(QStringLiteral("id")));
    run(QStringLiteral("insert into silinen_personel_kartlari  select * from personel_kartlari where "
                       "personel_kartlari.id=\"%1\"")
            .arg(n));
    run(QStringLiteral("insert into silinen_personel_giriscikis  select * from personel_giriscikis where "
                       "personel_id=\"%1\"")
            .arg(n));
    run(QStringLiteral(
            "insert into silinen_ozel_izinler  select * from ozel_izinler where personel_id=\"%1\"")
            .arg(n));
    run(QStringLiteral("delete from personel_giriscikis where personel_id=\"%1\"").arg(n));
    run(QStringLiteral("delete from ozel_izinler where personel_id=\"%1\"").arg(n));
}

void TDatalar::PersonelTableAfterPost(Dataset& ds) {
    ds.refresh();
}

void TDatalar::cihaztableNewRecord(Dataset&) {
    cihazYeniKayit = 1;
}

void TDatalar::cihaztableAfterPost(Dataset& ds) {
    if (cihazYeniKayit != 1) {
        cihazYeniKayit = 0;
        return;
    }
    cihazYeniKayit = 2;
    const QString c = n2s(ds.value(QStringLiteral("cihazno")));
    run(QStringLiteral("delete from kapi_yetkileri where cihazno=\"%1\"").arg(c));
    run(QStringLiteral(
            "insert into kapi_yetkileri (id, cihazno, herzamanyetki, grup_id, parmakiziyetki, kartyetki, "
            "sifreyetki) select NULL, \"") +
        c + QStringLiteral("\", \"1\", id, \"1\", \"1\", \"1\" from gruplar"));
    kapi_yetkitable.refresh();

    // Per group only the row with the smallest id survives.
    islem2table.setSql(
        QStringLiteral("select * from kapi_yetkileri where cihazno=\"%1\" order by  grup_id,id").arg(c));
    islem2table.open();
    islem2table.first();
    if (!islem2table.isEmpty()) {
        QVariant remembered = islem2table.value(QStringLiteral("grup_id"));
        islem2table.next();
        while (!islem2table.eof()) {
            const QVariant g = islem2table.value(QStringLiteral("grup_id"));
            if (DatasetFilter::compare(g, remembered) == 0 && g.isNull() == remembered.isNull()) {
                islem2table.setValue(QStringLiteral("grup_id"), -3);
                islem2table.post();
            } else {
                remembered = g;
            }
            islem2table.next();
        }
    }
    islem2table.close();
    run(QStringLiteral("delete from kapi_yetkileri where grup_id=\"-3\""));
    if (m_settings.cihazmodel == 2 && mwGuncelle) mwGuncelle();
}

void TDatalar::cihaztableAfterCancel(Dataset&) {
    cihazYeniKayit = 0;
}

void TDatalar::cihaztableBeforeDelete(Dataset& ds) {
    run(QStringLiteral("delete from kapi_yetkileri where cihazno=\"") +
        n2s(ds.value(QStringLiteral("cihazno"))) + QLatin1Char('"'));
    kapi_yetkitable.refresh();
}

void TDatalar::cihaztableAfterDelete(Dataset&) {
    cihazYeniKayit = 0;
    if (m_settings.cihazmodel == 2) {
        if (mwPollingDurdur) mwPollingDurdur();
        if (mwGuncelle) mwGuncelle();
    }
}

void TDatalar::gruptableNewRecord(Dataset&) {
    grupYeniKayit = 1;
}

void TDatalar::gruptableAfterPost(Dataset& ds) {
    if (grupYeniKayit != 1) {
        grupYeniKayit = 0;
        return;
    }
    grupYeniKayit = 2;
    run(QStringLiteral(
            "insert into kapi_yetkileri (id, cihazno, herzamanyetki, grup_id, parmakiziyetki, kartyetki, "
            "sifreyetki) select NULL, cihazno, \"1\",") +
        n2s(ds.value(QStringLiteral("id"))) +
        QStringLiteral(", \"1\", \"1\", \"1\" from cihazlar order by cihazno"));
    kapi_yetkitable.refresh();
}

void TDatalar::gruptableAfterCancel(Dataset&) {
    grupYeniKayit = 0;
}

void TDatalar::gruptableAfterDelete(Dataset&) {
    grupYeniKayit = 0;
}

void TDatalar::gruptableBeforeDelete(Dataset& ds) {
    run(QStringLiteral("delete from kapi_yetkileri where grup_id=\"") + n2s(ds.value(QStringLiteral("id"))) +
        QLatin1Char('"'));
}

// Scope and archive ----------------------------------------------------------------------------------------

QString TDatalar::personelQuery(const QString& table, const QString& filter) {
    if (filter.isEmpty()) return QStringLiteral(" select * from %1 order by kartno").arg(table);
    return QStringLiteral(" select * from %1 where %2 order by kartno").arg(table, filter);
}

void TDatalar::setPersonelScope(const QString& filter) {
    if (filter == m_personelScope) return;
    m_personelScope = filter;
    // Both lists of persons follow it, the live one and the archive alike.
    for (auto [ds, table] : {std::pair{&PersonelTable, "personel_kartlari"},
                             std::pair{&SilinenPersonelTable, "silinen_personel_kartlari"}}) {
        const bool wasOpen = ds->isActive();
        ds->setSql(personelQuery(QLatin1String(table), m_personelScope));
        if (wasOpen) ds->open();
    }
}

bool TDatalar::archivedInScope(const QString& refusal) {
    if (m_personelScope.isEmpty()) return true;
    // Asked of the server for the row itself, whatever list the focus came from.
    const QString sql =
        QStringLiteral("select id from silinen_personel_kartlari where id=? and (%1)").arg(m_personelScope);
    const SqlResult r = baglanti.exec(sql, {SilinenPersonelTable.value(QStringLiteral("id"))});
    if (!r.ok) throw DbError::fromResult(r, sql);
    if (!r.isEmpty()) return true;
    dialogs().message(QStringLiteral("UYARI"), refusal, Dialogs::Icon::Warning, Dialogs::Ok, Dialogs::Ok);
    return false;
}

bool TDatalar::GeriAl() {
    if (!SilinenPersonelTable.isActive() || SilinenPersonelTable.isEmpty()) return false;
    if (!archivedInScope(QStringLiteral("Bu personel yetki alanınızın dışında; kaydı geri alınamaz.")))
        return false;
    const QString n = n2s(SilinenPersonelTable.value(QStringLiteral("id")));
    const QString close = QStringLiteral("\"");
    runTransaction({
        QStringLiteral("insert into personel_kartlari select * from silinen_personel_kartlari where "
                       "silinen_personel_kartlari.id=\"") +
            n + close,
        QStringLiteral("insert into personel_giriscikis select * from silinen_personel_giriscikis where "
                       "personel_id=\"") +
            n + close,
        QStringLiteral("insert into ozel_izinler select * from silinen_ozel_izinler where personel_id=\"") +
            n + close,
        QStringLiteral("delete from silinen_personel_kartlari where id=\"") + n + close,
        QStringLiteral("delete from silinen_personel_giriscikis where personel_id=\"") + n + close,
        QStringLiteral("delete from silinen_ozel_izinler where personel_id=\"") + n + close,
    });
    PersonelTable.refresh();
    GirisCikisTable.refresh();
    ozelizintable.refresh();
    SilinenPersonelTable.refresh();
    return true;
}

bool TDatalar::purgeArchivedPerson() {
    if (!SilinenPersonelTable.isActive() || SilinenPersonelTable.isEmpty()) return false;
    if (!archivedInScope(QStringLiteral("Bu personel yetki alanınızın dışında; kaydı silinemez.")))
        return false;
    const QString question = QStringLiteral(
        "Bu personelin bilgilerini tamamen silmek üzeresiniz...\nBu işlem sonucu seçili personel'e ait "
        "tüm kayıtlar geri alınamayacak şekilde silinecektir.  \n\nPersonelin kaydını silmek "
        "istediğinize emin misiniz?");
    if (!dialogs().ask(QStringLiteral("UYARI"), question, Dialogs::Icon::Warning)) return false;
    const QString n = n2s(SilinenPersonelTable.value(QStringLiteral("id")));
    runTransaction(
        {
            QStringLiteral("Delete From silinen_personel_giriscikis where Personel_id=\"%1\"").arg(n),
            QStringLiteral("Delete From silinen_ozel_izinler where Personel_id=\"%1\"").arg(n),
        },
        [this] {
            recordArchiveChange(baglanti, SilinenPersonelTable, AuditTrail::Kind::Purge);
            SilinenPersonelTable.remove();
        });
    return true;
}

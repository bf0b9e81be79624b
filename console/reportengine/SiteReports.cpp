/*
 * Builds two reports on the shared report machinery, with the helpers around them. The roll call
 * turns the door-group setting into counted devices (doorsSetting, then countedDevices). It then
 * builds a union statement of people and open-visit visitors whose latest counted granted passage
 * is an entry, and json turns a filled report into a nested time, count and groups object. The
 * change history validates its filters, builds a date-bounded statement with optional filters and
 * grouping by action, and formats each stored change record through changesText.
 */
#include "console/reportengine/SiteReports.h"

#include "console/reportengine/PassageReports.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTime>

namespace {
// Field names are ASCII literals, so Latin-1 decoding is exact; the type defaults to Text.
ReportColumn column(const char* field, const QString& caption,
                    ReportColumn::Type type = ReportColumn::Type::Text) {
    ReportColumn c;
    c.field = QString::fromLatin1(field);
    c.caption = caption;
    c.type = type;
    return c;
}
} // namespace

namespace RollCall {

// Empty parts are skipped, and a part that is not an integer, is negative or repeats is dropped,
// keeping first-seen order: "3, 5,,x,5,-1" gives 3 and 5.
QList<qint64> doorsSetting(const QString& text) {
    QList<qint64> ids;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (ok && id >= 0 && !ids.contains(id)) ids << id;
    }
    return ids;
}

// No door groups means every antipassback group counts; the list comes back in cihazno order, and
// a failed query throws DbError carrying the statement.
QList<qint64> countedDevices(Connection& db, const QList<qint64>& doors) {
    const QString sql =
        doors.isEmpty()
            ? QStringLiteral(
                  "select c.cihazno from cihazlar c, kapi_gruplari k where c.kapi_grubu = k.id and "
                  "k.antipassback = 1 order by c.cihazno")
            : QStringLiteral("select c.cihazno from cihazlar c where c.kapi_grubu in %1 order by c.cihazno")
                  .arg(PassageReports::idList(doors));
    const SqlResult r = db.exec(sql);
    if (!r.ok) throw DbError::fromResult(r, sql);
    QList<qint64> devices;
    for (const QSqlRecord& rec : r.rows)
        devices << rec.value(0).toLongLong();
    return devices;
}

QStringList countedDoorNames(Connection& db, const QList<qint64>& doors) {
    const QString sql =
        doors.isEmpty()
            ? QStringLiteral("select id, kapi_adi from kapi_gruplari where antipassback = 1 order by id")
            : QStringLiteral("select id, kapi_adi from kapi_gruplari where id in %1 order by id")
                  .arg(PassageReports::idList(doors));
    const SqlResult r = db.exec(sql);
    if (!r.ok) throw DbError::fromResult(r, sql);
    QStringList names;
    for (const QSqlRecord& rec : r.rows) {
        const QString name = rec.value(1).toString().trimmed();
        // A blank name falls back to the group's number, e.g. id 7 gives "Kapı grubu 7", so the
        // note never lists an empty name.
        names << (name.isEmpty() ? QStringLiteral("Kapı grubu %1").arg(rec.value(0).toLongLong()) : name);
    }
    return names;
}

QString countedDoorsNote(const QStringList& names) {
    return names.isEmpty() ? QStringLiteral("Sayılan kapı yok.")
                           : QStringLiteral("Sayılan kapılar: ") + names.join(QStringLiteral(", "));
}

Report build(const Options& o) {
    // The counted devices as a list rebuilt from numbers: the server checks each passage against it instead
    // of joining the device and door tables for every passage it reads.
    QStringList numbers;
    for (qint64 d : o.devices)
        numbers << QString::number(d);
    // No counted device: "in (null)" matches no passage.
    const QString devices = numbers.isEmpty() ? QStringLiteral("null") : numbers.join(QLatin1Char(','));
    // The restriction is pasted as the where clause of a personnel id subquery; only a blank one
    // means no scope.
    const QString scope = o.restriction.trimmed().isEmpty()
                              ? QString()
                              : QStringLiteral("select id from personel_kartlari where ") + o.restriction;
    // Each person's latest granted passage at a counted device, read newest first by the index
    // personel_tarih_saat (person, date, time and, inside the index, the id): the first granted passage at a
    // counted device ends the search, so a person costs a few index entries, not their whole history (the
    // covering index rapor would be read whole and sorted per person). Inside when it is an entry.
    QString sql =
        QStringLiteral(
            "select 'Personel' as tur, concat_ws(' ', p.adi, p.soyadi) as adisoyadi, p.kartno, "
            "s.aciklama as sirket, d.aciklama as departman, b.aciklama as bolum, g.kapi, g.cihaz, g.tarih, "
            "g.saat, "
            "'' as ziyaret_edilen "
            "from personel_kartlari p "
            "join personel_giriscikis g on g.id = (select g2.id from personel_giriscikis g2 force index "
            "(personel_tarih_saat) where g2.personel_id = "
            "p.id and g2.giris_izin = 1 and g2.cihaz in (%1) order by g2.tarih desc, g2.saat desc, g2.id "
            "desc "
            "limit 1) "
            "left join kodlar_sirket s on s.id = p.sirket_kod "
            "left join kodlar_departman d on d.id = p.departman_kod "
            "left join kodlar_bolum b on b.id = p.bolum_kod "
            "where g.giris_cikis = 1")
            .arg(devices);
    // People are scoped by their own id.
    if (!scope.isEmpty()) sql += QStringLiteral(" and p.id in (%1)").arg(scope);
    // Visitors of an open visit, unless their latest counted passage is an exit.
    sql += QStringLiteral(
               " union all "
               "select 'Ziyaretçi', zb.adisoyadi, zk.kartno, zb.firma, 'Ziyaretçiler', '', g.kapi, g.cihaz, "
               "coalesce(g.tarih, date(zk.tarih_basla)), coalesce(g.saat, time(zk.tarih_basla)), "
               "concat_ws(' ', v.adi, v.soyadi) "
               "from ziyaretci_kartlari zk "
               "join ziyaretci_bilgileri zb on zb.id = zk.ziyaretci_id "
               "left join ziyaretci_giriscikis g on g.id = (select g2.id from ziyaretci_giriscikis g2 where "
               "g2.ziyaret_id = zk.id and g2.giris_izin = 1 and g2.cihaz in (%1) order by g2.tarih desc, "
               "g2.saat desc, g2.id desc limit 1) "
               "left join personel_kartlari v on v.id = zk.ziyaret_edilen "
               "where zk.cikis_durum = 0 and coalesce(g.giris_cikis, 1) = 1")
               .arg(devices);
    // Visitors are scoped by the person they visit, so a visitor of someone outside the
    // restriction is not shown.
    if (!scope.isEmpty()) sql += QStringLiteral(" and zk.ziyaret_edilen in (%1)").arg(scope);
    // The union takes its column names from the person select, so these aliases order both parts,
    // and all visitors carry the department 'Ziyaretçiler' and sort together. A visitor with no
    // counted granted passage still appears, dated by the visit's start, since the left join
    // leaves g empty and coalesce treats the missing direction as an entry.
    sql += QStringLiteral(" order by departman, adisoyadi");

    using T = ReportColumn::Type;
    // Door and device are numbers in the rows; each column gets a lookup statement selecting a
    // number and its name.
    ReportColumn kapi = column("kapi", QStringLiteral("Kapı"), T::Number);
    kapi.lookupSql = QStringLiteral("select id, kapi_adi from kapi_gruplari");
    ReportColumn cihaz = column("cihaz", QStringLiteral("Cihaz"), T::Number);
    cihaz.lookupSql = QStringLiteral("select cihazno, cihazadi from cihazlar");
    Report r;
    r.setColumns({column("departman", QStringLiteral("Departman")),
                  column("adisoyadi", QStringLiteral("Adı Soyadı")),
                  column("kartno", QStringLiteral("Kart No")), column("tur", QStringLiteral("Tür")),
                  column("sirket", QStringLiteral("Şirket")), column("bolum", QStringLiteral("Bölüm")), kapi,
                  cihaz, column("tarih", QStringLiteral("Giriş Tarihi"), T::Date),
                  column("saat", QStringLiteral("Giriş Saati"), T::Time),
                  column("ziyaret_edilen", QStringLiteral("Ziyaret Edilen"))});
    r.title = QStringLiteral("Şu An İçeridekiler");
    r.caption = r.title;
    r.statement.sql = sql;
    // json reads groups as contiguous row ranges, which the statement's order by departman
    // provides.
    r.setGroupFields({QStringLiteral("departman")});
    r.setCount(QStringLiteral("adisoyadi"), Report::Count::Rows);
    return r;
}

QJsonObject json(const Report& r, const QDateTime& time) {
    // Columns are looked up by field name, so json does not depend on their position in the
    // report.
    const int name = r.columnOf(QStringLiteral("adisoyadi")), card = r.columnOf(QStringLiteral("kartno")),
              kind = r.columnOf(QStringLiteral("tur")), door = r.columnOf(QStringLiteral("kapi")),
              date = r.columnOf(QStringLiteral("tarih")), clock = r.columnOf(QStringLiteral("saat"));
    auto person = [&](int row) {
        // A person with no date (a null tarih) gets an empty since; otherwise date and time are
        // joined to the minute, dropping seconds.
        const QDate d = r.value(row, date).toDate();
        const QTime t = r.value(row, clock).toTime();
        return QJsonObject{
            {QStringLiteral("name"), r.text(row, name)},
            {QStringLiteral("card"), r.text(row, card)},
            {QStringLiteral("kind"), r.text(row, kind)},
            {QStringLiteral("door"), r.text(row, door)},
            {QStringLiteral("since"),
             d.isValid() ? QDateTime(d, t).toString(QStringLiteral("yyyy-MM-ddTHH:mm")) : QString()}};
    };
    QJsonArray groups;
    for (const Report::Group& g : r.groups()) {
        QJsonArray people;
        // Each group covers count consecutive rows from first, in the report's row order.
        for (int row = g.first; row < g.first + g.count; ++row)
            people.append(person(row));
        groups.append(QJsonObject{{QStringLiteral("name"), g.text}, {QStringLiteral("people"), people}});
    }
    return QJsonObject{{QStringLiteral("time"), time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))},
                       {QStringLiteral("count"), r.total()},
                       {QStringLiteral("groups"), groups}};
}

} // namespace RollCall

namespace ChangeHistory {

QString validate(const Filters& f) {
    // Both ends must be set; a single day (to equal to from) is allowed.
    if (!f.from.isValid() || !f.to.isValid()) return QStringLiteral("Tarih Seçimi Yapılmamış...");
    if (f.to < f.from) return QStringLiteral("Bitiş tarihi başlangıç tarihinden önce olamaz.");
    return QString();
}

QString changesText(const QString& json) {
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    // Anything that is not a JSON object, including invalid JSON, is returned unchanged.
    if (!doc.isObject()) return json; // not a change record: shown as stored
    auto shown = [](const QJsonValue& v) {
        if (v.isNull() || v.isUndefined()) return QStringLiteral("(boş)");
        if (v.isString()) return v.toString();
        // Up to 15 significant digits, so 2.5 stays "2.5" and a whole number prints without a
        // fraction.
        if (v.isDouble()) return QString::number(v.toDouble(), 'g', 15);
        // Booleans, arrays and objects are written as compact JSON by wrapping them in an array
        // and cutting off the brackets: true becomes "[true]" and then "true".
        return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact))
            .mid(1)
            .chopped(1);
    };
    QStringList parts;
    const QJsonObject changes = doc.object();
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        const QJsonObject c = it.value().toObject();
        // A degisti flag shows only that the field changed, and a null old value shows just the
        // new one; otherwise the text is old → new. A missing eski is undefined rather than null,
        // so it takes the arrow branch and shows "(boş) →" before the new value.
        if (c.value(QStringLiteral("degisti")).toBool())
            parts << QStringLiteral("%1: değişti").arg(it.key());
        else if (c.value(QStringLiteral("eski")).isNull())
            parts << QStringLiteral("%1: %2").arg(it.key(), shown(c.value(QStringLiteral("yeni"))));
        else
            parts << QStringLiteral("%1: %2 → %3")
                         .arg(it.key(), shown(c.value(QStringLiteral("eski"))),
                              shown(c.value(QStringLiteral("yeni"))));
    }
    return parts.join(QStringLiteral(", "));
}

// The date_format pattern's percent signs sit in the argument text, which arg does not scan again,
// so only %1 in the template is replaced.
Report build(const Filters& f) {
    // An action is named by its first record (the statement's rows carry its id in `eylem`), its time and
    // operator; the group rows sort by that number, so actions stay in the order they were made.
    QString sql =
        QStringLiteral("select date(tarih) as gun, time(tarih) as saat, kullanici, tablo, kayit_id, islem, "
                       "degisiklikler, "
                       "aciklama%1 from islem_gecmisi where tarih >= ? and tarih < ?")
            .arg(f.byAction ? QStringLiteral(", concat(coalesce(eylem, id), ' - ', date_format(tarih, "
                                             "'%d.%m.%Y %H:%i:%s'), ' - ', ifnull(kullanici, '')) as "
                                             "eylem")
                            : QString());
    // The upper bound is midnight after to, with a strict less-than, so the whole last day is
    // included; from equal to to gives a one-day window.
    QVariantList binds{QDateTime(f.from, QTime(0, 0)), QDateTime(f.to.addDays(1), QTime(0, 0))};
    // Each optional filter appends its condition and its bind together, so binds stay in
    // placeholder order.
    if (!f.operatorName.isEmpty()) {
        sql += QStringLiteral(" and kullanici = ?");
        binds << f.operatorName;
    }
    if (!f.table.isEmpty()) {
        sql += QStringLiteral(" and tablo = ?");
        binds << f.table;
    }
    // rowId 0 is a real filter; only a negative id means every row.
    if (f.rowId >= 0) {
        sql += QStringLiteral(" and kayit_id = ?");
        binds << f.rowId;
    }
    sql += QStringLiteral(" order by id");
    using T = ReportColumn::Type;
    ReportColumn changes = column("degisiklikler", QStringLiteral("Değişiklikler"));
    // The stored change record is shown through changesText rather than as raw JSON.
    changes.format = [](const QVariant& v) { return changesText(v.toString()); };
    Report r;
    r.setColumns(
        {column("gun", QStringLiteral("Tarih"), T::Date), column("saat", QStringLiteral("Saat"), T::Time),
         column("kullanici", QStringLiteral("Kullanıcı")), column("tablo", QStringLiteral("Tablo")),
         column("kayit_id", QStringLiteral("Kayıt No"), T::Number), column("islem", QStringLiteral("İşlem")),
         changes, column("aciklama", QStringLiteral("Açıklama"))});
    // Only in this form does the statement select eylem, so the column and the grouping by it
    // exist only here; eylem is put first.
    if (f.byAction) {
        QList<ReportColumn> columns = r.columns();
        columns.prepend(column("eylem", QStringLiteral("İşlem Grubu")));
        r.setColumns(columns);
        r.setGroupFields({QStringLiteral("eylem")});
    }
    r.title = QStringLiteral("İşlem Geçmişi");
    r.caption =
        QStringLiteral("%1 - %2  İşlem Geçmişi")
            .arg(f.from.toString(QStringLiteral("dd.MM.yyyy")), f.to.toString(QStringLiteral("dd.MM.yyyy")));
    r.statement.sql = sql;
    r.statement.binds = binds;
    r.setCount(QStringLiteral("islem"), Report::Count::Rows);
    return r;
}

} // namespace ChangeHistory

/*
 * Runs the SQL behind the permission window's operations on kapi_yetkileri: changes go through
 * isci, the data module's script runner, and reads go through the connection. repair works in a
 * fixed order: it removes rows of unknown groups, then rows of unknown devices, then duplicates,
 * and only then adds missing pairs, so the insert step sees the cleaned table. Each public
 * operation starts by writing any pending edit of kapi_yetkitable and ends by re-reading it.
 */
#include "console/personnel/PermissionMatrix.h"

#include "console/data/Datalar.h"

#include <QSet>
#include <QSqlRecord>

namespace PermissionMatrix {

namespace {
void run(TDatalar& d, const QString& sql) {
    d.isci.setScript(sql);
    d.isci.execute();
}

// A failed read becomes a DbError carrying the statement, so repair stops at the first read that
// fails.
SqlResult read(TDatalar& d, const QString& sql) {
    const SqlResult r = d.baglanti.exec(sql);
    if (!r.ok) throw DbError::fromResult(r, sql);
    return r;
}

// Column 0 of every row; a null stays out of the list.
QList<qint64> column0(const SqlResult& r) {
    QList<qint64> out;
    for (const QSqlRecord& rec : r.rows)
        if (!rec.isNull(0)) out << rec.value(0).toLongLong();
    return out;
}

// Builds the key of a (device, group) pair: device 3 and group 7 give "3/7". A null side is
// spelled null, so two null sides still compare equal.
QString pairKey(const QVariant& device, const QVariant& group) {
    return (device.isNull() ? QStringLiteral("null") : QString::number(device.toLongLong())) +
           QLatin1Char('/') + (group.isNull() ? QStringLiteral("null") : QString::number(group.toLongLong()));
}
} // namespace

QString idList(const QList<qint64>& ids) {
    if (ids.isEmpty()) return QStringLiteral("(\"\")");
    QStringList quoted;
    for (qint64 id : ids)
        quoted << QLatin1Char('"') + QString::number(id) + QLatin1Char('"');
    return QLatin1Char('(') + quoted.join(QLatin1Char(',')) + QLatin1Char(')');
}

void repair(TDatalar& d) {
    // A pending edit of a matrix row is written first, so the re-read below cannot lose or revive it.
    d.kapi_yetkitable.checkBrowseMode();

    const QList<qint64> groups = column0(read(d, QStringLiteral("select id from gruplar")));
    run(d, QStringLiteral("delete from kapi_yetkileri where (not (grup_id in %1)) or isnull(grup_id)")
               .arg(idList(groups)));

    const QList<qint64> devices = column0(read(d, QStringLiteral("select cihazno from cihazlar")));
    run(d, QStringLiteral("delete from kapi_yetkileri where (not (cihazno in %1)) or isnull(cihazno)")
               .arg(idList(devices)));

    // Of each run of equal (cihazno, grup_id) the first row read survives.
    const SqlResult rows =
        read(d, QStringLiteral("select id, cihazno, grup_id from kapi_yetkileri order by cihazno, grup_id"));
    // Equal pairs are adjacent in this order, so each row is compared only with the last distinct
    // key. For rows (id 5, device 1, group 2), (id 9, 1, 2) and (id 3, 1, 3), with id 5 read
    // before id 9, only id 9 is marked.
    if (rows.rows.size() > 1) {
        QList<qint64> duplicates;
        QString previous = pairKey(rows.rows[0].value(1), rows.rows[0].value(2));
        for (int i = 1; i < rows.rows.size(); ++i) {
            const QSqlRecord& rec = rows.rows[i];
            const QString key = pairKey(rec.value(1), rec.value(2));
            if (key == previous)
                duplicates << rec.value(0).toLongLong();
            else
                previous = key;
        }
        if (!duplicates.isEmpty())
            run(d, QStringLiteral("delete from kapi_yetkileri where (id in %1)").arg(idList(duplicates)));
    }

    // Every group paired with every device is the set of rows the matrix should hold. present is
    // read after the deletions, so have holds only the surviving pairs.
    const SqlResult pairs = read(d, QStringLiteral("select g.id, c.cihazno from gruplar as g, cihazlar as c "
                                                   "order by g.id, c.cihazno"));
    const SqlResult present = read(d, QStringLiteral("select id, cihazno, grup_id from kapi_yetkileri"));
    QSet<QString> have;
    for (const QSqlRecord& rec : present.rows)
        have.insert(pairKey(rec.value(1), rec.value(2)));
    for (const QSqlRecord& rec : pairs.rows) {
        if (rec.isNull(0) || rec.isNull(1)) continue;
        // The join returns the group first, so the columns are swapped to build the key in have's
        // (device, group) order.
        const QString key = pairKey(rec.value(1), rec.value(0));
        if (have.contains(key)) continue;
        // The key is added at once, so a pair met again later in the join is inserted only once.
        have.insert(key);
        run(d,
            QStringLiteral("insert into kapi_yetkileri (id, cihazno, herzamanyetki, grup_id, parmakiziyetki, "
                           "kartyetki, sifreyetki) select NULL, \"%1\", \"1\", \"%2\", \"1\", \"1\", \"1\" ")
                .arg(rec.value(1).toLongLong())
                .arg(rec.value(0).toLongLong()));
    }
    d.kapi_yetkitable.refresh();
}

void copyFromDevice(TDatalar& d, qint64 sourceDevice, qint64 targetDevice, qint64 group) {
    d.kapi_yetkitable.checkBrowseMode();
    // ff is the target row and kk the source row, both of the same group; unless both rows exist,
    // nothing matches and nothing changes.
    run(d,
        QStringLiteral("update kapi_yetkileri as ff,  kapi_yetkileri as kk set "
                       "ff.herzamanyetki=kk.herzamanyetki, ff.parmakiziyetki=kk.parmakiziyetki, "
                       "ff.kartyetki=kk.kartyetki, ff.sifreyetki=kk.sifreyetki, ff.pazartesi=kk.pazartesi, "
                       "ff.sali=kk.sali, ff.carsamba=kk.carsamba, ff.persembe=kk.persembe, "
                       "ff.cuma=kk.cuma, ff.cumartesi=kk.cumartesi, ff.pazar=kk.pazar where ff.cihazno=%1 "
                       "and kk.cihazno=%2 and ff.grup_id=%3 and kk.grup_id=%4 ")
            .arg(targetDevice)
            .arg(sourceDevice)
            .arg(group)
            .arg(group));
    d.kapi_yetkitable.refresh();
}

void allowAlways(TDatalar& d, qint64 group) {
    d.kapi_yetkitable.checkBrowseMode();
    run(d, QStringLiteral("update kapi_yetkileri set herzamanyetki=\"1\" where grup_id=\"%1\"").arg(group));
    d.kapi_yetkitable.refresh();
}

void clearAlways(TDatalar& d, qint64 group) {
    d.kapi_yetkitable.checkBrowseMode();
    run(d, QStringLiteral("update kapi_yetkileri set herzamanyetki=\"0\" where grup_id=\"%1\"").arg(group));
    d.kapi_yetkitable.refresh();
}

} // namespace PermissionMatrix

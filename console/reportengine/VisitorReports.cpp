/*
 * Turns the operator's VisitorFilters into a complete Report for one of the two visitor kinds.
 * fragments converts each active filter into an " and (...)" SQL piece. statement pastes those
 * pieces into the kind's fixed query in the %1..%7 order and binds the date range. build adds the
 * column catalogue, hides every optional column, then shows back only those of the chosen kind.
 * validate is the gate a caller checks first: an empty result means the filters may run, and title
 * and caption share the kind so the heading and the grid caption agree.
 */
#include "console/reportengine/VisitorReports.h"

#include "console/reportengine/PassageReports.h"
#include "core/Codes.h"

#include <QStringList>

namespace {
// ("3","7") from parsed integers.
QString quotedIds(const QList<qint64>& ids) {
    // Each id is formatted with QString::number, so only digits and a minus sign reach the SQL
    // text. An empty list gives an empty string, which the callers avoid by checking isEmpty
    // first.
    QStringList parts;
    for (qint64 id : ids)
        parts << QLatin1Char('"') + QString::number(id) + QLatin1Char('"');
    return parts.join(QLatin1Char(','));
}
} // namespace

namespace VisitorReports {

// Any kind other than 1 falls to the visits title, so an unknown kind still gets a heading.
QString title(int kind) {
    return kind == 1 ? QStringLiteral("Ziyaret Sırasındaki Hareketler") : QStringLiteral("Ziyaret Raporu");
}

// Example: a range over one month with kind 0 gives the first long date, " ile ", the last long
// date, " tarihleri arasındaki " and then the visits title.
QString caption(const VisitorFilters& f) {
    return PassageReports::longDate(f.from) + QStringLiteral(" ile ") + PassageReports::longDate(f.to) +
           QStringLiteral(" tarihleri arasındaki ") + title(f.kind);
}

Fragments fragments(const VisitorFilters& f) {
    Fragments x;
    // A negative visitor means none was chosen. No visitor restriction is added here, and validate
    // is what reports the missing choice.
    if (!f.allVisitors && f.visitor >= 0) x.V = QStringLiteral(" and (z.id in (\"%1\")) ").arg(f.visitor);
    // idList builds the parenthesised value list. With allVisited false and an empty visited list,
    // validate stops the run before this fragment is used.
    if (!f.allVisited)
        x.P = QStringLiteral(" and (p.id in ") + PassageReports::idList(f.visited) + QStringLiteral(") ");
    // Status 0 or any unknown value leaves S empty, meaning all cards. Statuses 2 and 3 both
    // require a checked-out card and differ only in the kartiade value.
    switch (f.status) {
    case 1:
        x.S = QStringLiteral(" and (zk.cikis_durum=\"0\") ");
        break;
    case 2:
        x.S = QStringLiteral(" and (zk.cikis_durum=\"1\") and (zk.kartiade=\"1\") ");
        break;
    case 3:
        x.S = QStringLiteral(" and (zk.cikis_durum=\"1\") and (zk.kartiade=\"0\") ");
        break;
    default:
        break;
    }
    if (!f.doors.isEmpty())
        x.K = QStringLiteral(" and (zg.kapi in (") + quotedIds(f.doors) + QStringLiteral(")) ");
    if (!f.devices.isEmpty())
        x.C = QStringLiteral(" and (zg.cihaz in (") + quotedIds(f.devices) + QStringLiteral(")) ");
    if (f.permission == 1) x.I = QStringLiteral(" and (zg.giris_izin=\"1\")");
    if (f.permission == 2) x.I = QStringLiteral(" and (zg.giris_izin=\"2\")");
    if (f.direction == 1) x.Y = QStringLiteral(" and (zg.giris_cikis=\"1\")");
    if (f.direction == 2) x.Y = QStringLiteral(" and (zg.giris_cikis=\"2\")");
    return x;
}

// The two bind values follow the order of the two ? marks: the range start first, then the range
// end.
ReportStatement statement(const VisitorFilters& f) {
    const Fragments x = fragments(f);
    ReportStatement st;
    // The end is compared with a date and time: the whole last day belongs to the range.
    st.binds << QStringLiteral("%1-%2-%3").arg(f.from.year()).arg(f.from.month()).arg(f.from.day())
             << QStringLiteral("%1-%2-%3 23:59:59").arg(f.to.year()).arg(f.to.month()).arg(f.to.day());
    // Kind 1 joins the movement table zg and uses all seven fragments. Grouping by zg.id yields
    // one row per movement.
    if (f.kind == 1) {
        st.sql =
            QStringLiteral(
                "select z.kimlikno, z.adisoyadi as ziyaretci, zk.kartno, zk.kartiade, CONCAT(p.adi,\" \", "
                "p.soyadi) as ziyaretedilen, zg.tarih, zg.saat, zg.kapi, zg.cihaz, zg.giris_cikis, "
                "zg.giris_izin from ziyaretci_kartlari as zk, ziyaretci_bilgileri as z , `personel_kartlari` "
                "as p, ziyaretci_giriscikis as zg where (zk.ziyaretci_id=z.id) and (zk.ziyaret_edilen=p.id) "
                "and (zg.ziyaretci_id=zk.ziyaretci_id) AND  (zk.tarih_basla>=?)  and ((zk.tarih_bitis<=?) or "
                "isnull(zk.tarih_bitis)) %1 %2 %3 %4 %5 %6 %7 group by zg.id order by z.adisoyadi, "
                "ziyaretedilen, zg.tarih, zg.saat ")
                .arg(x.V, x.P, x.S, x.K, x.C, x.I, x.Y);
    } else {
        // Every other kind lists visit cards only and fills just V, P and S. Door, device,
        // permission and direction choices do not reach this query.
        st.sql = QStringLiteral(
                     "select zk.id , z.kimlikno, z.adisoyadi as ziyaretci, zk.kartno, zk.tarih_basla, "
                     "zk.tarih_bitis, zk.kartiade, CONCAT(p.adi,\" \", p.soyadi) as ziyaretedilen from "
                     "ziyaretci_kartlari as zk, ziyaretci_bilgileri as z , `personel_kartlari` as p where "
                     "(zk.ziyaretci_id=z.id) and (zk.ziyaret_edilen=p.id) AND  (zk.tarih_basla>=?)  and "
                     "((zk.tarih_bitis<=?) or isnull(zk.tarih_bitis)) %1 %2 %3order by z.id, zk.tarih_basla ")
                     .arg(x.V, x.P, x.S);
    }
    return st;
}

// The column set is the same for both kinds. Which columns appear is decided after setColumns, by
// the two visibility passes below.
Report build(const VisitorFilters& f) {
    using T = ReportColumn::Type;
    // Captions go through fromUtf8 because they hold Turkish letters, while field names are plain
    // ASCII.
    auto col = [](const char* field, const char* caption, T type = T::Text) {
        ReportColumn c;
        c.field = QString::fromLatin1(field);
        c.caption = QString::fromUtf8(caption);
        c.type = type;
        return c;
    };
    QList<ReportColumn> cols;
    // The hidden id column holds zk.id, which only the visits statement selects.
    ReportColumn id = col("id", "id", T::Number);
    id.visible = false;
    cols << id << col("ziyaretci", "Ziyaretçi Adı Soyadı") << col("kimlikno", "Z.Kimlik No")
         << col("kartno", "Ziy.Kart No") << col("ziyaretedilen", "Ziyaret Edilen Personel")
         << col("tarih", "Tarih", T::Date) << col("saat", "Saat", T::Time);
    ReportColumn kapi = col("kapi", "Kapı");
    // lookupSql pairs the stored id with a name column from the given table, one query per column.
    kapi.lookupSql = QStringLiteral("select id, kapi_adi from kapi_gruplari");
    ReportColumn cihaz = col("cihaz", "Cihaz");
    cihaz.lookupSql = QStringLiteral("select cihazno, cihazadi from cihazlar");
    ReportColumn gc = col("giris_cikis", "Gir/Çık");
    gc.valueMap = Codes::directionTexts();
    ReportColumn izin = col("giris_izin", "İzin Durumu");
    // valueMaps pair stored codes with the texts shown for them; a code that is not listed has no
    // text here.
    izin.valueMap = {{1, QStringLiteral("İzin verildi")}, {2, QStringLiteral("İzin verilmedi")}};
    ReportColumn tip = col("gecis_tip", "Onay Tipi");
    tip.valueMap = {
        {0, QStringLiteral("Şifre")}, {1, QStringLiteral("Parmak izi")}, {2, QStringLiteral("Kart")}};
    ReportColumn basla = col("tarih_basla", "Ziyaret.Baş.Tarihi", T::DateTime);
    ReportColumn bitis = col("tarih_bitis", "Ziyaret.Bitiş Tarihi", T::DateTime);
    ReportColumn iade = col("kartiade", "Kart İade");
    iade.valueMap = {{1, QStringLiteral("Kart İade Edildi")}, {0, QStringLiteral("Kart İade Edilmedi")}};
    ReportColumn miktar = col("miktar", "Miktar", T::Number);
    cols << kapi << cihaz << gc << izin << tip << basla << bitis << iade << miktar;

    Report r;
    r.title = title(f.kind);
    r.caption = caption(f);
    r.statement = statement(f);
    r.setColumns(cols);
    // kartno is in both lists, so the card number shows for either kind.
    const QStringList visitsOnly = {"kartno", "tarih_basla", "tarih_bitis", "kartiade"};
    const QStringList movementsOnly = {"tarih",       "saat",       "kapi",  "cihaz",
                                       "giris_cikis", "giris_izin", "kartno"};
    // Hiding everything first and then showing the kind's list makes the result independent of the
    // order of cols. ziyaretci, kimlikno and ziyaretedilen are never hidden, so they show for both
    // kinds.
    for (const char* hidden : {"id", "tarih", "saat", "kapi", "cihaz", "giris_cikis", "giris_izin",
                               "gecis_tip", "tarih_basla", "tarih_bitis", "kartiade", "miktar"})
        r.setVisible(QString::fromLatin1(hidden), false);
    for (const QString& shown : f.kind == 1 ? movementsOnly : visitsOnly)
        r.setVisible(shown, true);
    // Grouping 0, or any other value, leaves the report ungrouped.
    if (f.grouping == 1)
        r.setGroupFields({QStringLiteral("ziyaretci"), QStringLiteral("kimlikno")});
    else if (f.grouping == 2)
        r.setGroupFields({QStringLiteral("ziyaretedilen")});
    // Counting rows on kartno gives the number of listed cards or movements as the total.
    r.setCount(QStringLiteral("kartno"), Report::Count::Rows);
    return r;
}

// The checks run in a fixed order and only the first failing one is reported. Person choices are
// checked before dates.
QString validate(const VisitorFilters& f) {
    if (!f.allVisitors && f.visitor < 0) return QStringLiteral("Ziyaretçi Seçimi Yapılmamış...");
    if (!f.allVisited && f.visited.isEmpty())
        return QStringLiteral("Ziyaret Edilen Personeller Seçilmemiş...");
    if (!f.from.isValid() || !f.to.isValid()) return QStringLiteral("Tarih Seçimi Yapılmamış...");
    // Equal dates pass, so a one-day range is valid.
    if (f.to < f.from) return QStringLiteral("-");
    return {};
}

} // namespace VisitorReports

/*
 * Turns a set of passage-report filters into SQL text, a caption and a column layout. fragments()
 * converts each filter into an SQL piece. statement() fills those pieces into the kind's text. For
 * long ranges over all persons it uses a passage-only form plus a person statement, and the caller
 * joins the two on personel_id. build() wraps the statement in a Report with lookups, per-kind
 * visibility, grouping levels and totals. Titles, Statements, WholeSite and the states list in
 * build() are all indexed by kind, so their entries must stay in the same kind order.
 */
#include "console/reportengine/PassageReports.h"

#include "core/Codes.h"
#include "core/settings/AccessSettings.h"

#include "core/recording/TextFunctions.h"

#include <QLocale>
#include <QStringList>

namespace PassageReports {

// Each caption is cut to its first 20 characters. Each show flag is true when toByte yields
// non-zero; the title flag is passed 0 where the three code flags are passed 1.
PassageLabels labelsOf(const AccessSettings& s) {
    PassageLabels l;
    l.sirket = s.sirket.left(20);
    l.departman = s.departman.left(20);
    l.bolum = s.bolum.left(20);
    l.unvan = s.unvan.left(20);
    l.sirketGoster = AccessSettings::toByte(s.sirketgoster, 1) != 0;
    l.departmanGoster = AccessSettings::toByte(s.departmangoster, 1) != 0;
    l.bolumGoster = AccessSettings::toByte(s.bolumgoster, 1) != 0;
    l.unvanGoster = AccessSettings::toByte(s.unvangoster, 0) != 0;
    return l;
}

namespace {

// Indexed by kind; caption() puts the date range in front of this text.
const char* const Titles[KindCount] = {
    "Personel Bazlı Ayrıntılı Geçiş Raporu",
    "Personel / Tarih / Kapı bazında Toplam Geçiş Raporu",
    "Personel ve Tarih bazında Toplam Geçiş Raporu",
    "Personel Bazında Toplam Geçiş Raporu",
    "Kapı Bazında Ayrıntılı Geçiş Raporu",
    "Kapı / Tarih / Personel bazında Toplam Geçiş Raporu",
    "Kapı ve Personel bazında Toplam Geçiş Raporu",
    "Kapı bazında Toplam Geçiş Raporu",
    "Tarih Bazında Ayrıntılı Geçiş Raporu",
    "Tarih / Personel / Kapı bazında Toplam Geçiş Raporu",
    "Tarih ve Personel bazında Toplam Geçiş Raporu",
    "Tarih bazında Toplam Geçiş Raporu",
    "Personel Listesi",
};

// The statements as the system has always run them; each %s is a fragment, the dates are "?" values.
const char* const Detail =
    "select p.kartno, CONCAT(p.adi,\" \", p.soyadi) as adisoyadi, p.sirket_kod, p.departman_kod, "
    "p.bolum_kod, p.unvani, g.tarih, g.saat, g.giris_cikis, g.cihaz, g.kapi, g.giris_izin,  g.gecis_tip, "
    "g.gunplan_id, g.girisplan_tip, g.girisplan_id from personel_giriscikis as g, personel_kartlari as p "
    "where (p.id=g.personel_id) and (g.tarih between ? and ?)    %s %s %s %s %s %s  ORDER BY "
    "g.personel_id, g.tarih, g.saat ";

// Kinds 0 and 4 share Detail. The placeholders are filled in the order permission, verification,
// direction, doors, devices, personnel, then grouping. Only kinds 7 and 11 have a seventh %s,
// placed right after their group by. The last kind's text takes only a where clause.
const char* const Statements[KindCount] = {
    Detail,
    // 1
    "select  count(g.id) as miktar, p.kartno, CONCAT(p.adi,\" \", p.soyadi) as adisoyadi, p.sirket_kod, "
    "p.departman_kod, p.bolum_kod, p.unvani, g.tarih, g.saat, g.giris_cikis, g.cihaz, g.kapi, g.giris_izin, "
    "g.gecis_tip from personel_giriscikis as g, personel_kartlari as p where (p.id=g.personel_id) and "
    "(g.tarih between ? and ?)  %s %s %s %s %s %s  group by g.tarih, p.id,  g.kapi  ORDER BY "
    "g.personel_id, g.tarih , g.saat ",
    // 2
    "select count(g.id) as miktar, p.kartno, CONCAT(p.adi,\" \", p.soyadi) as adisoyadi, p.sirket_kod, "
    "p.departman_kod, p.bolum_kod, p.unvani, g.tarih, g.saat, g.giris_cikis, g.cihaz, g.kapi, g.giris_izin, "
    "g.gecis_tip from personel_giriscikis as g, personel_kartlari as p where (p.id=g.personel_id) and "
    "(g.tarih between ? and ?)  %s  %s %s %s %s %s group by g.tarih, p.id  ORDER BY g.personel_id, "
    "g.tarih , g.saat ",
    // 3
    "select count(g.id) as miktar, p.kartno, CONCAT(p.adi,\" \", p.soyadi) as adisoyadi, p.sirket_kod, "
    "p.departman_kod, p.bolum_kod, p.unvani,  g.giris_cikis, g.cihaz, g.kapi, g.giris_izin, g.gecis_tip "
    "from personel_giriscikis as g, personel_kartlari as p where (p.id=g.personel_id) and (g.tarih "
    "between ? and ?)  %s  %s %s %s %s %s  group by p.id  ORDER BY g.personel_id, g.tarih , g.saat ",
    Detail,
    // 5
    "select  g.kapi, p.kartno, CONCAT(p.adi,\" \", p.soyadi) as adisoyadi, count(g.id) as miktar, "
    "p.sirket_kod, p.departman_kod, p.bolum_kod, g.tarih, g.giris_cikis, g.cihaz,  g.giris_izin, g.gecis_tip "
    "from personel_giriscikis as g, personel_kartlari as p where (p.id=g.personel_id) and (g.tarih "
    "between ? and ?)  %s %s %s %s %s %s  group by g.kapi, g.tarih, p.id  ORDER BY g.kapi, g.tarih , "
    "g.personel_id ",
    // 6
    "select  g.kapi, p.kartno, CONCAT(p.adi,\" \", p.soyadi) as adisoyadi, count(g.id) as miktar, "
    "p.sirket_kod, p.departman_kod, p.bolum_kod, g.giris_cikis, g.cihaz,  g.giris_izin, g.gecis_tip from "
    "personel_giriscikis as g, personel_kartlari as p where (p.id=g.personel_id) and (g.tarih between "
    "? and ?)  %s %s %s %s %s %s group by g.kapi,  p.id ORDER BY g.kapi, g.personel_id ",
    // 7
    "select g.kapi, count(g.id) as miktar, p.sirket_kod, p.departman_kod, p.bolum_kod, p.unvani,  "
    "g.giris_cikis, g.cihaz,  g.giris_izin, g.gecis_tip from personel_giriscikis as g, personel_kartlari "
    "as p where (p.id=g.personel_id) and (g.tarih between ? and ?)  %s %s %s %s %s %s  group by "
    "g.kapi %s  ORDER BY g.personel_id, g.tarih , g.saat ",
    // 8
    "select p.kartno, CONCAT(p.adi,\" \", p.soyadi) as adisoyadi, p.sirket_kod, p.departman_kod, "
    "p.bolum_kod, p.unvani, g.tarih, g.saat, g.giris_cikis, g.cihaz, g.kapi, g.giris_izin, g.gecis_tip from "
    "personel_giriscikis as g, personel_kartlari as p where (p.id=g.personel_id) and (g.tarih between "
    "? and ?)    %s %s %s %s %s %s  ORDER BY g.tarih, g.saat, g.personel_id ",
    // 9
    "select  g.kapi, p.kartno, CONCAT(p.adi,\" \", p.soyadi) as adisoyadi, count(g.id) as miktar, "
    "p.sirket_kod, p.departman_kod, p.bolum_kod, g.tarih, g.giris_cikis, g.cihaz,  g.giris_izin, g.gecis_tip "
    "from personel_giriscikis as g, personel_kartlari as p where (p.id=g.personel_id) and (g.tarih "
    "between ? and ?)  %s %s %s %s %s %s  group by g.tarih,  p.id, g.kapi   ORDER BY g.tarih, "
    "g.personel_id, g.kapi  ",
    // 10
    "select  g.tarih, g.kapi, p.kartno, CONCAT(p.adi,\" \", p.soyadi) as adisoyadi, count(g.id) as miktar, "
    "p.sirket_kod, p.departman_kod, p.bolum_kod, g.giris_cikis, g.cihaz,  g.giris_izin, g.gecis_tip from "
    "personel_giriscikis as g, personel_kartlari as p where (p.id=g.personel_id) and (g.tarih between "
    "? and ?)  %s %s %s %s %s %s group by g.tarih,  p.id ORDER BY g.tarih, g.personel_id ",
    // 11
    "select count(g.id) as miktar, g.tarih, p.sirket_kod, p.departman_kod, p.bolum_kod, p.unvani,  "
    "g.giris_cikis, g.cihaz, g.kapi, g.giris_izin, g.gecis_tip from personel_giriscikis as g, "
    "personel_kartlari as p where (p.id=g.personel_id) and (g.tarih between ? and ?)  %s %s %s %s %s %s   "
    "group by g.tarih %s  ORDER BY g.personel_id, g.kapi , g.saat ",
    // 12
    "select p.kartno, CONCAT(p.adi,\" \", p.soyadi) as adisoyadi, p.sirket_kod, p.departman_kod, "
    "p.bolum_kod, p.unvani from personel_kartlari as p %s  ORDER BY p.kartno  ",
};

// Forms of the kinds whose result has nearly one row per passage over a long range of the whole site (a
// person passes a door about once a week). As written, the server builds an on-disk temporary table of up
// to a million rows, sorts it and joins a person to every passage. Here it groups the passages alone in the
// order of a covering index of personel_giriscikis and streams its groups (same groups: p.id equals
// g.personel_id), and the program joins the persons (the person statement, with the personnel fragment),
// leaving out passages without one as the join does. The ORDER BY tail that cannot decide between two groups
// (g.saat when a group is one person and day, g.tarih and g.saat when it is one person) is left out, so the
// index order is the statement's order; kind 1, whose rows of a person's day are in order of their time, has
// that step done by the program. As in any grouped statement, the other columns come from some row of the
// group. Each "%s" is a fragment of the passages (permission, verification, direction, doors, devices).
struct WholeSiteForm {
    // Passage-only statement with five %s and the two date placeholders; the personnel fragment
    // never appears here.
    const char* passages;
    const char* persons; // the person columns of the kind; "%s" is the personnel fragment
    // When true, statement() asks for each run of rows with equal personel_id and tarih to be put
    // in saat order.
    bool orderDayByTime = false;
};

// Used by kinds 1 to 3, whose reports may show unvani. The constant (1=1) lets the personnel
// fragment, which always starts with " and", be appended unchanged.
const char* const PersonsWithTitle =
    "select p.id, p.kartno, CONCAT(p.adi,\" \", p.soyadi) as adisoyadi, p.sirket_kod, p.departman_kod, "
    "p.bolum_kod, p.unvani from personel_kartlari as p where (1=1) %s ";
// Same person columns without unvani, for the door and date kinds.
const char* const Persons =
    "select p.id, p.kartno, CONCAT(p.adi,\" \", p.soyadi) as adisoyadi, p.sirket_kod, p.departman_kod, "
    "p.bolum_kod from personel_kartlari as p where (1=1) %s ";

// Indexed by kind. An empty entry has null passages, so wholeSiteForm() is false and the kind
// always runs its Statements text.
const WholeSiteForm WholeSite[KindCount] = {
    {},
    // 1
    {"select count(g.id) as miktar, g.personel_id, g.tarih, g.saat, g.giris_cikis, g.cihaz, g.kapi, "
     "g.giris_izin, g.gecis_tip from personel_giriscikis as g force index (rapor) where (g.tarih between ? "
     "and ?)  %s %s %s %s %s  group by g.personel_id, g.tarih, g.kapi  ORDER BY g.personel_id, g.tarih ",
     PersonsWithTitle, true},
    // 2
    {"select count(g.id) as miktar, g.personel_id, g.tarih, g.saat, g.giris_cikis, g.cihaz, g.kapi, "
     "g.giris_izin, g.gecis_tip from personel_giriscikis as g force index (rapor) where (g.tarih between ? "
     "and ?)  %s %s %s %s %s  group by g.personel_id, g.tarih  ORDER BY g.personel_id, g.tarih ",
     PersonsWithTitle},
    // 3
    {"select count(g.id) as miktar, g.personel_id, g.giris_cikis, g.cihaz, g.kapi, g.giris_izin, "
     "g.gecis_tip from personel_giriscikis as g force index (rapor) where (g.tarih between ? and ?)  %s %s "
     "%s %s %s  group by g.personel_id  ORDER BY g.personel_id ",
     PersonsWithTitle},
    {},
    // 5
    {"select g.kapi, g.personel_id, count(g.id) as miktar, g.tarih, g.giris_cikis, g.cihaz,  g.giris_izin, "
     "g.gecis_tip from personel_giriscikis as g force index (rapor_kapi_tarih) where (g.tarih between ? and "
     "?)  %s %s %s %s %s  group by g.kapi, g.tarih, g.personel_id  ORDER BY g.kapi, g.tarih , g.personel_id ",
     Persons},
    // 6
    {"select g.kapi, g.personel_id, count(g.id) as miktar, g.giris_cikis, g.cihaz,  g.giris_izin, "
     "g.gecis_tip from personel_giriscikis as g force index (rapor_kapi_personel) where (g.tarih between ? "
     "and ?)  %s %s %s %s %s  group by g.kapi,  g.personel_id ORDER BY g.kapi, g.personel_id ",
     Persons},
    {},
    {},
    // 9
    {"select g.kapi, g.personel_id, count(g.id) as miktar, g.tarih, g.giris_cikis, g.cihaz,  g.giris_izin, "
     "g.gecis_tip from personel_giriscikis as g force index (rapor_tarih) where (g.tarih between ? and ?)  "
     "%s %s %s %s %s  group by g.tarih,  g.personel_id, g.kapi   ORDER BY g.tarih, g.personel_id, g.kapi  ",
     Persons},
    // 10
    {"select g.tarih, g.kapi, g.personel_id, count(g.id) as miktar, g.giris_cikis, g.cihaz,  g.giris_izin, "
     "g.gecis_tip from personel_giriscikis as g force index (rapor_tarih) where (g.tarih between ? and ?)  "
     "%s %s %s %s %s group by g.tarih,  g.personel_id ORDER BY g.tarih, g.personel_id ",
     Persons},
    {},
    {},
};

// Each "%s" of the text in turn.
QString fill(const QString& text, const QStringList& args) {
    // Copies the text piece by piece, replacing each %s with the next argument. A missing argument
    // gives an empty string and surplus arguments are ignored, so "a%sb%s" with {"X"} gives "aXb".
    // The search resumes in the source text, so a %s inside an argument is never expanded.
    QString out;
    int from = 0;
    int i = 0;
    for (;;) {
        const int at = int(text.indexOf(QLatin1String("%s"), from));
        if (at < 0) break;
        out += text.mid(from, at - from);
        out += args.value(i++);
        // Skips the two characters of the placeholder.
        from = at + 2;
    }
    out += text.mid(from);
    return out;
}

// Each id is wrapped in double quotes and the ids are joined by commas, so {3, 7} becomes "3","7".
QString quotedIds(const QList<qint64>& ids) {
    QStringList parts;
    for (qint64 id : ids)
        parts << QStringLiteral("\"%1\"").arg(id);
    return parts.join(QLatin1Char(','));
}

// Every lookup into the kind-indexed tables is guarded by this check.
bool validKind(int kind) {
    return kind >= 0 && kind < KindCount;
}

} // namespace

QString title(int kind) {
    return validKind(kind) ? QString::fromUtf8(Titles[kind]) : QString();
}

// Parenthesised list for an in clause. An empty choice gives a list holding one empty quoted value
// rather than an empty pair of parentheses.
QString idList(const QList<qint64>& ids) {
    return ids.isEmpty() ? QStringLiteral("(\"\")") : QStringLiteral("(%1)").arg(quotedIds(ids));
}

// Turkish day.month.year followed by the full Turkish weekday name.
QString longDate(const QDate& date) {
    return QLocale(QLocale::Turkish, QLocale::Turkey).toString(date, QStringLiteral("dd.MM.yyyy dddd"));
}

QString caption(const PassageFilters& f) {
    // The personnel list has no date range, so its caption is just the title.
    if (f.kind == PersonnelList) return title(f.kind);
    return longDate(f.from) + QStringLiteral(" ile ") + longDate(f.to) +
           QStringLiteral(" tarihleri arasındaki ") + title(f.kind);
}

Fragments fragments(const PassageFilters& f) {
    Fragments x;
    // P starts with " and (" in both the chosen-ids and the restriction case; the personnel-list
    // branch of statement() depends on that prefix.
    if (!f.allPersons) x.P = QStringLiteral(" and (p.id in ") + idList(f.persons) + QStringLiteral(") ");
    // The user's restriction also bounds a hand-made choice: a chosen id outside it shows nothing.
    if (!f.restriction.trimmed().isEmpty())
        x.P += QStringLiteral(" and (") + f.restriction + QStringLiteral(") ");
    // Door and device ids are quoted the same way as person ids.
    if (!f.doors.isEmpty())
        x.K = QStringLiteral(" and (kapi in (") + quotedIds(f.doors) + QStringLiteral(")) ");
    if (!f.devices.isEmpty())
        x.C = QStringLiteral(" and (cihaz in (") + quotedIds(f.devices) + QStringLiteral(")) ");
    // 1 or 2 keeps one permission state; any other value adds no condition and keeps both. The
    // same rule holds for direction.
    if (f.permission == 1 || f.permission == 2)
        x.I = QStringLiteral(" and (g.giris_izin=\"%1\")").arg(f.permission);
    if (f.direction == 1 || f.direction == 2)
        x.Y = QStringLiteral(" and (g.giris_cikis=\"%1\")").arg(f.direction);
    // verify holds one '0' or '1' per verification box. All or none checked adds no condition, and
    // a string of another length is ignored. For example, "101" gives gecis_tip in ("1","0").
    if (f.verify.size() == 3 && f.verify != QLatin1String("111") && f.verify != QLatin1String("000")) {
        // Parmak izi (1), Kart (2), Şifre (0), in the order of the boxes.
        static const char* const codes[3] = {"1", "2", "0"};
        QStringList picked;
        for (int i = 0; i < 3; ++i)
            if (f.verify.at(i) == QLatin1Char('1'))
                picked << QStringLiteral("\"%1\"").arg(QLatin1String(codes[i]));
        x.T =
            QStringLiteral(" and ( g.gecis_tip in (") + picked.join(QLatin1Char(',')) + QStringLiteral("))");
    }
    // E is placed only by the texts of kinds 7 and 11. With grouping 1, kind 7 groups by "g.kapi ,
    // p.sirket_kod", so each door is split per company.
    if (f.kind == 7 || f.kind == 11) {
        if (f.grouping == 1) x.E = QStringLiteral(", p.sirket_kod ");
        if (f.grouping == 2) x.E = QStringLiteral(", p.departman_kod ");
        if (f.grouping == 3) x.E = QStringLiteral(", p.bolum_kod ");
    }
    return x;
}

// True only when the kind has a whole-site form, every person is selected, both dates are valid,
// and to is at least LongRangeDays after from.
bool wholeSiteForm(const PassageFilters& f) {
    // A hand-picked list of persons is read through their own passages by the statement as written.
    return validKind(f.kind) && WholeSite[f.kind].passages && f.allPersons && f.from.isValid() &&
           f.to.isValid() && f.from.daysTo(f.to) >= LongRangeDays;
}

ReportStatement statement(const PassageFilters& f) {
    // Chooses the form automatically; the two-argument overload lets a caller force either one.
    return statement(f, wholeSiteForm(f));
}

ReportStatement statement(const PassageFilters& f, bool wholeSite) {
    ReportStatement s;
    // An invalid kind gives a default ReportStatement with no SQL.
    if (!validKind(f.kind)) return s;
    const Fragments x = fragments(f);
    const WholeSiteForm& form = WholeSite[f.kind];
    // A forced wholeSite is ignored for kinds without a passage form, which fall through to the
    // text as written.
    if (wholeSite && form.passages) {
        // I, T, Y, K and C fill the five passage placeholders. P goes into the person statement
        // instead.
        s.sql = fill(QString::fromUtf8(form.passages), {x.I, x.T, x.Y, x.K, x.C});
        // Values for the two ? placeholders of the date range, from first and to second.
        s.binds = {tarih_yaz(f.from), tarih_yaz(f.to)};
        s.joinSql = fill(QString::fromUtf8(form.persons), {x.P});
        // The caller matches each passage row's personel_id with p.id in the person rows; passages
        // without a matching person drop out.
        s.joinField = QStringLiteral("personel_id");
        if (form.orderDayByTime) {
            s.runFields = QStringList{QStringLiteral("personel_id"), QStringLiteral("tarih")};
            s.runOrder = QStringLiteral("saat");
        }
        return s;
    }
    const QString text = QString::fromUtf8(Statements[f.kind]);
    if (f.kind == PersonnelList) {
        // The leading " and" of the personnel fragment becomes a where.
        const QString where = x.P.size() < 5 ? QString() : QStringLiteral(" where ") + x.P.mid(5);
        s.sql = fill(text, {where});
        // No binds, because the personnel list has no date placeholders.
        return s;
    }
    // Seven fragments for texts with six or seven %s; fill() ignores the seventh where it has no
    // place.
    s.sql = fill(text, {x.I, x.T, x.Y, x.K, x.C, x.P, x.E});
    s.binds = {tarih_yaz(f.from), tarih_yaz(f.to)};
    return s;
}

QString validate(const PassageFilters& f) {
    // The kind is checked first so the later steps may index the tables.
    if (!validKind(f.kind)) return QStringLiteral("Rapor türü 0 ile 12 arasında olmalı.");
    if (f.kind == PersonnelList) return {};
    // The personnel list skips the date checks because its statement uses no dates.
    if (!f.from.isValid() || !f.to.isValid()) return QStringLiteral("Tarih Seçimi Yapılmamış...");
    // Equal dates pass and give a one-day report, since between includes both ends.
    if (f.to < f.from) return QStringLiteral("Bitiş tarihi başlangıç tarihinden önce.");
    return {};
}

Report build(const PassageFilters& f, const PassageLabels& labels) {
    using T = ReportColumn::Type;
    // Builds a column from a field name, caption and type, with text as the default type.
    auto col = [](const char* field, const QString& caption, T type = T::Text) {
        ReportColumn c;
        c.field = QString::fromLatin1(field);
        c.caption = caption;
        c.type = type;
        return c;
    };
    QList<ReportColumn> cols;
    cols << col("kartno", QStringLiteral("Kart No")) << col("adisoyadi", QStringLiteral("Adı Soyadı"));
    // Code columns hold numeric ids; each lookupSql maps an id to the description shown in the
    // report.
    ReportColumn sirket = col("sirket_kod", labels.sirket, T::Number);
    sirket.lookupSql = QStringLiteral("select id, aciklama from kodlar_sirket");
    ReportColumn departman = col("departman_kod", labels.departman, T::Number);
    departman.lookupSql = QStringLiteral("select id, aciklama from kodlar_departman");
    ReportColumn bolum = col("bolum_kod", labels.bolum, T::Number);
    bolum.lookupSql = QStringLiteral("select id, aciklama from kodlar_bolum");
    cols << sirket << departman << bolum << col("unvani", labels.unvan);
    cols << col("tarih", QStringLiteral("Tarih"), T::Date) << col("saat", QStringLiteral("Saat"), T::Time);
    ReportColumn cihaz = col("cihaz", QStringLiteral("Cihaz"), T::Number);
    cihaz.lookupSql = QStringLiteral("select cihazno, cihazadi from cihazlar");
    ReportColumn yon = col("giris_cikis", QStringLiteral("Gir/Çık"), T::Number);
    yon.valueMap = Codes::directionTexts();
    ReportColumn kapi = col("kapi", QStringLiteral("Kapı"), T::Number);
    kapi.lookupSql = QStringLiteral("select id, kapi_adi from kapi_gruplari");
    ReportColumn izin = col("giris_izin", QStringLiteral("İzin Durumu"), T::Number);
    // Maps the two permission values that fragments() can filter on to readable texts.
    izin.valueMap = {{1, QStringLiteral("İzin verildi")}, {2, QStringLiteral("İzin verilmedi")}};
    ReportColumn onay = col("gecis_tip", QStringLiteral("Onay Tipi"), T::Number);
    // Same codes as the verification boxes in fragments(): 0 password, 1 fingerprint, 2 card.
    onay.valueMap = {
        {0, QStringLiteral("Şifre")}, {1, QStringLiteral("Parmak izi")}, {2, QStringLiteral("Kart")}};
    cols << cihaz << yon << kapi << izin << onay << col("miktar", QStringLiteral("Miktar"), T::Number);

    Report r;
    r.setColumns(cols);
    r.title = title(f.kind);
    r.caption = caption(f);
    // statement(f) picks the whole-site or the as-written form on its own, so the report runs
    // whichever the filters call for.
    r.statement = statement(f);

    // Column states by kind: V shown, H hidden, G grouped (outer first as listed).
    struct State {
        const char* field;
        char s;
    };
    // One list per kind, in kind order. Fields marked G become group levels in the listed order,
    // after any code grouping.
    static const QList<QList<State>> states = {
        {{"kapi", 'V'},
         {"cihaz", 'V'},
         {"giris_cikis", 'V'},
         {"giris_izin", 'V'},
         {"tarih", 'V'},
         {"saat", 'V'},
         {"gecis_tip", 'V'},
         {"miktar", 'H'},
         {"adisoyadi", 'G'},
         {"kartno", 'G'}},
        {{"kapi", 'V'},
         {"cihaz", 'H'},
         {"tarih", 'V'},
         {"saat", 'H'},
         {"gecis_tip", 'H'},
         {"miktar", 'V'},
         {"adisoyadi", 'G'},
         {"kartno", 'G'}},
        {{"kapi", 'H'},
         {"cihaz", 'H'},
         {"tarih", 'V'},
         {"saat", 'H'},
         {"gecis_tip", 'H'},
         {"miktar", 'V'},
         {"adisoyadi", 'G'},
         {"kartno", 'G'}},
        {{"kapi", 'H'},
         {"cihaz", 'H'},
         {"tarih", 'H'},
         {"saat", 'H'},
         {"gecis_tip", 'H'},
         {"miktar", 'V'},
         {"kartno", 'V'},
         {"adisoyadi", 'V'}},
        {{"kapi", 'G'},
         {"cihaz", 'V'},
         {"giris_cikis", 'V'},
         {"giris_izin", 'V'},
         {"tarih", 'V'},
         {"saat", 'V'},
         {"gecis_tip", 'V'},
         {"miktar", 'H'},
         {"adisoyadi", 'V'},
         {"kartno", 'V'}},
        {{"kapi", 'G'},
         {"cihaz", 'H'},
         {"tarih", 'V'},
         {"saat", 'H'},
         {"gecis_tip", 'H'},
         {"miktar", 'V'},
         {"adisoyadi", 'V'},
         {"kartno", 'V'}},
        {{"kapi", 'G'},
         {"cihaz", 'H'},
         {"tarih", 'H'},
         {"saat", 'H'},
         {"gecis_tip", 'H'},
         {"miktar", 'V'},
         {"adisoyadi", 'V'},
         {"kartno", 'V'}},
        {{"kapi", 'V'},
         {"cihaz", 'H'},
         {"tarih", 'H'},
         {"saat", 'H'},
         {"gecis_tip", 'H'},
         {"miktar", 'V'},
         {"kartno", 'H'},
         {"adisoyadi", 'H'}},
        {{"adisoyadi", 'V'},
         {"kartno", 'V'},
         {"kapi", 'V'},
         {"cihaz", 'V'},
         {"giris_cikis", 'V'},
         {"giris_izin", 'V'},
         {"saat", 'V'},
         {"gecis_tip", 'V'},
         {"miktar", 'H'},
         {"tarih", 'G'}},
        {{"adisoyadi", 'V'},
         {"kartno", 'V'},
         {"kapi", 'V'},
         {"cihaz", 'H'},
         {"giris_cikis", 'V'},
         {"giris_izin", 'V'},
         {"saat", 'H'},
         {"gecis_tip", 'H'},
         {"miktar", 'V'},
         {"tarih", 'G'}},
        {{"adisoyadi", 'V'},
         {"kartno", 'V'},
         {"kapi", 'H'},
         {"cihaz", 'H'},
         {"giris_cikis", 'V'},
         {"giris_izin", 'V'},
         {"saat", 'H'},
         {"gecis_tip", 'H'},
         {"miktar", 'V'},
         {"tarih", 'G'}},
        {{"adisoyadi", 'H'},
         {"kartno", 'H'},
         {"kapi", 'H'},
         {"cihaz", 'H'},
         {"giris_cikis", 'V'},
         {"giris_izin", 'V'},
         {"tarih", 'V'},
         {"saat", 'H'},
         {"gecis_tip", 'H'},
         {"miktar", 'V'}},
        {{"adisoyadi", 'V'},
         {"kartno", 'V'},
         {"kapi", 'H'},
         {"cihaz", 'H'},
         {"giris_cikis", 'H'},
         {"giris_izin", 'H'},
         {"tarih", 'H'},
         {"saat", 'H'},
         {"gecis_tip", 'H'},
         {"miktar", 'H'}},
    };
    // Columns no kind names start as designed: the code columns shown, Miktar hidden.
    r.setVisible(QStringLiteral("miktar"), false);
    QStringList groups;
    // Company, department or section grouping is the outermost level.
    static const char* const codeFields[4] = {nullptr, "sirket_kod", "departman_kod", "bolum_kod"};
    // Grouping 1 to 3 picks the company, department or section column; any other value adds no
    // outer level. For example, kind 0 with grouping 2 groups by departman_kod, then adisoyadi,
    // then kartno.
    if (f.grouping >= 1 && f.grouping <= 3) groups << QString::fromLatin1(codeFields[f.grouping]);
    // For an invalid kind no state applies, and the report keeps its starting visibility with no
    // per-kind groups.
    if (validKind(f.kind))
        for (const State& s : states[f.kind]) {
            const QString field = QString::fromLatin1(s.field);
            r.setVisible(field, s.s == 'V');
            if (s.s == 'G') groups << field;
        }
    // Applied after the states so the settings' show flags always decide the code and title
    // columns.
    r.setVisible(QStringLiteral("sirket_kod"), labels.sirketGoster);
    r.setVisible(QStringLiteral("departman_kod"), labels.departmanGoster);
    r.setVisible(QStringLiteral("bolum_kod"), labels.bolumGoster);
    r.setVisible(QStringLiteral("unvani"), labels.unvanGoster);
    // In these grouped kinds a row's giris_cikis and giris_izin come from some row of the group.
    // They are shown only when the filter narrows them to one value that every row shares, which
    // overrides any 'V' in the states.
    static const QList<int> totalsKinds = {1, 2, 3, 5, 6, 7, 9, 10, 11};
    if (totalsKinds.contains(f.kind)) {
        r.setVisible(QStringLiteral("giris_cikis"), f.direction == 1 || f.direction == 2);
        r.setVisible(QStringLiteral("giris_izin"), f.permission == 1 || f.permission == 2);
    }
    r.setGroupFields(groups);
    // Detail kinds count their rows, one per passage. The personnel list counts persons with no
    // field. Grouped kinds sum miktar, each group's passage count.
    if (f.kind == 0 || f.kind == 4 || f.kind == 8)
        r.setCount(QStringLiteral("gecis_tip"), Report::Count::Rows);
    else if (f.kind == PersonnelList)
        r.setCount(QString(), Report::Count::Rows);
    else
        r.setCount(QStringLiteral("miktar"), Report::Count::Sum);
    return r;
}

} // namespace PassageReports

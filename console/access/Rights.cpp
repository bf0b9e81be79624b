/*
 * Maps right slots to users columns and captions, lists the main window's guarded commands with
 * the slot each needs, cleans stored scope lists, and builds the LoginRecord from a users row.
 * fromUserRow reads each slot flag. It turns the four scope lists into the personnel where text
 * through buildPersonelFilter, which goes through ScopeList::rebuilt so only integers reach SQL.
 * userColumns names the same columns that fromUserRow reads, leaving out the password.
 */
#include "console/access/Rights.h"

#include <QSet>
#include <QVariant>

namespace Rights {

namespace {
// One entry per slot, indexed by the Slot value: the users column read as its flag and the
// check-box caption of the users window.
struct SlotInfo {
    const char* column;
    const char* caption;
};
// Slot order of the login record.
const SlotInfo Slots[SlotCount] = {
    {"yetki", "Tam Yetkili"},
    {"perkart", "Personel Kartları"},
    {"kapiayar", "Kapı / Cihaz Ayarları"},
    {"grupgecisyetki", "Grup Geçiş Yetkileri"},
    {"kullanicilar", "Kullanıcılar"},
    {"peresitle", "Personel Eşitle"},
    {"raporlar", "Raporlar"},
    {"sirkettanim", "Şirket Tanımları"},
    {"departmantanim", "Departman Tanımları"},
    {"bolumtanim", "Bölüm Tanımları"},
    {"pdksaktar", "PDKS Aktarım Ayarları"},
    {"tumsirket", "Tüm Şirketler"},
    {"tumdepartman", "Tüm Departmanlar"},
    {"tumbolum", "Tüm Bölümler"},
    {"tumgrup", "Tüm Gruplar"},
    {"gunluk_plan_yetkisi", "Günlük Planlar"},
    {"ozel_izin_yetkisi", "Özel İzin verebilir"},
    {"mudahale_yetkisi", "Geçişlere Elle Müdahale "},
    {"ziyaretcitakip", "Ziyaretçi Takip"},
};
} // namespace

// Any slot outside 0..SlotCount-1, NoRight included, gives an empty string, so callers need no
// bounds check.
QString column(int slot) {
    return slot >= 0 && slot < SlotCount ? QString::fromLatin1(Slots[slot].column) : QString();
}
QString caption(int slot) {
    // Captions are decoded as UTF-8 because they hold Turkish letters; the column names are plain
    // ASCII, so Latin-1 suffices.
    return slot >= 0 && slot < SlotCount ? QString::fromUtf8(Slots[slot].caption) : QString();
}
QString noRightsText() {
    return QStringLiteral("Bu menüye giriş yetkiniz yok.");
}
QString noRightsCaption() {
    return QStringLiteral("Yetkisiz Kullanıcı");
}

} // namespace Rights

const QList<GuardedCommand>& guardedCommands() {
    using namespace Rights;
    // A function-local static, so the list is built once on the first call and every later call
    // returns the same object.
    static const QList<GuardedCommand> list = {
        {QStringLiteral("personel_kartlari"), QStringLiteral("Personel Kartları"), PersonelKartlari},
        {QStringLiteral("A_BilgiTransferi"), QStringLiteral("Bilgi Transferi"), NoRight},
        {QStringLiteral("kapi_ayarlari"), QStringLiteral("Kapı Ayarları"), KapiAyar},
        {QStringLiteral("grupgecisayarlari"), QStringLiteral("Grup Geçiş Yetkileri"), GrupGecisYetki},
        // Without the right this command opens the password change instead of the no-rights message.
        {QStringLiteral("kullaniciayarlari"), QStringLiteral("Kullanicilar"), Kullanicilar},
        {QStringLiteral("pdksayarlari"), QStringLiteral("PDKS Aktarım Ayarları"), PdksAktar},
        {QStringLiteral("personel_esitle"), QStringLiteral("Personel Eşitle"), PersonelEsitle},
        {QStringLiteral("sirkettanim"), QStringLiteral("Şirket Tanımları"), SirketTanim},
        {QStringLiteral("departmantanim"), QStringLiteral("Departman Tanımları"), DepartmanTanim},
        {QStringLiteral("bolumtanim"), QStringLiteral("Bölüm Tanımları"), BolumTanim},
        {QStringLiteral("acSQLIslemleri"), QStringLiteral("SQL İşlemleri"), FullRights},
        {QStringLiteral("updatebuton"), QStringLiteral("Veritabanı Güncelleme"), FullRights},
        // The change history shows what every operator did: full rights only.
        {QStringLiteral("islemgecmisi"), QStringLiteral("İşlem Geçmişi"), FullRights},
        {QStringLiteral("acZiyaretciTakip"), QStringLiteral("Ziyaretçi Takip"), ZiyaretciTakip},
        {QStringLiteral("acRaporlar"), QStringLiteral("Raporlar"), NoRight},
        {QStringLiteral("PersonelAyrintiliItem"), QStringLiteral("Personel Bazında Ayrıntılı Geçiş Raporu"),
         Raporlar},
        {QStringLiteral("PersonelTarihKapiItem"),
         QStringLiteral("Personel /Tarih / Kapı Bazında Toplam Geçiş Raporu"), Raporlar},
        {QStringLiteral("PersonelTarihItem"), QStringLiteral("Personel ve Tarih Bazında Toplam Geçiş Raporu"),
         Raporlar},
        {QStringLiteral("PersonelToplamItem"), QStringLiteral("Personel Bazında Toplam Geçiş Raporu"),
         Raporlar},
        {QStringLiteral("KapiAyrintiliItem"), QStringLiteral("Kapı Bazında Ayrıntılı Rapor"), Raporlar},
        {QStringLiteral("KapiTarihPersonelItem"),
         QStringLiteral("Kapı / Tarih / Personel Bazında Toplam Geçiş Raporu"), Raporlar},
        {QStringLiteral("KapiPersonelItem"), QStringLiteral("Kapı Bazında Toplam Geçiş Raporu"), Raporlar},
        {QStringLiteral("KapiToplamItem"), QStringLiteral("Kapı Bazında Toplam Geçiş Raporu"), Raporlar},
        {QStringLiteral("TarihAyrintiliItem"), QStringLiteral("Tarih Bazında Ayrıntılı Rapor"), Raporlar},
        {QStringLiteral("TarihPersonelKapiItem"),
         QStringLiteral("Tarih / Personel / Kapı  Bazında Toplam Geçiş Raporu"), Raporlar},
        {QStringLiteral("TarihPersonelItem"), QStringLiteral("Tarih ve Personel Bazında Toplam Geçiş Raporu"),
         Raporlar},
        {QStringLiteral("TarihToplamItem"), QStringLiteral("Tarih Bazında Toplam Geçiş Raporu"), Raporlar},
        {QStringLiteral("PersonelListItem"), QStringLiteral("Personel Listesi"), Raporlar},
        {QStringLiteral("SuAnIcerdekiler"), QStringLiteral("Şu An İçeridekiler"), Raporlar},
        {QStringLiteral("Hakkindabuton"), QStringLiteral("Hakkında"), NoRight},
        {QStringLiteral("ProgramKapaButon"), QStringLiteral("Programı Kapat"), NoRight},
        {QStringLiteral("acCikis"), QStringLiteral("Çıkış"), NoRight},
    };
    return list;
}

// A linear search by object name in which the first matching entry wins. An unknown name gives
// NoRight, which LoginRecord::allows accepts.
int requiredSlot(const QString& commandName) {
    for (const GuardedCommand& c : guardedCommands())
        if (c.name == commandName) return c.slot;
    return Rights::NoRight;
}

namespace ScopeList {

bool isUnrestricted(const QString& stored) {
    // Surrounding spaces are ignored, so "  Tümü " also means no restriction.
    const QString t = stored.trimmed();
    return t.isEmpty() || t == QStringLiteral("Tümü");
}

QList<qint64> ids(const QString& stored) {
    QList<qint64> out;
    QSet<qint64> seen;
    // Example: `"3", 7 ,"3","x"` gives the pieces `"3"`, `7`, `"3"` and `"x"`. These yield 3 and
    // 7; the repeated 3 and the non-number are dropped.
    for (QString piece : stored.split(QLatin1Char(','))) {
        piece = piece.trimmed();
        // Only one pair of enclosing quotes is removed, and only when both ends carry one.
        if (piece.size() >= 2 && piece.startsWith(QLatin1Char('"')) && piece.endsWith(QLatin1Char('"')))
            piece = piece.mid(1, piece.size() - 2).trimmed();
        bool ok = false;
        const qint64 id = piece.toLongLong(&ok);
        // Negative ids are dropped. The set keeps only the first occurrence, so the output keeps
        // the order of the stored list.
        if (ok && id >= 0 && !seen.contains(id)) {
            seen.insert(id);
            out.append(id);
        }
    }
    return out;
}

QString rebuilt(const QString& stored) {
    QStringList items;
    // Example: stored `3, "7"` becomes `"3","7"`; each id is written back from the parsed integer,
    // not from the stored text.
    for (qint64 id : ids(stored))
        items << QStringLiteral("\"%1\"").arg(id);
    // A list that held something but no id restricts to nothing rather than to everything.
    return items.isEmpty() ? QStringLiteral("\"\"") : items.join(QLatin1Char(','));
}

} // namespace ScopeList

QString buildPersonelFilter(const QString& sirket, const QString& departman, const QString& bolum,
                            const QString& grup) {
    // The order of these pairs fixes the order of the pieces joined by "and".
    const std::pair<const QString*, const char*> lists[] = {
        {&sirket, "sirket_kod"}, {&departman, "departman_kod"}, {&bolum, "bolum_kod"}, {&grup, "grup_kod"}};
    QString text;
    for (const auto& [list, col] : lists) {
        if (ScopeList::isUnrestricted(*list)) continue;
        const QString piece =
            QStringLiteral("(%1 in (%2)) ").arg(QLatin1String(col), ScopeList::rebuilt(*list));
        // The first piece gets a leading space and later ones get " and ". For example, sirket
        // `"1"` and grup `"4"` give ` (sirket_kod in ("1"))  and (grup_kod in ("4")) `. When all
        // four lists are unrestricted the result is empty.
        text += text.isEmpty() ? QStringLiteral(" ") + piece : QStringLiteral(" and ") + piece;
    }
    return text;
}

QString LoginRecord::userColumns() {
    // The columns are id, kullanici and programyetkisi, then the nineteen slot columns in slot
    // order, then the four scope lists.
    QStringList cols{QStringLiteral("id"), QStringLiteral("kullanici"), QStringLiteral("programyetkisi")};
    for (int s = 0; s < Rights::SlotCount; ++s)
        cols << Rights::column(s);
    cols << QStringLiteral("sirketyetki") << QStringLiteral("departmanyetki") << QStringLiteral("bolumyetki")
         << QStringLiteral("grupyetki");
    return cols.join(QStringLiteral(", "));
}

LoginRecord LoginRecord::fromUserRow(const QSqlRecord& row) {
    using namespace Rights;
    LoginRecord r;
    r.userId = row.value(QStringLiteral("id")).toInt();
    r.userName = row.value(QStringLiteral("kullanici")).toString();
    // Only exactly 1 counts; a null, 2 or a non-number gives 0.
    auto flag = [&](const QString& col) { return row.value(col).toInt() == 1 ? 1 : 0; };
    if (flag(QStringLiteral("yetki"))) {
        // Full rights: every slot, and the personnel dataset keeps all personnel whatever the lists hold.
        r.rights.fill(1);
    } else {
        // Slot 0 is set directly because its flag has already read 0; the loop starts at slot 1.
        r.rights[FullRights] = 0;
        for (int s = PersonelKartlari; s < SlotCount; ++s)
            r.rights[s] = flag(column(s));
        // A level's list is dropped when its "all" slot is granted or when the stored text is
        // unrestricted. An empty result means that level does not filter.
        auto list = [&](int allSlot, const char* col) {
            if (r.rights[allSlot] == 1) return QString();
            const QString v = row.value(QString::fromLatin1(col)).toString();
            return ScopeList::isUnrestricted(v) ? QString() : v;
        };
        r.sirketyetki = list(TumSirket, "sirketyetki");
        r.departmanyetki = list(TumDepartman, "departmanyetki");
        r.bolumyetki = list(TumBolum, "bolumyetki");
        r.grupyetki = list(TumGrup, "grupyetki");
        // Built from the lists as kept above, so only the levels that really restrict add a piece.
        r.personelFilter = buildPersonelFilter(r.sirketyetki, r.departmanyetki, r.bolumyetki, r.grupyetki);
    }
    // Read in both branches, so full rights do not by themselves let the operator drive devices.
    r.drivesDevices = row.value(QStringLiteral("programyetkisi")).toInt() == 1;
    return r;
}

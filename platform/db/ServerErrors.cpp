/*
 * Turns a server error number and its message into an operator sentence. operatorText picks the
 * wording by number, and the helpers pull the names it needs out of the server's message and the
 * failed statement with regular expressions. A column found is shown through fieldCaption's table,
 * and a duplicate is worded by its key and by the table the statement writes to. A number not
 * matched keeps the text it came with.
 */
#include "platform/db/ServerErrors.h"

#include "platform/db/Connection.h"

#include <QRegularExpression>

namespace {
// A column name and the caption shown for it, both UTF-8 literals; fieldCaption matches the column
// without regard to case.
struct Caption {
    const char* column;
    const char* caption;
};
// The columns operators type into; everything else is named by its column.
const Caption Captions[] = {
    {"kartno", "Kart No"},
    {"adi", "Adı"},
    {"soyadi", "Soyadı"},
    {"giristarihi", "İşe Giriş Tarihi"},
    {"cikistarihi", "İşten Çıkış Tarihi"},
    {"unvani", "Ünvanı"},
    {"DigerKartno", "Diğer Kart No"},
    {"PlakaNo", "Plaka No"},
    {"cihazno", "Cihaz No"},
    {"cihazadi", "Cihaz Adı"},
    {"ipadres", "IP Adresi"},
    {"kullanici", "Kullanıcı Adı"},
    {"sifre", "Şifre"},
    {"tarih", "Tarih"},
    {"saat", "Saat"},
    {"grup_adi", "Grup Adı"},
    {"kod", "Kod"},
    {"tanim", "Tanım"},
};

// The table a statement writes to: "insert into T", "update T", "delete from T", "replace into T".
QString writtenTable(const QString& sql) {
    // Static, so the pattern is compiled once. It takes the first word after the verb, allowing
    // backticks around it: "INSERT IGNORE INTO `kartlar` (...)" gives "kartlar".
    static const QRegularExpression re(
        QStringLiteral(
            R"(^\s*(?:insert\s+(?:ignore\s+)?into|replace\s+into|update|delete\s+from)\s+`?(\w+)`?)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sql);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

// The text inside the quote pair at index, counting from 0; empty when there are fewer. "Duplicate
// entry '7' for key 'kartlar.kartno'" gives "7" at 0 and "kartlar.kartno" at 1.
QString quoted(const QString& serverText, int index) {
    static const QRegularExpression re(QStringLiteral("'([^']*)'"));
    auto it = re.globalMatch(serverText);
    for (int i = 0; it.hasNext(); ++i) {
        const auto m = it.next();
        if (i == index) return m.captured(1);
    }
    return {};
}

// The column a value was refused for: "... for column 'k' at row 1", "Column 'k' cannot be null" or
// "... for column `db`.`table`.`k` at row 1".
QString columnOf(const QString& serverText) {
    // Takes the token after the first "column", however quoted: "for column `db`.`t`.`k` at row 1"
    // gives "`db`.`t`.`k`", which the next lines turn into "db.t.k" and then "k".
    static const QRegularExpression re(QStringLiteral(R"(column\s+(\S+))"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(serverText);
    if (!m.hasMatch()) return {};
    QString name = m.captured(1);
    name.remove(QLatin1Char('`')).remove(QLatin1Char('\''));
    // With no dot, lastIndexOf gives -1 and mid(0) keeps the whole name.
    return name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
}

QString duplicateText(const QString& serverText, const QString& sql) {
    const QString value = quoted(serverText, 0);
    QString key = quoted(serverText, 1);
    key = key.mid(key.lastIndexOf(QLatin1Char('.')) + 1); // MySQL writes table.key
    const QString table = writtenTable(sql);
    // A duplicate card number is worded by the table written: "kartlar",
    // "silinen_personel_kartlari", or any other table.
    if (key == QLatin1String("kartno")) {
        if (table == QLatin1String("kartlar"))
            return QStringLiteral("Bu kart numarası kart listesinde zaten var: %1. Başka bir numara girin.")
                .arg(value);
        if (table == QLatin1String("silinen_personel_kartlari"))
            return QStringLiteral(
                       "Bu kart numarası silinen personeller arasında da kayıtlı: %1. Önce oradaki "
                       "kaydı kaldırın.")
                .arg(value);
        return QStringLiteral("Bu kart numarası başka bir personelde kayıtlı: %1.").arg(value);
    }
    // PRIMARY is the server's name for the primary key, which has no column caption, so a general
    // sentence about the number is used.
    if (key == QLatin1String("PRIMARY"))
        return QStringLiteral("Bu numara başka bir kayıtta kullanılıyor: %1. Başka bir numara girin.")
            .arg(value);
    // Any other key goes through fieldCaption, so a key named like a listed column reads as its
    // caption and an unknown key shows its own name.
    return QStringLiteral("%1 başka bir kayıtta kullanılıyor: %2. Başka bir değer girin.")
        .arg(ServerErrors::fieldCaption(key), value);
}
} // namespace

// Compared without regard to case, so "KartNo" also gives "Kart No".
QString ServerErrors::fieldCaption(const QString& column) {
    for (const Caption& c : Captions)
        if (column.compare(QLatin1String(c.column), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(c.caption);
    return column;
}

QString ServerErrors::operatorText(int number, const QString& serverText, const QString& sql) {
    // The switch handles failures of the statement itself; connection failures are tested after
    // it.
    switch (number) {
    case 1062: // ER_DUP_ENTRY
    case 1586: // ER_DUP_ENTRY_WITH_KEY_NAME
        return duplicateText(serverText, sql);
    case 1048: // ER_BAD_NULL_ERROR
        return QStringLiteral("%1 boş bırakılamaz. Bir değer girip yeniden kaydedin.")
            .arg(fieldCaption(columnOf(serverText)));
    case 1364: // ER_NO_DEFAULT_FOR_FIELD: "Field 'x' doesn't have a default value"
        return QStringLiteral("%1 boş bırakılamaz. Bir değer girip yeniden kaydedin.")
            .arg(fieldCaption(quoted(serverText, 0)));
    case 1406: // ER_DATA_TOO_LONG
        return QStringLiteral("%1 için girilen değer çok uzun. Kısaltıp yeniden kaydedin.")
            .arg(fieldCaption(columnOf(serverText)));
    case 1264: // ER_WARN_DATA_OUT_OF_RANGE
    case 1265: // WARN_DATA_TRUNCATED
    case 1292: // ER_TRUNCATED_WRONG_VALUE
    case 1366: // ER_TRUNCATED_WRONG_VALUE_FOR_FIELD
        return QStringLiteral("%1 için girilen değer geçersiz. Düzeltip yeniden kaydedin.")
            .arg(fieldCaption(columnOf(serverText)));
    case 1451: // ER_ROW_IS_REFERENCED_2
    case 1217: // ER_ROW_IS_REFERENCED
        return QStringLiteral("Bu kayıt başka kayıtlarda kullanıldığı için silinemez.");
    case 1205: // ER_LOCK_WAIT_TIMEOUT
    case 1213: // ER_LOCK_DEADLOCK
        return QStringLiteral(
            "Kayıt şu anda başka bir kullanıcı tarafından değiştiriliyor. Biraz sonra yeniden "
            "deneyin.");
    default:
        break;
    }
    // Tested before isConnectionLost, so a failure to connect gets its own sentence whatever that
    // test says of these numbers.
    if (number == 2002 || number == 2003) // CR_CONNECTION_ERROR, CR_CONN_HOST_ERROR
        return QStringLiteral("Veritabanı sunucusuna bağlanılamadı. Sunucunun çalıştığını ve ağ bağlantısını "
                              "denetleyip yeniden deneyin.");
    if (Connection::isConnectionLost(number))
        return QStringLiteral("Veritabanı sunucusuyla bağlantı koptu. Ağ bağlantısını denetleyip yeniden "
                              "deneyin.");
    // Anything not matched keeps the text as given.
    return serverText;
}

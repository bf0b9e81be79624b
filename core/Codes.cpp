/*
 * Maps the numeric codes declared in Codes.h to display texts, and maps a verify index to the name
 * of its permission column. The text functions return an empty string for a code without a text;
 * for example, outcomeText(7) and outcomeText(8) are empty. permissionColumn instead falls back to
 * the password column.
 */
#include "core/Codes.h"

namespace Codes {

// Cases 11 to 14 line up with MethodBase plus verify indexes 0 to 3. For example, a refusal for
// the card method, index 2, gives code 13 and its text.
QString outcomeText(int code) {
    switch (code) {
    case 1:
        return QStringLiteral("Geçiş İzni Verildi");
    case 2:
        return QStringLiteral("İzin verilmedi");
    case 3:
        return QStringLiteral("Kapıdan Geçiş Yetkisi Yok");
    case 4:
        return QStringLiteral("Yeterli Geçiş Hakkı Yok");
    case 5:
        return QStringLiteral("Tanımsız Personel");
    case 6:
        return QStringLiteral("Anti Pass Back ");
    case 9:
        return QStringLiteral("Tarih hatası");
    case 10:
        return QStringLiteral("Tanımsız Cihaz");
    case 11:
        return QStringLiteral("Şifreyle Geçiş izni yok");
    case 12:
        return QStringLiteral("Parmak İziyle  Geçiş İzni Yok");
    case 13:
        return QStringLiteral("Kartla Geçiş İzni Yok");
    case 14:
        return QStringLiteral("Bu Saatte Geçiş İzni Yok");
    case 15:
        return QStringLiteral("Ziyaret Saatleri Dışında Giriş");
    case 16:
        return QStringLiteral("Kart Ziyarete Açılmamış");
    case 30:
        return QStringLiteral("Diğer");
    default:
        return {};
    }
}

QString directionText(int code) {
    switch (code) {
    case 1:
        return QStringLiteral("Giriş");
    case 2:
        return QStringLiteral("Çıkış");
    case 3:
        return QStringLiteral("Ek Cihaz Giriş/Çıkış");
    default:
        return {};
    }
}

QList<QPair<QVariant, QString>> directionTexts(bool withAuxiliary) {
    // Entry and Exit always come first, in that order, with their values stored as int in the
    // QVariant. Auxiliary is appended only when asked for.
    QList<QPair<QVariant, QString>> map{{int(Entry), directionText(Entry)}, {int(Exit), directionText(Exit)}};
    if (withAuxiliary) map.append({int(Auxiliary), directionText(Auxiliary)});
    return map;
}

QString permissionText(int code) {
    switch (code) {
    case 1:
        return QStringLiteral("İzin Verildi");
    case 2:
        return QStringLiteral("İzin Verilmedi");
    default:
        return {};
    }
}

// The indexes follow the VerifyIndex enum: 0 password, 1 fingerprint, 2 card, 3 face.
QString verifyText(int index) {
    switch (index) {
    case 0:
        return QStringLiteral("Şifre");
    case 1:
        return QStringLiteral("Parmak izi");
    case 2:
        return QStringLiteral("Kart");
    case 3:
        return QStringLiteral("Yüz");
    default:
        return {};
    }
}

// The default case covers index 0 and any index out of range, so both -1 and 7 give the password
// column.
QString permissionColumn(int verifyIndex) {
    switch (verifyIndex) {
    case 1:
        return QStringLiteral("parmakiziyetki");
    case 2:
        return QStringLiteral("kartyetki");
    case 3:
        return QStringLiteral("yuzyetki");
    default:
        return QStringLiteral("sifreyetki");
    }
}

} // namespace Codes

#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// Codes shared by the passage tables, the live feed and the reports.
namespace Codes {

enum Permission { Allowed = 1, Refused = 2 };
enum Direction { Entry = 1, Exit = 2, Auxiliary = 3 };
enum PlanType { Matrix = 0, Special = 1 };
enum VerifyIndex { Password = 0, Fingerprint = 1, Card = 2, Face = 3 };

enum Outcome {
    Granted = 1,
    NotAllowed = 2,
    NoDoorPermission = 3,
    QuotaUsed = 4,
    UnknownCard = 5,
    AntiPassBack = 6,
    DateError = 9,
    UnknownDevice = 10,
    MethodBase = 11, // 11 + verify index
    VisitNotOpen = 15,
    CardNotLent = 16,
    Other = 30
};

// Display text of an outcome code (empty for codes without one).
QString outcomeText(int code);
QString directionText(int code);
// The directions as a value map for grids, combo boxes and reports: 1 "Giriş", 2 "Çıkış", and with the
// auxiliary device 3 "Ek Cihaz Giriş/Çıkış".
QList<QPair<QVariant, QString>> directionTexts(bool withAuxiliary = false);
QString permissionText(int code);
QString verifyText(int index);
// Permission column of a verify index: sifreyetki, parmakiziyetki, kartyetki, yuzyetki.
QString permissionColumn(int verifyIndex);

inline const QString unknownCardText() {
    return QStringLiteral("?????");
}
inline const QString unknownPersonName() {
    return QStringLiteral("Tanımsız Personel");
}
inline const QString unknownVisitorName() {
    return QStringLiteral("Tanımsız Ziyaretçi");
}

} // namespace Codes

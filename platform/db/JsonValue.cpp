/*
 * Turns a database value into the JSON form the header describes by switching on its Qt type: each
 * listed integer width widens to a 64-bit integer, both floating types become doubles, and any
 * type not listed falls back to its text.
 */
#include "platform/db/JsonValue.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>

QJsonValue jsonOfValue(const QVariant& v) {
    // Checked before the type, so a null value of any type becomes JSON null rather than 0 or
    // empty text.
    if (v.isNull() || !v.isValid()) return QJsonValue::Null;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QByteArray:
        // Only the size is written, so the bytes themselves never reach the output.
        return QStringLiteral("(%1 bayt)").arg(v.toByteArray().size());
    default:
        return v.toString();
    }
}

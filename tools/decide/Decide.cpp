/*
 * Turns command-line words into a Swipe and turns the engine's DecisionTrace into output for the
 * decide tool. parseSwipe checks the fields and hands an optional date and time to parseStamp.
 * decisionText formats a trace on its own. decisionJson also reads back the passage and movement
 * rows the trace points to, through the file-local row helper. No state is kept between calls.
 */
#include "Decide.h"

#include "core/Codes.h"
#include "platform/db/Connection.h"
#include "platform/db/JsonValue.h"

#include <QJsonValue>
#include <QSqlField>

std::optional<QDateTime> parseStamp(const QString& text) {
    // The whole text, after trimming, must match the format; a missing or extra part gives an
    // invalid QDateTime and so nullopt.
    const QDateTime t = QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid()) return std::nullopt;
    return t;
}

QString parseSwipe(const QStringList& words, Swipe* out) {
    // Four words are a swipe at the clock's time, and six add a date word and a time word. Five,
    // such as a date without its time, is rejected here.
    if (words.size() != 4 && words.size() != 6)
        return QStringLiteral("expected CARD DEVICE VERIFY STATE [YYYY-MM-DD HH:MM:SS], got %1 fields")
            .arg(words.size());
    // All three numbers are converted before any is checked, so errors come in field order, and
    // out may be partly filled when an error text is returned.
    bool ok1 = false, ok2 = false, ok3 = false;
    out->card = words[0];
    out->device = words[1].toInt(&ok1);
    out->verify = words[2].toInt(&ok2);
    out->state = words[3].toInt(&ok3);
    if (!ok1) return QStringLiteral("DEVICE is not a number: %1").arg(words[1]);
    if (!ok2 || out->verify < 0 || out->verify > 255)
        return QStringLiteral("VERIFY must be a number 0-255: %1").arg(words[2]);
    if (!ok3) return QStringLiteral("STATE is not a number: %1").arg(words[3]);
    // Cleared so that a Swipe reused for a four-word line does not keep the time of an earlier
    // six-word one.
    out->at.reset();
    if (words.size() == 6) {
        // The two words are joined with one space to fit parseStamp's format, e.g. 2026-11-01 and
        // 08:30:00.
        out->at = parseStamp(words[4] + QLatin1Char(' ') + words[5]);
        if (!out->at)
            return QStringLiteral("bad date and time: %1 %2 (expected YYYY-MM-DD HH:MM:SS)")
                .arg(words[4], words[5]);
    }
    return {};
}

namespace {

// Reads one whole row by id and returns its columns as a JSON object. A missing or null id, a
// failed statement and an absent row all give JSON null.
QJsonValue row(Connection& db, const QString& table, const QVariant& id) {
    if (!id.isValid() || id.isNull()) return QJsonValue::Null;
    const SqlResult r = db.exec(QStringLiteral("select * from `%1` where id=?").arg(table), {id});
    if (!r.ok || r.rows.isEmpty()) return QJsonValue::Null;
    QJsonObject o;
    const QSqlRecord& rec = r.rows.first();
    for (int i = 0; i < rec.count(); ++i)
        o.insert(rec.fieldName(i), jsonOfValue(rec.value(i)));
    return o;
}

} // namespace

QJsonObject decisionJson(Connection& db, const DecisionTrace& t) {
    QJsonObject out;
    if (t.answered) {
        out.insert(QStringLiteral("answer"), QJsonObject{{QStringLiteral("device"), t.answerDevice},
                                                         {QStringLiteral("permission"), t.answerPermission},
                                                         {QStringLiteral("card"), t.answerCard},
                                                         {QStringLiteral("name"), t.answerName}});
    } else {
        out.insert(QStringLiteral("answer"), QJsonValue::Null);
    }
    QJsonValue passage = QJsonValue::Null;
    if (!t.passageTable.isEmpty()) {
        QJsonValue r = row(db, t.passageTable, t.passageId);
        if (r.isObject()) {
            // The table name goes in first, so a column that is itself named table replaces it.
            QJsonObject o{{QStringLiteral("table"), t.passageTable}};
            const QJsonObject cols = r.toObject();
            for (auto it = cols.begin(); it != cols.end(); ++it)
                o.insert(it.key(), it.value());
            passage = o;
        }
    }
    out.insert(QStringLiteral("passage"), passage);
    out.insert(QStringLiteral("movement"), row(db, QStringLiteral("hareketler"), t.movementId));
    // late and failSecure appear only when true, never as false.
    if (t.late) out.insert(QStringLiteral("late"), true);
    if (t.failSecure) out.insert(QStringLiteral("failSecure"), true);
    return out;
}

QString decisionText(const DecisionTrace& t) {
    if (t.suppressed)
        return QStringLiteral(
            "repeat of the last swipe within the repeat interval: nothing recorded, no answer");
    QString s = QStringLiteral("outcome %1 \"%2\", permission %3 (%4)")
                    .arg(t.outcome)
                    .arg(Codes::outcomeText(t.outcome).trimmed())
                    .arg(t.permission)
                    .arg(Codes::permissionText(t.permission));
    // Plan details are shown for passages into personel_giriscikis, or whenever the trace carries
    // a nonzero plan id or type.
    if (t.passageTable == QLatin1String("personel_giriscikis") || t.planId != 0 || t.planType != 0)
        s += QStringLiteral(", plan type %1 id %2").arg(t.planType).arg(t.planId);
    s += t.passageTable.isEmpty() ? QStringLiteral(", no passage row")
                                  : QStringLiteral(", %1 row %2").arg(t.passageTable, t.passageId.toString());
    if (t.answered)
        s += QStringLiteral("; answer to device %1: %2, card %3, \"%4\"")
                 .arg(t.answerDevice)
                 .arg(t.answerPermission == 1 ? QStringLiteral("open") : QStringLiteral("refuse"))
                 .arg(t.answerCard, t.answerName);
    else
        s += QStringLiteral("; no answer sent");
    return s;
}

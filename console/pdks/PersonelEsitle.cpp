#include "console/pdks/PersonelEsitle.h"

#include "core/recording/TextFunctions.h"
#include "core/settings/AccessSettings.h"
#include "platform/db/AuditTrail.h"
#include "platform/db/DbError.h"
#include "platform/db/Transaction.h"
#include "platform/ini/IniFile.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

Q_LOGGING_CATEGORY(lcEsitle, "veltrana.pdks.esitle")

namespace {

// The server's refusal in the operator's words: the column it names, else the server's text.
QString refusalText(const QString& serverError) {
    // "... for column 'adi' at row 1", "... for column `db`.`personel_kartlari`.`adi` at row 1"
    static const QRegularExpression column(QStringLiteral("column (?:`[^`]*`\\.)*[`']?(\\w+)[`']? at row"));
    const QRegularExpressionMatch m = column.match(serverError);
    return m.hasMatch() ? QStringLiteral("%1 alanına sığmıyor").arg(m.captured(1)) : serverError;
}

// How many refusals the result lists one by one.
constexpr int MaxListedRefusals = 10;

const QString Section = QStringLiteral("personelesitle");

// The server compares card numbers without regard to case and trailing blanks (the unique key does).
QString cardKey(const QString& kartno) {
    QString k = kartno;
    while (!k.isEmpty() && k.back() == QLatin1Char(' '))
        k.chop(1);
    return k.toCaseFolded();
}

const char* const Columns[] = {"adi",           "soyadi",      "sirket_kod",  "bolum_kod",
                               "departman_kod", "giristarihi", "cikistarihi", "personelresmi"};

} // namespace

PdksAyarlari PdksAyarlari::load(const IniFile& ini) {
    PdksAyarlari a;
    a.server = ini.readString(Section, QStringLiteral("server"), a.server);
    a.user = ini.readString(Section, QStringLiteral("user"), a.user);
    a.password = ini.readString(Section, QStringLiteral("password"), a.password);
    a.database = ini.readString(Section, QStringLiteral("database"), a.database);
    a.port = AccessSettings::toInt(ini.readString(Section, QStringLiteral("port")), 3306);
    if (a.port <= 0 || a.port > 65535) a.port = 3306;
    a.kartno = AccessSettings::toInt(ini.readString(Section, QStringLiteral("kartno")), 299);
    return a;
}

ConnectionParams PdksAyarlari::params() const {
    ConnectionParams p;
    p.host = server;
    p.port = port;
    p.user = user;
    p.password = password;
    p.database = database;
    return p;
}

QString PersonelEsitle::sourceColumn(int kaynak) {
    switch (kaynak) {
    case 0:
        return QStringLiteral("kartno");
    case 1:
        return QStringLiteral("sicilno");
    case 2:
        return QStringLiteral("unvani");
    default:
        return QString();
    }
}

PersonelEsitle::PersonelEsitle(Connection& local, Connection& pdks) : m_local(local), m_pdks(pdks) {}

PersonelEsitle::Result PersonelEsitle::run(int kaynak) {
    Result result;
    const QString source = sourceColumn(kaynak);
    if (source.isEmpty()) return result;

    // The card numbers the system knows: all of them, whatever the operator's personnel scope.
    QSet<QString> known;
    SqlResult r = m_local.execEach(QStringLiteral("select kartno from personel_kartlari"), {},
                                   [&](const QSqlQuery& q) { known.insert(cardKey(q.value(0).toString())); });
    if (!r.ok) throw DbError::fromResult(r, QStringLiteral("select kartno from personel_kartlari"));

    struct Row {
        QVariantList values;
        qint64 bytes = 0;
    };
    QList<Row> pending;
    qint64 pendingBytes = 0;
    const QString head =
        QStringLiteral("insert into personel_kartlari (kartno, adi, soyadi, sirket_kod, bolum_kod, "
                       "departman_kod, giristarihi, cikistarihi, personelresmi) values ");
    const QString one = QStringLiteral("(?, ?, ?, ?, ?, ?, coalesce(?, default(giristarihi)), ?, ?)");
    // With a change history on the connection, the batch is summed up with the added card numbers ahead of
    // its rows (which the database records one by one), in the same transaction as the insert.
    AuditTrail* trail = AuditTrail::of(m_local);
    const bool audited = trail && trail->records(QStringLiteral("personel_kartlari"));
    auto insert = [&](const QList<Row>& rows) {
        QString sql = head;
        QVariantList binds;
        QStringList cards;
        for (int i = 0; i < rows.size(); ++i) {
            if (i) sql += QLatin1Char(',');
            sql += one;
            binds += rows[i].values;
            cards << rows[i].values.first().toString();
        }
        if (!audited) return m_local.exec(sql, binds);
        Transaction t(m_local);
        SqlResult ins =
            trail->record(QStringLiteral("personel_kartlari"), QVariant(), AuditTrail::Kind::Insert, {},
                          QStringLiteral("PDKS'den %1 personel eklendi: %2")
                              .arg(rows.size())
                              .arg(cards.join(QStringLiteral(", "))));
        if (ins.ok) ins = m_local.exec(sql, binds);
        if (!ins.ok) return ins;
        const SqlResult c = t.tryCommit();
        // Trying the rows one by one after a lost COMMIT could add them twice.
        if (c.outcomeUnknown) throw DbError::fromResult(c, QStringLiteral("COMMIT"));
        return c.ok ? ins : c;
    };
    auto flush = [&] {
        if (pending.isEmpty()) return;
        SqlResult ins = insert(pending);
        if (!ins.ok) {
            // Find the row the server refuses; the ones before it are added, as a row-by-row copy would. A
            // person whose value does not fit is left out (never cut) and the rest go on.
            for (const Row& row : std::as_const(pending)) {
                ins = insert({row});
                if (ins.ok) {
                    ++result.inserted;
                    continue;
                }
                if (!Connection::isValueRefused(ins.errorNumber)) throw DbError::fromResult(ins, head);
                ++result.refused;
                const QString kartno = row.values.first().toString();
                const QString why = refusalText(ins.error);
                qCWarning(lcEsitle).noquote()
                    << "PDKS person with card" << elidedValue(kartno) << "not copied:" << ins.error;
                if (result.refusals.size() < MaxListedRefusals)
                    result.refusals << QStringLiteral("%1: %2").arg(elidedValue(kartno), why);
            }
        } else {
            result.inserted += int(pending.size());
        }
        pending.clear();
        pendingBytes = 0;
    };

    // The attendance rows, counted first for the progress bar, then read one at a time.
    const SqlResult count = m_pdks.exec(QStringLiteral("select count(*) from personel_kartlari"));
    if (!count.ok) throw DbError::fromResult(count, QStringLiteral("select count(*) from personel_kartlari"));
    const int total = count.rows.isEmpty() ? 0 : count.rows.first().value(0).toInt();
    if (m_progress) m_progress(0, total);
    std::exception_ptr failure;
    r = m_pdks.execEach(QStringLiteral("select * from personel_kartlari"), {}, [&](const QSqlQuery& q) {
        if (failure) return;
        ++result.source;
        const QSqlRecord rec = q.record();
        auto field = [&](const QString& name) {
            const int i = rec.indexOf(name);
            return i >= 0 ? q.value(i) : QVariant();
        };
        const QString kartno = field(source).toString();
        const QString key = cardKey(kartno);
        if (key.trimmed().isEmpty() || known.contains(key)) {
            ++result.skipped;
        } else {
            known.insert(key);
            Row row;
            row.values << kartno;
            for (const char* c : Columns) {
                QVariant v = field(QString::fromLatin1(c));
                // The photo goes over unchanged, as bytes.
                if (qstrcmp(c, "personelresmi") == 0 && !v.isNull()) v = v.toByteArray();
                row.bytes += v.typeId() == QMetaType::QByteArray ? v.toByteArray().size() * 2 : 32;
                row.values << v;
            }
            if (!pending.isEmpty() &&
                (pending.size() >= BatchRows || pendingBytes + row.bytes > BatchBytes)) {
                try {
                    flush();
                } catch (...) {
                    failure = std::current_exception();
                    return;
                }
            }
            pendingBytes += row.bytes;
            pending << row;
        }
        if (m_progress) m_progress(result.source, std::max(total, result.source));
    });
    if (failure) std::rethrow_exception(failure);
    if (!r.ok) throw DbError::fromResult(r, QStringLiteral("select * from personel_kartlari"));
    flush();
    return result;
}

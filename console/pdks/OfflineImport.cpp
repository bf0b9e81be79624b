/*
 * Moves the stand-alone terminals' offline record file into personel_giriscikis in two stages.
 * Staging parses each line by its format and inserts every line into hareket_tampon in one
 * transaction. The file is deleted only once those rows are known to be stored. Processing resets
 * every staged row's error code, reads the rows by date and time and looks up card owner and
 * device through per-run caches. Batch by batch it then writes the passages and deletes their
 * staging rows, or marks rows with an error code, each batch in its own transaction.
 * veritabaninaisle runs the two stages in order and counts what stays.
 */
#include "console/pdks/OfflineImport.h"

#include "core/recording/TextFunctions.h"
#include "core/settings/AccessSettings.h"
#include "platform/db/DbError.h"
#include "platform/db/Transaction.h"
#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>

Q_LOGGING_CATEGORY(lcOffline, "veltrana.offline")

namespace {

// StrToIntDef: the whole field must be a decimal integer.
qint64 toNumber(const QString& field, qint64 def) {
    bool ok = false;
    // Surrounding spaces are allowed: " 12 " reads 12, while "12a" or an empty field gives the
    // default.
    const qint64 v = field.trimmed().toLongLong(&ok);
    return ok ? v : def;
}

// Warnings listed one by one before the rest are only counted.
constexpr int MaxUnfitWarnings = 20;

using Line = OfflineImport::Line;
qsizetype cardLength(const Line& l) {
    // A card holding a character outside the Basic Multilingual Plane counts 1 here though
    // QString::size counts 2.
    return l.kartno.toUcs4().size(); // the column counts characters, not UTF-16 units
}
bool cardFits(const Line& l) {
    return cardLength(l) <= OfflineImport::KartnoWidth;
}
bool deviceFits(const Line& l) {
    return l.cihaz >= OfflineImport::MinCihaz && l.cihaz <= OfflineImport::MaxCihaz;
}
bool directionFits(const Line& l) {
    return l.gcdurum >= OfflineImport::MinGCDurum && l.gcdurum <= OfflineImport::MaxGCDurum;
}

// Every separator character ends a field, with no trimming or merging: with ", " as separators,
// "5, 123" gives the three fields "5", "" and "123".
QStringList fields(const QString& line, const QString& separators) {
    QStringList out;
    QString current;
    for (QChar c : line) {
        if (separators.contains(c)) {
            out << current;
            current.clear();
        } else {
            current += c;
        }
    }
    out << current;
    return out;
}

// yyyy/mm/dd; anything else, a year of more than four digits among it, is unreadable.
QDate parseDate(const QString& text) {
    const QStringList p = text.trimmed().split(QLatin1Char('/'));
    // Anything but three slash-separated parts is unreadable; a month of 13 or a day past the
    // month's end fails isValid and also gives emptyDate.
    if (p.size() != 3) return OfflineImport::emptyDate();
    bool ok1 = false, ok2 = false, ok3 = false;
    const QDate d(p[0].toInt(&ok1), p[1].toInt(&ok2), p[2].toInt(&ok3));
    return ok1 && ok2 && ok3 && d.isValid() && d.year() > 0 && d.year() <= 9999 ? d
                                                                                : OfflineImport::emptyDate();
}

// hours:minutes[:seconds]; anything else is midnight.
QTime parseTime(const QString& text) {
    const QStringList p = text.trimmed().split(QLatin1Char(':'));
    // "8:5" reads 08:05 and "8:5:30" adds seconds; "8" alone, "25:00" or non-numeric parts all
    // give midnight.
    if (p.size() != 2 && p.size() != 3) return QTime(0, 0);
    bool ok1 = false, ok2 = false, ok3 = true;
    const int h = p[0].toInt(&ok1), m = p[1].toInt(&ok2);
    const int s = p.size() == 3 ? p[2].toInt(&ok3) : 0;
    const QTime t(h, m, s);
    return ok1 && ok2 && ok3 && t.isValid() ? t : QTime(0, 0);
}

QString idList(const QList<qint64>& ids) {
    QStringList parts;
    parts.reserve(ids.size());
    for (qint64 id : ids)
        parts << QString::number(id);
    // The ids come from the table as numbers, so they are written into the SQL directly: ids 4, 7
    // and 9 give "(4,7,9)". Callers pass only non-empty lists.
    return QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

} // namespace

OfflineImport::OfflineImport(Connection& db) : m_db(db) {}

OfflineImport::Settings OfflineImport::settingsFrom(const IniFile& ini) {
    Settings s;
    // Format 1 when the key is absent.
    s.format =
        AccessSettings::toInt(ini.readString(QStringLiteral("Ayarlar"), QStringLiteral("KayitFormat")), 1);
    const QString path = ini.readString(QStringLiteral("ayarlar"), QStringLiteral("KayitYeri"),
                                        programFile(QStringLiteral("Kq740.txt")));
    // A blank KayitYeri also falls back to the file in the program folder.
    s.path = path.trimmed().isEmpty() ? programFile(QStringLiteral("KQ740.txt")) : path;
    return s;
}

std::optional<OfflineImport::Line> OfflineImport::parseLine(const QString& line, int format) {
    // Lines under 11 characters are skipped without a warning; this covers blank lines and the
    // empty piece after a final newline.
    if (!validFormat(format) || line.size() < 11) return std::nullopt;
    const QStringList f = fields(line, format == 3 ? QStringLiteral(",") : QStringLiteral(", "));
    // A missing field reads as empty, so the device becomes 0, the third field 1, the date
    // emptyDate and the time midnight.
    auto at = [&](int i) { return i < f.size() ? f[i] : QString(); };
    Line l;
    l.cihaz = toNumber(at(0), 0);
    l.kartno = at(1);
    const qint64 third = toNumber(at(2), 1);
    // The third format has no direction field: its third field picks a device offset. Terminal 2
    // with a nonzero third field becomes device 62, and with 0 becomes device 72, while gcdurum
    // keeps the Line default.
    if (format == 3) {
        // A number already too big does not fit either way; adding could overflow.
        if (l.cihaz <= MaxCihaz) l.cihaz += third != 0 ? 60 : 70;
    } else {
        l.gcdurum = third;
    }
    l.tarih = parseDate(at(3));
    l.saat = parseTime(at(4));
    return l;
}

// Any other code, such as Imported, has no text and shows blank in the grid.
QString OfflineImport::hataText(int hata) {
    switch (hata) {
    case TanimsizKart:
        return QStringLiteral("Tanımsız Kart");
    case GirisOncesi:
        return QStringLiteral("Personelin işe başlangıç tarihinden önce kart basılmış");
    case CikisSonrasi:
        return QStringLiteral("Personelin işten ayrılış tarihinden sonra kart basılmış");
    case OgunYok:
        return QStringLiteral("Giriş saati herhangi bir öğüne denk gelmiyor");
    case SigmayanDeger:
        return QStringLiteral("Kart numarası, cihaz numarası veya yön alanına sığmıyor");
    default:
        return QString();
    }
}

int OfflineImport::remainingRows() {
    const SqlResult r = m_db.exec(QStringLiteral("select count(*) from hareket_tampon"));
    // A failed count gives 0 rather than an error.
    return r.ok && !r.rows.isEmpty() ? r.rows.first().value(0).toInt() : 0;
}

OfflineImport::Result OfflineImport::veritabaninaisle(const Settings& settings) {
    Result r;
    if (!validFormat(settings.format)) {
        // No line format is defined: reading would guess, so the file stays for a corrected setting.
        r.fileFound = QFileInfo::exists(settings.path);
        r.fileUnreadable = true;
        r.fileError =
            QStringLiteral("Kayıt formatı %1 tanımlı değil (1, 2 veya 3 olmalı); %2 dosyası okunmadı.")
                .arg(settings.format)
                .arg(QDir::toNativeSeparators(settings.path));
    } else {
        stageFile(settings, r);
    }
    // stageFile reports only through fileError, so rows staged earlier are still processed after a
    // staging failure or an invalid format.
    if (r.dbError.isEmpty()) process(settings.format, r);
    r.remaining = remainingRows();
    return r;
}

QList<WideColumn> OfflineImport::stagingColumns() {
    // Older databases keep the device number in a tinyint (devices above 127, and the +60/+70 numbers of the
    // third format) and the card number in 16 characters (second cards have 20).
    return {{QStringLiteral("hareket_tampon"), QStringLiteral("cihaz"), 10,
             QStringLiteral("int(11) default NULL")},
            {QStringLiteral("hareket_tampon"), QStringLiteral("kartno"), KartnoWidth,
             QStringLiteral("char(%1) default NULL").arg(KartnoWidth)}};
}

// Each value that does not fit adds one reason, joined by commas; an empty result means the whole
// line fits.
QString OfflineImport::unfit(const Line& l) {
    QStringList what;
    if (!cardFits(l))
        what << QStringLiteral("kart numarası %1 karakter, en çok %2 olabilir")
                    .arg(cardLength(l))
                    .arg(KartnoWidth);
    if (!deviceFits(l)) what << QStringLiteral("cihaz numarası %1 sığmıyor").arg(l.cihaz);
    if (!directionFits(l)) what << QStringLiteral("yön %1 sığmıyor").arg(l.gcdurum);
    return what.join(QStringLiteral(", "));
}

bool OfflineImport::stageFile(const Settings& settings, Result& r) {
    QFile file(settings.path);
    r.fileFound = file.exists();
    // A missing file is not an error: the function returns true with nothing read.
    if (!r.fileFound) return true; // nothing to read; the staged rows are still retried
    const QString shown = QDir::toNativeSeparators(settings.path);
    // The file must go once staged, or the next run would stage it again: make sure it can.
    const QFileInfo dir(QFileInfo(settings.path).absolutePath());
    if (!dir.isWritable()) {
        r.fileError =
            QStringLiteral("%1 dosyası silinemeyeceği için aktarılmadı: klasöre yazma izni yok.").arg(shown);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        r.fileUnreadable = true;
        r.fileError = QStringLiteral("%1 dosyası okunamadı: %2").arg(shown, file.errorString());
        return false;
    }
    const QString text = IniFile::decode(file.readAll());
    file.close();

    QList<Line> lines;
    int lineNumber = 0;
    int unfitLines = 0;
    // LF and CRLF files both read, since the CR is chopped. lineNumber counts skipped lines too,
    // so warnings cite the file's own line numbers.
    for (QString line : text.split(QLatin1Char('\n'))) {
        ++lineNumber;
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        auto l = parseLine(line, settings.format);
        if (!l) continue;
        lines << *l;
        // Staged with the values that do not fit left empty: never cut, and never matched to a person.
        const QString what = unfit(*l);
        if (what.isEmpty()) continue;
        // Only the first 20 unfit lines get their own warning: 25 unfit lines give 20 warnings
        // plus one saying 5 more.
        if (++unfitLines <= MaxUnfitWarnings)
            r.warnings << QStringLiteral("Satır %1 (kart %2): %3; kayıt hatalı olarak bekletiliyor.")
                              .arg(lineNumber)
                              .arg(elidedValue(l->kartno), what);
    }
    if (unfitLines > MaxUnfitWarnings)
        r.warnings << QStringLiteral("%1 satır daha alanlarına sığmıyor; hatalı olarak bekletiliyor.")
                          .arg(unfitLines - MaxUnfitWarnings);
    if (unfitLines > 0)
        qCWarning(lcOffline).noquote() << unfitLines << "line(s) of" << settings.path
                                       << "hold a value too big for its staging column; staged as errors";

    // The columns are widened before inserting so that card numbers up to KartnoWidth and device
    // numbers above 127 can be stored.
    WideColumns::widen(m_db, stagingColumns());
    // All lines or none: a failure leaves the file and no half of it in the staging table.
    auto fail = [&](const QString& error) {
        r.fileError =
            QStringLiteral("%1 dosyasındaki kayıtlar aktarılamadı, dosya silinmedi: %2").arg(shown, error);
        qCWarning(lcOffline).noquote() << "staging" << settings.path << "failed:" << error;
        return false;
    };
    const QString head =
        QStringLiteral("insert into hareket_tampon (kartno, cihaz, tarih, saat, GCDurum) values ");
    QVariant firstId; // one of the staged rows: it is there after a lost COMMIT only if all of them are
    try {
        Transaction staging(m_db);
        // Each statement inserts up to BatchSize rows with five bound values per row, all inside
        // the single staging transaction.
        for (int start = 0; start < lines.size(); start += BatchSize) {
            const int end = std::min<int>(start + BatchSize, lines.size());
            QString sql = head;
            QVariantList binds;
            binds.reserve((end - start) * 5);
            for (int i = start; i < end; ++i) {
                if (i > start) sql += QLatin1Char(',');
                sql += QLatin1String("(?, ?, ?, ?, ?)");
                const Line& l = lines[i];
                // A value that does not fit is bound as NULL. Processing treats a NULL card,
                // device or direction as incomplete and marks the row SigmayanDeger.
                binds << (cardFits(l) ? QVariant(l.kartno) : QVariant())
                      << (deviceFits(l) ? QVariant(l.cihaz) : QVariant()) << l.tarih << l.saat
                      << (directionFits(l) ? QVariant(l.gcdurum) : QVariant());
            }
            const SqlResult ins = m_db.exec(sql, binds);
            if (!ins.ok) return fail(ins.error);
            // Only the first batch's insert id is kept; with every batch in one transaction, that
            // row exists after commit exactly when all the rows do.
            if (!firstId.isValid()) firstId = ins.lastInsertId;
        }
        staging.commit();
    } catch (const DbError& e) {
        // A failure known to have happened keeps the file, so the next run reads it again.
        if (!e.outcomeUnknown()) return fail(e.message());
        // Deleting the file on a guess would lose the records or stage them twice: look.
        const std::optional<bool> stored = lines.isEmpty() ? std::optional(true) : stagedRowThere(firstId);
        if (!stored) {
            r.fileError = QStringLiteral("%1 dosyasının aktarım sonucu bilinmiyor, dosya silinmedi; tekrar "
                                         "aktarmadan önce kayıtları kontrol ediniz: %2")
                              .arg(shown, e.message());
            qCWarning(lcOffline).noquote()
                << "staging" << settings.path << "has an unknown outcome:" << e.message();
            return false;
        }
        if (!*stored) return fail(QStringLiteral("veritabanı bağlantısı onay beklenirken koptu"));
        qCInfo(lcOffline).noquote() << "staging" << settings.path
                                    << "was committed although its answer was lost";
    }
    // Counts every parsed line, the unfit ones staged with empty values included.
    r.read = int(lines.size());
    // If removal fails, the rows are staged but the file stays and would be staged again next run;
    // the message asks for manual deletion.
    if (!QFile::remove(settings.path)) {
        r.fileError = QStringLiteral(
                          "%1 dosyasının kayıtları aktarıldı ama dosya silinemedi; tekrar aktarılmaması için "
                          "dosyayı siliniz.")
                          .arg(shown);
        qCWarning(lcOffline).noquote() << "cannot delete" << settings.path << "after staging it";
        return false;
    }
    r.fileDeleted = true;
    return true;
}

std::optional<bool> OfflineImport::stagedRowThere(const QVariant& id) {
    // Without an insert id there is nothing to look for, so the outcome stays unknown.
    if (!id.isValid() || id.isNull()) return std::nullopt;
    try {
        // A locking read waits for a transaction the server may still be ending, so it sees the outcome.
        Transaction look(m_db);
        const SqlResult q =
            m_db.exec(QStringLiteral("select id from hareket_tampon where id=? for update"), {id});
        if (!q.ok) throw DbError::fromResult(q, QString());
        return !q.rows.isEmpty();
    } catch (const DbError& e) {
        qCWarning(lcOffline).noquote() << "cannot look for staged row" << id.toString() << ":" << e.message();
        return std::nullopt;
    }
}

// The primary card column is tried first, then Digerkartno; the first matching row wins. A query
// failure throws, which stops processing in the batch that asked.
OfflineImport::Person OfflineImport::person(const QString& kartno) {
    Person p;
    for (const char* column : {"kartno", "Digerkartno"}) {
        const SqlResult q =
            m_db.exec(QStringLiteral("select id, kartno, giristarihi, cikistarihi, grup_kod from "
                                     "personel_kartlari where %1=?")
                          .arg(QLatin1String(column)),
                      {kartno});
        if (!q.ok) throw DbError::fromResult(q, QStringLiteral("personel_kartlari"));
        if (!q.rows.isEmpty()) {
            const QSqlRecord& rec = q.rows.first();
            p.found = true;
            p.id = rec.value(0).toLongLong();
            p.giris = rec.value(2).toDate();
            p.cikis = rec.value(3).toDate();
            return p;
        }
    }
    return p;
}

// An unknown device number gives found false; a query failure throws like the card lookup.
OfflineImport::Device OfflineImport::device(int cihazno) {
    Device d;
    const SqlResult q = m_db.exec(
        QStringLiteral("select cihazno, giris_cikis, kapi_grubu from cihazlar where cihazno=?"), {cihazno});
    if (!q.ok) throw DbError::fromResult(q, QStringLiteral("cihazlar"));
    if (!q.rows.isEmpty()) {
        d.found = true;
        d.giris_cikis = q.rows.first().value(1).toInt();
        d.kapi_grubu = q.rows.first().value(2).toInt();
    }
    return d;
}

void OfflineImport::process(int format, Result& r) {
    struct Staged {
        qint64 id;
        QString kartno;
        int cihaz;
        QDate tarih;
        QTime saat;
        int gcdurum;
        bool complete; // no value left empty because it did not fit
    };
    QList<Staged> rows;
    try {
        // Rows that failed before are tried again with the new ones.
        SqlResult u = m_db.exec(QStringLiteral("Update hareket_tampon set hata=\"0\""));
        if (!u.ok) throw DbError::fromResult(u, QString());
        const SqlResult s =
            m_db.execEach(QStringLiteral("select id, kartno, cihaz, tarih, saat, GCDurum from hareket_tampon "
                                         "order by tarih, saat, id"),
                          {}, [&](const QSqlQuery& q) {
                              // A row is incomplete when its card, device or direction is NULL,
                              // which is how staging stores values that did not fit.
                              rows.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toInt(),
                                           q.value(3).toDate(), q.value(4).toTime(), q.value(5).toInt(),
                                           !q.isNull(1) && !q.isNull(2) && !q.isNull(5)});
                          });
        if (!s.ok) throw DbError::fromResult(s, QString());
    } catch (const DbError& e) {
        r.dbError = e.message();
        return;
    }

    // One query per distinct card and per distinct device in a run; misses are cached too, so an
    // unknown card is looked up once.
    QHash<QString, Person> persons;
    QHash<int, Device> devices;
    // Each unknown device is reported once per run however many of its passages follow.
    QSet<int> reported;
    const int total = int(rows.size());
    if (m_progress) m_progress(0, total);
    const QString insertHead =
        QStringLiteral("insert into personel_giriscikis (id, personel_id, tarih, saat, giris_izin, cihaz, "
                       "kapi, giris_cikis, "
                       "girisplan_tip, girisplan_id, ellegiris, mesaj, gecis_tip )values");
    const QString insertRow =
        QStringLiteral("(NULL, ?, ?, ?, \"1\", ?, ?, ?, \"0\", \"0\", \"0\", \"1\", \"1\" )");

    // Lookups for a batch run before its transaction. A database error stops the run, and earlier
    // committed batches stay.
    for (int start = 0; start < total; start += BatchSize) {
        const int end = std::min(start + BatchSize, total);
        QString insertSql;
        QVariantList insertBinds;
        QList<qint64> done;
        QHash<int, QList<qint64>> failed;
        try {
            for (int i = start; i < end; ++i) {
                const Staged& s = rows[i];
                if (!s.complete) {
                    failed[SigmayanDeger] << s.id;
                    if (m_progress) m_progress(i + 1, total);
                    continue;
                }
                auto pit = persons.find(s.kartno);
                if (pit == persons.end()) pit = persons.insert(s.kartno, person(s.kartno));
                const Person& p = *pit;
                // A row without a readable date is compared as emptyDate against the person's
                // start and leave dates.
                const QDate day = s.tarih.isValid() ? s.tarih : emptyDate();
                int hata = Imported;
                // Checked in this order, so an unknown card is never tested against dates, and one
                // code is set per row.
                if (!p.found)
                    hata = TanimsizKart;
                else if (p.giris.isValid() && day < p.giris)
                    hata = GirisOncesi;
                else if (p.cikis.isValid() && day > p.cikis)
                    hata = CikisSonrasi;
                if (hata != Imported) {
                    failed[hata] << s.id;
                    if (m_progress) m_progress(i + 1, total);
                    continue;
                }
                auto dit = devices.find(s.cihaz);
                if (dit == devices.end()) dit = devices.insert(s.cihaz, device(s.cihaz));
                const Device& d = *dit;
                // Only giris_cikis 1 or 2 fixes the direction; 3 takes the direction recorded in
                // the line.
                const bool known = d.found && d.giris_cikis >= 1 && d.giris_cikis <= 3;
                int direction;
                if (d.found && (d.giris_cikis == 1 || d.giris_cikis == 2)) {
                    direction = d.giris_cikis;
                } else if (d.found && d.giris_cikis == 3) {
                    direction = s.gcdurum;
                } else {
                    // No passage is lost for want of a device row: the line's own direction (entry for the
                    // third format, which carries none) and no door group.
                    direction = format == 3 ? 1 : s.gcdurum;
                    if (!reported.contains(s.cihaz)) {
                        reported.insert(s.cihaz);
                        const QString why = d.found ? QStringLiteral("has giris_cikis %1").arg(d.giris_cikis)
                                                    : QStringLiteral("is not in cihazlar");
                        qCWarning(lcOffline).noquote()
                            << "device" << s.cihaz << why
                            << "- its offline passages take the recorded direction";
                        r.warnings << QStringLiteral(
                                          "Cihaz %1 tanımlı değil; geçişleri kayıttaki yönle aktarıldı.")
                                          .arg(s.cihaz);
                    }
                }
                // All passages of a batch go into one multi-row insert.
                insertSql += insertSql.isEmpty() ? insertHead : QStringLiteral(",");
                insertSql += insertRow;
                // A time that could not be read is written as midnight; the other columns take the
                // fixed values of insertRow.
                insertBinds << p.id << tarih_yaz(day) << saat_yaz(s.saat.isValid() ? s.saat : QTime(0, 0))
                            << s.cihaz << (known ? d.kapi_grubu : 0) << direction;
                done << s.id;
                if (m_progress) m_progress(i + 1, total);
            }
            // The passages and their staging rows go together.
            Transaction batch(m_db);
            auto run = [&](const QString& sql, const QVariantList& binds) {
                const SqlResult x = m_db.exec(sql, binds);
                if (!x.ok) throw DbError::fromResult(x, sql);
            };
            if (!insertSql.isEmpty()) run(insertSql, insertBinds);
            if (!done.isEmpty())
                run(QStringLiteral("delete from hareket_tampon where id in ") + idList(done), {});
            // One update per error code, covering all rows of the batch with that code.
            for (auto it = failed.begin(); it != failed.end(); ++it)
                run(QStringLiteral("update hareket_tampon set hata=? where id in ") + idList(it.value()),
                    {it.key()});
            batch.commit();
        } catch (const DbError& e) {
            r.dbError = e.message();
            qCWarning(lcOffline).noquote() << "offline import stopped:" << e.message();
            return;
        }
        // Counted only after the batch committed, so imported never includes rolled-back rows.
        r.imported += int(done.size());
    }
}

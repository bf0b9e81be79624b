/*
 * Runs the two monitor timers: every 2 s the movement timer calls refreshTick, and every 1 s the
 * picture timer calls photoTick. Both ticks stay idle until attach() supplies the connection and
 * the movement dataset. refreshTick re-reads the dataset and trims the oldest rows once the table
 * passes the limit set by setLimits. photoTick fills the five photo slots from the newest
 * movements of known personnel. Both report through the refreshed, slotChanged and failed signals.
 */
#include "console/shell/MovementMonitor.h"

#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/DbError.h"

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcMonitor, "veltrana.console.monitor")

MovementMonitor::MovementMonitor(QObject* parent)
    : QObject(parent), m_hareketTimer(new QTimer(this)), m_resimTimer(new QTimer(this)) {
    m_hareketTimer->setObjectName(QStringLiteral("HareketTimer"));
    m_hareketTimer->setInterval(2000);
    m_resimTimer->setObjectName(QStringLiteral("ResimTimer"));
    m_resimTimer->setInterval(1000);
    connect(m_hareketTimer, &QTimer::timeout, this, &MovementMonitor::refreshTick);
    connect(m_resimTimer, &QTimer::timeout, this, &MovementMonitor::photoTick);
}

void MovementMonitor::attach(Connection* db, Dataset* harekettable) {
    m_db = db;
    m_table = harekettable;
}

// A negative cut count is raised to 0, which makes the trimming delete nothing. The limit is
// stored as given.
void MovementMonitor::setLimits(int hareketSilLimit, int hareketSilSayi) {
    m_limit = hareketSilLimit;
    m_cut = qMax(0, hareketSilSayi);
}

QString MovementMonitor::photoQuery() {
    return QStringLiteral(
        "select h.kartno, h.isim, h.tarih,h.saat, h.gecisdurum, p.unvani, p.personelresmi from "
        "hareketler as h inner join personel_kartlari as p on p.kartno=h.kartno order by h.id "
        "desc limit 5");
}

// Turns a failed statement into a DbError. refreshTick catches it; clearTable lets it reach its
// caller.
void MovementMonitor::runStatement(const QString& sql, const QVariantList& binds) {
    const SqlResult r = m_db->exec(sql, binds);
    if (!r.ok) throw DbError::fromResult(r, sql);
}

void MovementMonitor::refreshTick() {
    if (!isAttached()) return;
    // A tick that fails (server gone, table dropped) is logged and retried by the next tick: a message box
    // every two seconds would bury the operator.
    try {
        // A dataset that is not open is skipped without any signal.
        if (!m_table->isActive()) return;
        m_table->refresh();
        m_table->first();
        // With the default limits, a table of 520 rows is over 500, so the 100 rows with the
        // lowest ids are deleted and the dataset is read again.
        if (m_table->rowCount() > m_limit) {
            // Numbers as numbers: the count is bound.
            runStatement(QStringLiteral("delete from hareketler order by id limit ?"), {m_cut});
            m_table->refresh();
            m_table->first();
        }
        emit refreshed();
    } catch (const DbError& e) {
        qCWarning(lcMonitor).noquote() << "movement refresh failed:" << e.message();
        emit failed(e.message());
    }
}

void MovementMonitor::clearTable() {
    if (!isAttached()) return;
    // The truncate runs before the re-read, so the grid shows the empty table and focus goes to
    // the first row.
    runStatement(QStringLiteral("truncate hareketler"));
    m_table->refresh();
    m_table->first();
    emit refreshed();
}

void MovementMonitor::photoTick() {
    if (!m_db) return;
    // Errors here come back in the result rather than as an exception, so they are logged and
    // signalled here and the slots stay unchanged.
    const SqlResult r = m_db->exec(photoQuery());
    if (!r.ok) {
        qCWarning(lcMonitor).noquote() << "photo query failed:" << r.error;
        emit failed(r.error);
        return;
    }
    int n = 0;
    // Slot n takes the n-th newest row, and at most SlotCount rows are used.
    for (; n < r.rows.size() && n < SlotCount; ++n) {
        const QSqlRecord& row = r.rows[n];
        const QString kartno = row.value(QStringLiteral("kartno")).toString();
        PhotoSlot& slot = m_slots[n];
        // A slot already showing this card keeps its picture: repaint only on a change.
        if (slot.kartno == kartno) continue;
        slot.kartno = kartno;
        slot.isim = row.value(QStringLiteral("isim")).toString();
        slot.unvan = row.value(QStringLiteral("unvani")).toString();
        slot.photo = QImage();
        const QByteArray bytes = row.value(QStringLiteral("personelresmi")).toByteArray();
        // The photo is tried as JPEG first, then with format detection. If neither works, the
        // photo stays null and the slot is still announced. Empty bytes also give a null photo.
        if (!bytes.isEmpty() && !slot.photo.loadFromData(bytes, "JPEG") && !slot.photo.loadFromData(bytes))
            qCInfo(lcMonitor).noquote() << "photo of card" << kartno << "cannot be decoded";
        emit slotChanged(n);
    }
    // Slots past the last row are reset and announced on every tick, even when they were already
    // empty.
    for (; n < SlotCount; ++n) {
        m_slots[n] = PhotoSlot();
        emit slotChanged(n);
    }
}

MovementMonitor::RowStyle MovementMonitor::rowStyle(int gecisdurum) {
    switch (gecisdurum) {
    case 1:
        return {QColor(0x00, 0x00, 0xAA), true}; // TColor 11141120 (BGR) is dark blue
    case 2:
    case 3:
        return {QColor(Qt::red), false};
    // Any other code gives an invalid colour and no bold.
    default:
        return {};
    }
}

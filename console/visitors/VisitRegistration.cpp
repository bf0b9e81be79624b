#include "console/visitors/VisitRegistration.h"

#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/DbError.h"
#include "platform/db/Transaction.h"

#include <QLoggingCategory>
#include <QVariantMap>
#include <algorithm>

Q_LOGGING_CATEGORY(lcVisit, "veltrana.console.visitors")

namespace {
// The six visitor boxes from the first row of ziyaretci_bilgileri.
VisitorDetails visitorFrom(const SqlResult& v) {
    VisitorDetails d;
    d.adisoyadi = v.value(0, QStringLiteral("adisoyadi")).toString();
    d.kimlikno = v.value(0, QStringLiteral("kimlikno")).toString();
    d.firma = v.value(0, QStringLiteral("firma")).toString();
    d.telefon = v.value(0, QStringLiteral("telefon")).toString();
    d.cep = v.value(0, QStringLiteral("cep")).toString();
    d.aciklama = v.value(0, QStringLiteral("aciklama")).toString();
    return d;
}

QString timeText(QTime t) {
    return t.toString(QStringLiteral("HH:mm:00"));
}

// The current row as it stands, pending edits included.
QVariantMap rowValues(const Dataset& ds) {
    QVariantMap m;
    for (const QString& f : ds.fieldNames())
        m.insert(f, ds.value(f));
    return m;
}

// After a rolled-back save the dataset may hold a posted row the server no longer has: read the rows again
// and put the operator's edits back as a pending edit (or a pending new row), so nothing typed is lost.
void restorePending(Dataset& ds, bool wasInsert, const QVariantMap& values) {
    if (ds.isEditing()) return; // the failure came before the row was posted
    try {
        ds.refresh();
        if (wasInsert) {
            ds.append();
        } else {
            if (!ds.locate(QStringLiteral("id"), values.value(QStringLiteral("id")))) return;
            ds.edit();
        }
        for (auto it = values.begin(); it != values.end(); ++it)
            if (it.key() != QLatin1String("id") && ds.value(it.key()) != it.value())
                ds.setValue(it.key(), it.value());
    } catch (const std::exception& e) {
        qCWarning(lcVisit) << "cannot restore the visit's edits:" << e.what();
    }
}

QList<OpenVisit> openVisits(Connection& db, const QString& sql, const QVariant& key) {
    const SqlResult r = db.exec(sql, {key});
    if (!r.ok) throw DbError::fromResult(r, sql);
    QList<OpenVisit> out;
    for (int i = 0; i < r.rows.size(); ++i) {
        OpenVisit v;
        v.id = r.value(i, QStringLiteral("id")).toInt();
        v.kartno = r.value(i, QStringLiteral("kartno")).toString();
        v.adisoyadi = r.value(i, QStringLiteral("adisoyadi")).toString();
        v.kartiade = r.value(i, QStringLiteral("kartiade")).toInt();
        v.tarih_bitis = r.value(i, QStringLiteral("tarih_bitis"));
        out << v;
    }
    return out;
}
} // namespace

VisitRegistration::VisitRegistration(const VisitSources& sources) : m_src(sources) {}

QDateTime VisitRegistration::now() const {
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

void VisitRegistration::run(const QString& sql, const QVariantList& binds) {
    const SqlResult r = m_src.db->exec(sql, binds);
    if (!r.ok) throw DbError::fromResult(r, sql);
}

int VisitRegistration::cardVisit(const QString& card) const {
    const QString sql = QStringLiteral("select ziyaretno from kartlar where kartno=?");
    const SqlResult r = m_src.db->exec(sql, {card});
    if (!r.ok) throw DbError::fromResult(r, sql);
    return r.isEmpty() ? 0 : r.value(0, QStringLiteral("ziyaretno")).toInt();
}

void VisitRegistration::bindCard(const QString& card, int visitId) {
    run(QStringLiteral("update kartlar set durum=\"1\", ziyaretno=? where kartno=?"), {visitId, card});
}

// Frees the card only while it still belongs to this visit: a card handed to another visit meanwhile stays.
void VisitRegistration::freeCard(const QString& card, int visitId) {
    run(QStringLiteral("update kartlar set durum=\"0\", ziyaretno=\"0\" where kartno=? and ziyaretno=?"),
        {card, visitId});
}

void VisitRegistration::readDoors(int visitId, bool isNew) {
    doors.clear();
    SqlResult r;
    if (isNew) {
        r = m_src.db->exec(
            QStringLiteral("select cihazno, -5 as ziyaret_id, \"0\" as izin, \"00:00:00\" as basla, "
                           "\"23:59:00\" as bitis from cihazlar where ziyarete_acik=\"1\""));
    } else {
        r = m_src.db->exec(
            QStringLiteral("select zk.cihazno as cihazno, zk.ziyaret_id as ziyaret_id, zk.izin as izin, "
                           "zk.basla as basla, zk.bitis as bitis from z_kapiyetkileri as zk, cihazlar as c "
                           "where ziyaret_id=?  group by zk.cihazno  "),
            {visitId});
    }
    if (!r.ok) throw DbError::fromResult(r, QStringLiteral("door permissions"));
    for (int i = 0; i < r.rows.size(); ++i) {
        DoorPermission k;
        k.cihazno = r.value(i, QStringLiteral("cihazno")).toInt();
        k.izin = r.value(i, QStringLiteral("izin")).toInt();
        k.basla = QTime::fromString(r.value(i, QStringLiteral("basla")).toString().left(8), Qt::ISODate);
        k.bitis = QTime::fromString(r.value(i, QStringLiteral("bitis")).toString().left(8), Qt::ISODate);
        if (!k.basla.isValid()) k.basla = QTime(0, 0);
        if (!k.bitis.isValid()) k.bitis = QTime(23, 59);
        doors << k;
    }
    std::stable_sort(doors.begin(), doors.end(),
                     [](const DoorPermission& a, const DoorPermission& b) { return a.cihazno < b.cihazno; });
}

void VisitRegistration::yenikayit() {
    Dataset& z = *m_src.ziyarettable;
    mode = NewVisit;
    rememberedCard.clear();
    visitor = {};
    cardChoiceEnabled = true;
    if (z.isEditing()) z.cancel();
    readDoors(0, true);
    z.append();
    QDateTime start = now();
    start.setTime(QTime(start.time().hour(), start.time().minute()));
    z.setValue(QStringLiteral("tarih_basla"), start);
    visitNumber = UnsavedVisit;
    checkoutShown = false;
    cardReturnShown = false;
}

void VisitRegistration::kayitduzenle() {
    Dataset& z = *m_src.ziyarettable;
    mode = EditVisit;
    rememberedCard = z.value(QStringLiteral("kartno")).toString().left(20);
    visitor = {};
    const SqlResult v = m_src.db->exec(QStringLiteral("select * from ziyaretci_bilgileri where id=?"),
                                       {z.value(QStringLiteral("ziyaretci_id")).toInt()});
    if (!v.ok) throw DbError::fromResult(v, QStringLiteral("select * from ziyaretci_bilgileri"));
    if (!v.isEmpty()) visitor = visitorFrom(v);
    visitNumber = z.value(QStringLiteral("id")).toInt();
    readDoors(visitNumber, false);
    if (z.value(QStringLiteral("cikis_durum")).toInt() != 0) {
        cardChoiceEnabled = false;
        checkoutShown = false;
        cardReturnShown = true;
    } else {
        // An open visit without a card may still get one; a card that has gone to another visit may not be
        // changed from here, or saving would free the other visit's card.
        cardChoiceEnabled = rememberedCard.isEmpty() || cardVisit(rememberedCard) == visitNumber;
        checkoutShown = true;
        cardReturnShown = false;
    }
}

void VisitRegistration::markChanged() {
    Dataset& z = *m_src.ziyarettable;
    if (z.isActive() && !z.isEditing() && z.currentRow() >= 0) z.edit();
}

void VisitRegistration::cardChosen(const QString& card) {
    // No card chosen (the picker closed): the visit keeps the card it shows, also one chosen but not saved.
    if (!card.isEmpty()) m_src.ziyarettable->setValue(QStringLiteral("kartno"), card.left(20));
}

bool VisitRegistration::loadVisitor(int id) {
    if (id < 0) return false;
    const SqlResult v = m_src.db->exec(QStringLiteral("select * from ziyaretci_bilgileri where id=?"), {id});
    if (!v.ok) throw DbError::fromResult(v, QStringLiteral("select * from ziyaretci_bilgileri"));
    if (v.isEmpty()) return false;
    visitor = visitorFrom(v);
    markChanged();
    return true;
}

void VisitRegistration::allowAll() {
    for (DoorPermission& k : doors)
        k.izin = 1;
    markChanged();
}

void VisitRegistration::allowNone() {
    for (DoorPermission& k : doors)
        k.izin = 0;
    markChanged();
}

void VisitRegistration::invertAll() {
    for (DoorPermission& k : doors)
        k.izin = k.izin == 1 ? 0 : 1;
    markChanged();
}

void VisitRegistration::validate() const {
    const Dataset& z = *m_src.ziyarettable;
    const QDateTime basla = z.value(QStringLiteral("tarih_basla")).toDateTime();
    const QDateTime bitis = z.value(QStringLiteral("tarih_bitis")).toDateTime();
    if (!basla.isValid()) throw VisitRefused(QStringLiteral("Ziyaret tarih ve saati girilmemiş."));
    if (bitis.isValid() && bitis < basla)
        throw VisitRefused(QStringLiteral("Bitiş tarih ve saati ziyaret tarih ve saatinden önce olamaz."));
    for (const DoorPermission& k : doors)
        if (k.bitis < k.basla) {
            const QVariant name = m_src.cihaztable
                                      ? m_src.cihaztable->lookup(QStringLiteral("cihazno"), k.cihazno,
                                                                 QStringLiteral("cihazadi"))
                                      : QVariant();
            const QString device = name.toString().isEmpty() ? QString::number(k.cihazno) : name.toString();
            // The doors look a visitor's window up within one day (basla <= now <= bitis): one that passes
            // midnight would admit nobody, so it is refused with what can be entered instead.
            const QString from = k.basla.toString(QStringLiteral("HH:mm"));
            const QString to = k.bitis.toString(QStringLiteral("HH:mm"));
            throw VisitRefused(
                QStringLiteral("%1 için izin gece yarısını geçemez (%2–%3): kapı izni aynı gün "
                               "içindeki saatlerde arar. %2–23:59 ya da 00:00–%3 girin.")
                    .arg(device, from, to));
        }
}

// A card may go to a visit only while it is free or already this visit's.
void VisitRegistration::checkCard(const QString& card, int visitId) const {
    const QString sql = QStringLiteral("select durum, ziyaretno from kartlar where kartno=? for update");
    const SqlResult r = m_src.db->exec(sql, {card});
    if (!r.ok) throw DbError::fromResult(r, sql);
    if (r.isEmpty()) throw VisitRefused(QStringLiteral("%1 numaralı kart tanımlı değil.").arg(card));
    const int owner = r.value(0, QStringLiteral("ziyaretno")).toInt();
    const int state = r.value(0, QStringLiteral("durum")).toInt();
    if ((state != 0 || owner != 0) && !(visitId > 0 && owner == visitId))
        throw VisitRefused(
            QStringLiteral("%1 numaralı kart başka bir ziyarette kullanılıyor (Ziyaret No %2). Lütfen "
                           "başka bir kart seçiniz.")
                .arg(card)
                .arg(owner));
}

int VisitRegistration::ziyaretciyi_kaydet() {
    const VisitorDetails& b = visitor;
    const QString find =
        QStringLiteral("select id from ziyaretci_bilgileri where (kimlikno=?) and (adisoyadi=?)");
    SqlResult r = m_src.db->exec(find, {b.kimlikno, b.adisoyadi});
    if (!r.ok) throw DbError::fromResult(r, find);
    if (r.isEmpty()) {
        run(QStringLiteral(
                " insert into ziyaretci_bilgileri (id, kimlikno, adisoyadi, firma,  telefon, cep, aciklama, "
                "uyari)"
                "  VALUES(NULL, ?, ?, ?,  ?, ?, ?, \"0\")"),
            {b.kimlikno, b.adisoyadi, b.firma, b.telefon, b.cep, b.aciklama});
    } else {
        run(QStringLiteral(
                " update ziyaretci_bilgileri set firma=?, telefon=?, cep=?,  aciklama=? where id=?"),
            {b.firma, b.telefon, b.cep, b.aciklama, r.value(0, QStringLiteral("id")).toInt()});
    }
    r = m_src.db->exec(find, {b.kimlikno, b.adisoyadi});
    if (!r.ok) throw DbError::fromResult(r, find);
    if (r.isEmpty()) throw DbError(QStringLiteral("ziyaretçi kaydı okunamadı"));
    return r.value(0, QStringLiteral("id")).toInt();
}

void VisitRegistration::save() {
    Dataset& z = *m_src.ziyarettable;
    if (!z.isEditing()) return;
    const bool wasInsert = z.state() == Dataset::State::Insert;
    const QVariantMap before = rowValues(z);
    validate();

    int newId = visitNumber;
    try {
        m_src.db->transaction([&] {
            const QString card = z.value(QStringLiteral("kartno")).toString();
            const int id = wasInsert ? 0 : z.value(QStringLiteral("id")).toInt();
            const bool cardChanged = card != rememberedCard;
            if (cardChanged && !card.isEmpty()) checkCard(card, id);

            if (z.value(QStringLiteral("cikis_durum")).toInt() == 0) {
                // An open visit has no end time.
                z.setValue(QStringLiteral("tarih_bitis"), QVariant());
            } else if (z.value(QStringLiteral("tarih_bitis")).isNull()) {
                // A closed visit whose end was cleared is open again; its card comes back if still free.
                z.setValue(QStringLiteral("cikis_durum"), 0);
                z.setValue(QStringLiteral("kartiade"), 0);
                if (!card.isEmpty() && cardVisit(card) == 0) bindCard(card, id);
            }

            // The visitor first, so that the visit row is written once, already linked to it.
            z.setValue(QStringLiteral("ziyaretci_id"), ziyaretciyi_kaydet());
            z.post();
            newId = z.value(QStringLiteral("id")).toInt();
            if (newId <= 0) throw DbError(QStringLiteral("yeni ziyaretin numarası okunamadı"));

            if (cardChanged) {
                if (!rememberedCard.isEmpty()) freeCard(rememberedCard, newId);
                if (!card.isEmpty()) bindCard(card, newId);
            }

            if (visitNumber == UnsavedVisit) {
                for (const DoorPermission& k : std::as_const(doors))
                    run(QStringLiteral(
                            "insert into z_kapiyetkileri (id, ziyaret_id, cihazno, izin, basla, bitis) "
                            "values (NULL, ?, ?, ?, ?, ?)"),
                        {newId, k.cihazno, k.izin, timeText(k.basla), timeText(k.bitis)});
            } else {
                for (const DoorPermission& k : std::as_const(doors))
                    run(QStringLiteral(
                            " update z_kapiyetkileri  set izin=?, basla=?, bitis=?  where (cihazno=?) and "
                            "(ziyaret_id=?) "),
                        {k.izin, timeText(k.basla), timeText(k.bitis), k.cihazno, newId});
            }
        });
    } catch (...) {
        restorePending(z, wasInsert, before);
        throw;
    }
    // A saved visit shows its state: open (a new one too) offers checkout, closed the card return box.
    const bool open = z.value(QStringLiteral("cikis_durum")).toInt() == 0;
    checkoutShown = open;
    cardReturnShown = !open;
    if (visitNumber == UnsavedVisit) {
        visitNumber = newId;
        readDoors(newId, false);
    }
    rememberedCard = z.value(QStringLiteral("kartno")).toString().left(20);
    mode = EditVisit;
    cardChoiceEnabled = open;
}

void VisitRegistration::checkout() {
    Dataset& z = *m_src.ziyarettable;
    if (!z.isActive() || z.currentRow() < 0) return;
    // Pending edits (a new card, the visitor) are saved the whole way first: posting them with the checkout
    // alone would leave a chosen card unbound or an old one bound to a closed visit.
    if (z.isEditing()) save();
    const int id = z.value(QStringLiteral("id")).toInt();
    const QString card = z.value(QStringLiteral("kartno")).toString();
    try {
        m_src.db->transaction([&] {
            z.edit();
            z.setValue(QStringLiteral("cikis_durum"), 1);
            z.setValue(QStringLiteral("kartiade"), 1);
            if (z.value(QStringLiteral("tarih_bitis")).isNull())
                z.setValue(QStringLiteral("tarih_bitis"), now());
            z.post();
            if (!card.isEmpty()) freeCard(card, id);
        });
    } catch (...) {
        // Back to what the server holds.
        try {
            if (z.isEditing())
                z.cancel();
            else {
                z.refresh();
                z.locate(QStringLiteral("id"), id);
            }
        } catch (const std::exception& e) {
            qCWarning(lcVisit) << "cannot re-read the visits:" << e.what();
        }
        throw;
    }
    checkoutShown = false;
    cardReturnShown = true;
    cardChoiceEnabled = false;
}

void VisitRegistration::setCardReturned(bool returned) {
    Dataset& z = *m_src.ziyarettable;
    if (!z.isActive() || z.currentRow() < 0 || z.state() == Dataset::State::Insert) return;
    const int id = z.value(QStringLiteral("id")).toInt();
    const QString card = z.value(QStringLiteral("kartno")).toString();
    m_src.db->transaction([&] {
        run(QStringLiteral(" update ziyaretci_kartlari set kartiade=? where id=? "), {returned ? 1 : 0, id});
        if (card.isEmpty()) return;
        if (returned) {
            freeCard(card, id);
        } else if (cardVisit(card) == 0) {
            // The visitor kept the card: out of the free pool again, refused at the doors (visit closed).
            bindCard(card, id);
        }
    });
    // Shows the stored value; a pending edit of the row takes it along.
    if (z.isEditing()) {
        z.setValue(QStringLiteral("kartiade"), returned ? 1 : 0);
    } else {
        z.refresh();
        z.locate(QStringLiteral("id"), id);
    }
}

void VisitRegistration::deleteVisit() {
    Dataset& z = *m_src.ziyarettable;
    if (!z.isActive() || z.currentRow() < 0) return;
    if (z.state() == Dataset::State::Insert) {
        z.cancel();
        return;
    }
    if (z.isEditing()) z.cancel();
    const int id = z.value(QStringLiteral("id")).toInt();
    const QString card = z.value(QStringLiteral("kartno")).toString();
    // The card goes back to the pool and the door rows go with the visit, or nothing happens.
    try {
        m_src.db->transaction([&] {
            if (!card.isEmpty()) freeCard(card, id);
            run(QStringLiteral("delete from z_kapiyetkileri where ziyaret_id=?"), {id});
            z.remove();
        });
    } catch (...) {
        try {
            z.refresh();
        } catch (const std::exception& e) {
            qCWarning(lcVisit) << "cannot re-read the visits:" << e.what();
        }
        throw;
    }
}

QList<OpenVisit> VisitRegistration::openVisitOfCard(Connection& db, const QVariant& cardId) {
    return openVisits(
        db,
        QStringLiteral("select zk.id, zk.kartno, zk.kartiade, zk.tarih_bitis, zb.adisoyadi from "
                       "kartlar as k join ziyaretci_kartlari as zk on zk.id=k.ziyaretno left join "
                       "ziyaretci_bilgileri as zb on zb.id=zk.ziyaretci_id where k.id=? and "
                       "zk.cikis_durum=0"),
        cardId);
}

QList<OpenVisit> VisitRegistration::openVisitsOfVisitor(Connection& db, const QVariant& visitorId) {
    return openVisits(
        db,
        QStringLiteral("select zk.id, zk.kartno, zk.kartiade, zk.tarih_bitis, zb.adisoyadi from "
                       "ziyaretci_kartlari as zk left join ziyaretci_bilgileri as zb on "
                       "zb.id=zk.ziyaretci_id where zk.ziyaretci_id=? and zk.cikis_durum=0 "
                       "order by zk.id"),
        visitorId);
}

void VisitRegistration::deleteVisitor() {
    Dataset& v = *m_src.ziyaretcitable;
    if (!v.isActive() || v.currentRow() < 0) return;
    if (v.isEditing()) v.cancel();
    const QVariant visitorId = v.value(QStringLiteral("id"));
    const QDateTime checkoutTime = now();
    try {
        // The history's triggers record each change; a record that cannot be written fails its statement.
        m_src.db->transaction([&] {
            // Read inside the transaction: a visit opened meanwhile at another desk is checked out too.
            for (const OpenVisit& open : openVisitsOfVisitor(*m_src.db, visitorId)) {
                const QVariant end = open.tarih_bitis.isNull() ? QVariant(checkoutTime) : open.tarih_bitis;
                run(QStringLiteral("update ziyaretci_kartlari set cikis_durum=\"1\", kartiade=\"1\", "
                                   "tarih_bitis=? where id=?"),
                    {end, open.id});
                // A card that went to another visit meanwhile stays with it.
                if (!open.kartno.isEmpty()) freeCard(open.kartno, open.id);
            }
            v.remove();
        });
    } catch (...) {
        // The list may have dropped the row the server still has.
        try {
            v.refresh();
            v.locate(QStringLiteral("id"), visitorId);
        } catch (const std::exception& e) {
            qCWarning(lcVisit) << "cannot re-read the visitors:" << e.what();
        }
        throw;
    }
    // The desk and the visit window show the visits as stored; a visit being edited keeps its edits.
    try {
        Dataset& z = *m_src.ziyarettable;
        if (z.isActive() && !z.isEditing()) z.refresh();
    } catch (const std::exception& e) {
        qCWarning(lcVisit) << "cannot re-read the visits:" << e.what();
    }
}

QString VisitRegistration::fullName(const QVariant& first, const QVariant& last) {
    return (first.toString() + QLatin1Char(' ') + last.toString()).simplified();
}

qint64 VisitRegistration::smallestFreeCode(const QList<qint64>& sortedIds) {
    qint64 candidate = 1;
    for (qint64 id : sortedIds) {
        if (id == candidate)
            candidate = id + 1;
        else if (id > candidate)
            break;
    }
    return candidate;
}

QDate VisitRegistration::periodStart(int period, QDate today) {
    switch (period) {
    case 0:
        return today;
    case 1:
        return today.addDays(-1);
    case 2:
        return today.addDays(-6);
    case 3:
        // addMonths and addYears cut the day to the length of the target month.
        return today.addMonths(-1).addDays(1);
    case 4:
        return today.addYears(-1).addDays(1);
    default:
        return today;
    }
}

DatasetFilter VisitRegistration::kartfiltre(const QString& search, const QString& remembered) {
    DatasetFilter typed(DatasetFilter::Join::Or);
    typed.startsWith(QStringLiteral("kartno"), search);
    typed.startsWith(QStringLiteral("id"), search);
    DatasetFilter usable(DatasetFilter::Join::Or);
    usable.equal(QStringLiteral("kartno"), remembered);
    usable.equal(QStringLiteral("durum"), 0);
    DatasetFilter f;
    f.addGroup(typed);
    f.addGroup(usable);
    return f;
}

DatasetFilter VisitRegistration::visitorFilter(const QString& text) {
    DatasetFilter f(DatasetFilter::Join::Or);
    f.startsWith(QStringLiteral("adisoyadi"), text);
    f.startsWith(QStringLiteral("kimlikno"), text);
    return f;
}

DatasetFilter VisitRegistration::deskFilter(int state, bool ignoreDates, QDate from, QDate to) {
    DatasetFilter f;
    switch (state) {
    case 1:
        f.equal(QStringLiteral("cikis_durum"), 0);
        break;
    case 2:
        f.equal(QStringLiteral("cikis_durum"), 1);
        break;
    case 3:
        f.equal(QStringLiteral("kartiade"), 0);
        f.equal(QStringLiteral("cikis_durum"), 1);
        break;
    default:
        break;
    }
    // Who is inside is inside whatever day they came: the period narrows the other states only.
    if (!ignoreDates && state != 1 && from.isValid() && to.isValid()) {
        f.add(QStringLiteral("tarih_basla"), FilterCondition::Op::GreaterOrEqual,
              QDateTime(from, QTime(0, 0)));
        f.add(QStringLiteral("tarih_basla"), FilterCondition::Op::Less,
              QDateTime(to.addDays(1), QTime(0, 0)));
    }
    return f;
}

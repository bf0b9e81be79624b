#pragma once

#include "platform/db/DatasetFilter.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <functional>
#include <stdexcept>

class Connection;
class Dataset;

// The data module's datasets the visitor windows work on.
struct VisitSources {
    Connection* db = nullptr;
    Dataset* ziyarettable = nullptr;   // visits; the visit being worked on is its current row
    Dataset* ziyaretcitable = nullptr; // known visitors
    Dataset* kartlartable = nullptr;   // the card pool
    Dataset* cihaztable = nullptr;     // devices (names)
    Dataset* kapigruptable = nullptr;  // door groups (names)
    Dataset* z_giriscikistable = nullptr;
    Dataset* sirkettable = nullptr;
    Dataset* departmantable = nullptr;
};

// The six visitor boxes of the visit window.
struct VisitorDetails {
    QString adisoyadi, kimlikno, firma, telefon, cep, aciklama;
};

// One row of the visit window's door-permission list: a device and its daily window.
struct DoorPermission {
    int cihazno = 0;
    int izin = 0;
    QTime basla;
    QTime bitis;
};

// An open visit (the visitor inside), as the delete questions name it.
struct OpenVisit {
    int id = 0;
    QString kartno;
    QString adisoyadi; // the visitor's name
    int kartiade = 0;
    QVariant tarih_bitis;
};

// A save, checkout or card change refused before anything was written; the text is for the operator.
class VisitRefused : public std::runtime_error {
public:
    explicit VisitRefused(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// The life of one visit and its card, without widgets: opening a new or an existing visit, choosing the
// card and the visitor, the door permissions, saving, checkout, card return and delete. The visit is the
// current row of ziyarettable. Every operation that writes the visit, its card, its visitor or its door rows
// runs in one transaction: a failure leaves the database as it was and the window's edits pending.
class VisitRegistration {
public:
    enum Mode { NewVisit = 1, EditVisit = 2 };
    static constexpr int UnsavedVisit = -5; // current visit number while a new visit is not saved
    static constexpr int NoChoice = -4;     // visitor picker closed without a choice
    using Clock = std::function<QDateTime()>;

    explicit VisitRegistration(const VisitSources& sources);

    void setClock(Clock clock) { m_clock = std::move(clock); }
    QDateTime now() const;
    const VisitSources& sources() const { return m_src; }

    // Shared window state.
    int mode = NewVisit;
    int visitNumber = UnsavedVisit;
    QString rememberedCard; // the card the visit had when loaded or last saved
    VisitorDetails visitor;
    QList<DoorPermission> doors;
    // What the window shows of the visit's state.
    bool cardChoiceEnabled = true;
    bool checkoutShown = false;
    bool cardReturnShown = false;

    // Mode 1: a new row in ziyarettable starting now (whole minutes), every device offered for visits.
    void yenikayit();
    // Mode 2: the current row of ziyarettable, its visitor and its door permissions.
    void kayitduzenle();
    // The card picker's result: a card goes into the visit's kartno; none leaves the card shown as it is.
    void cardChosen(const QString& card);
    // Copies a known visitor into the six boxes; false when the id names no visitor.
    bool loadVisitor(int id);
    // Door-permission buttons "Tümü", "Hiçbiri", "Diğerleri".
    void allowAll();
    void allowNone();
    void invertAll();
    // Puts the visit row into edit mode (a visitor box or a door row changed).
    void markChanged();

    // Saves the visit, its card, its visitor and its door permissions together. Throws VisitRefused for a
    // refused input (nothing written) and DbError for a failed statement (all rolled back).
    void save();
    // Checkout of the current visit (the window's "Çıkış Yap" and the desk's "Ziyaretçi Çıkış").
    void checkout();
    // The card return box: true = the card is back, false = the visitor kept it.
    void setCardReturned(bool returned);
    // Deletes the current visit, frees its card and drops its door permissions.
    void deleteVisit();
    // Deletes the current visitor of ziyaretcitable. Its open visits are checked out and their cards freed
    // in the same transaction, each change recorded in the history, so no visit is left open without a
    // visitor and no card stays bound to it.
    void deleteVisitor();

    // The open visit a card (by its code) is bound to; none when the card is free or its visit closed.
    static QList<OpenVisit> openVisitOfCard(Connection& db, const QVariant& cardId);
    // The open visits of a visitor.
    static QList<OpenVisit> openVisitsOfVisitor(Connection& db, const QVariant& visitorId);

    // A person's name as the visitor windows show it: the parts joined with one blank, none left empty.
    static QString fullName(const QVariant& first, const QVariant& last);
    // The smallest positive card code not in the ids (ascending).
    static qint64 smallestFreeCode(const QList<qint64>& sortedIds);
    // Periods of the desk: 0 "Bugün", 1 "Son 2 gün", 2 "Son 1 Hafta ", 3 "Son 1 Ay", 4 "Son 1 Yıl";
    // the start date of the period ending today.
    static QDate periodStart(int period, QDate today);
    // The card picker's filter (kartfiltre).
    static DatasetFilter kartfiltre(const QString& search, const QString& remembered);
    // The visitor lists' filter (filtre, z_filtre): name or identity number starting with the text.
    static DatasetFilter visitorFilter(const QString& text);
    // The desk's filter: state 0 all, 1 inside, 2 checked out, 3 card not returned; the dates apply when
    // not ignored and both are valid, and never to the visitors inside.
    static DatasetFilter deskFilter(int state, bool ignoreDates, QDate from, QDate to);

private:
    void readDoors(int visitId, bool isNew);
    void validate() const;
    int ziyaretciyi_kaydet();
    void checkCard(const QString& card, int visitId) const;
    void bindCard(const QString& card, int visitId);
    void freeCard(const QString& card, int visitId);
    int cardVisit(const QString& card) const;
    void run(const QString& sql, const QVariantList& binds);

    VisitSources m_src;
    Clock m_clock;
};

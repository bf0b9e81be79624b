#pragma once

#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QVariant>

// A row a decision wrote as granted: the passage row or the live `hareketler` row, by table and id.
struct GrantedRow {
    QString table;
    QVariant id;
};

// What keeps a granted answer honest when it is sent later than it is decided: the door command must go
// out before `deadline`, or the door stays shut and the rows in `granted` are turned into refused ones
// (outcome 30, `GecisKontrol::refuseUnopened`).
struct AnswerDue {
    QDeadlineTimer deadline{QDeadlineTimer::Forever};
    QList<GrantedRow> granted;
};

// The device answer of a decision: open the door (permission 1) or refuse (2), with the card text and the
// name to show. Implemented by the panel form and by each device family of the console.
class DeviceAnswer {
public:
    virtual ~DeviceAnswer() = default;
    virtual void cihazagonder(int cihazno, int izin, const QString& kartno, const QString& isim) = 0;
    // The engine's call. An answer sent on the deciding thread needs nothing more than cihazagonder; one
    // queued for later (the panel's answer workers) keeps the deadline and the granted rows.
    virtual void answerDue(int cihazno, int izin, const QString& kartno, const QString& isim,
                           const AnswerDue& due) {
        Q_UNUSED(due);
        cihazagonder(cihazno, izin, kartno, isim);
    }
};

#pragma once

// Two reports beyond the passage reports, on the same report machinery:
//  - the roll call: who is inside now (for an evacuation), from each person's latest granted passage
//    through a device of a counted door group, and the visitors whose visit is open;
//  - the change history: who changed what through the console (islem_gecmisi).

#include "console/reportengine/Report.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class Connection;

namespace RollCall {

struct Options {
    // The devices (cihazno) that count, from countedDevices(); none: nobody is counted inside.
    QList<qint64> devices;
    // The operator's personnel filter (empty: none); visitors are shown when the person they visit is in it.
    QString restriction;
};

// The door groups of access.ini [ayarlar] YoklamaKapilari: the integers of the text, others dropped.
QList<qint64> doorsSetting(const QString& text);
// The devices of the door groups (kapi_gruplari ids) that count; no door groups: the devices of every door
// group with antipassback. Throws DbError.
QList<qint64> countedDevices(Connection& db, const QList<qint64>& doors);
// The names of those door groups (kapi_adi, in id order; no door groups: every door group with
// antipassback), for the operator; a group without a name by its number. Throws DbError.
QStringList countedDoorNames(Connection& db, const QList<qint64>& doors);
// What the window says about them: "Sayılan kapılar: A, B" or that no door counts.
QString countedDoorsNote(const QStringList& names);
// Statement, columns (name, card, company, department, section, door, device, entry date and time, kind,
// the person visited), grouped by department, counted by rows.
Report build(const Options& options);
// A run roll call as the web program and `report --inside --json` give it: {"time", "count", "groups":
// [{"name", "people": [{"name", "card", "kind", "door", "since"}]}]}, in the report's order.
QJsonObject json(const Report& ran, const QDateTime& time);

} // namespace RollCall

namespace ChangeHistory {

struct Filters {
    QDate from, to;       // both included
    QString operatorName; // empty: every operator
    QString table;        // empty: every table
    qint64 rowId = -1;    // -1: every row
    // Grouped by action: the rows one statement changed together under one group row (the window); flat
    // otherwise (the report tool's files).
    bool byAction = false;
};

// Empty when the filters may run, else why not.
QString validate(const Filters& f);
// A change record's columns as an officer reads them: "adi: AHMET → MEHMET, personelresmi: değişti".
QString changesText(const QString& json);
Report build(const Filters& f);

} // namespace ChangeHistory

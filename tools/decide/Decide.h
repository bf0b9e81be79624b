#pragma once

#include "core/decision/GecisKontrol.h"

#include <QJsonObject>
#include <QString>
#include <optional>

class Connection;

// One swipe as the decide tool reads it.
struct Swipe {
    QString card;
    int device = 0;
    int verify = 0;
    int state = -1;
    std::optional<QDateTime> at;
};

// Parses "CARD DEVICE VERIFY STATE [YYYY-MM-DD HH:MM:SS]"; returns an error text when malformed.
QString parseSwipe(const QStringList& words, Swipe* out);
std::optional<QDateTime> parseStamp(const QString& text);

// The decision as JSON: answer, passage row and movement row, read back as stored.
QJsonObject decisionJson(Connection& db, const DecisionTrace& trace);
// The decision as readable text.
QString decisionText(const DecisionTrace& trace);

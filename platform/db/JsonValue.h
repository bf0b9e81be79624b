#pragma once

#include <QJsonValue>
#include <QVariant>

// A database value as JSON, the same wherever rows are written out (the change history, `decide`): null as
// null, numbers as numbers (a boolean as 1 or 0), a date "yyyy-MM-dd", a time "HH:mm:ss", a date and time
// "yyyy-MM-dd HH:mm:ss", bytes only as their size "(N bayt)", anything else as its text.
QJsonValue jsonOfValue(const QVariant& value);

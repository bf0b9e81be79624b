#pragma once

#include <QString>

// The sentence an operator reads for a failed statement. The server's errors an operator can cause — a value
// another record already has, a required field left empty, a value too long or of the wrong kind, a record
// still in use, a record another user holds, a lost link — become Turkish sentences that name the field and
// say what to do. Any other failure keeps its text (the programs' own failures are Turkish already).
namespace ServerErrors {
// number: the server's error number (0 when the failure did not come from the server); sql: the statement,
// which names the table a duplicate belongs to.
QString operatorText(int number, const QString& serverText, const QString& sql = {});
// The field's caption as the windows show it ("kartno" -> "Kart No"); the column's own name when unknown.
QString fieldCaption(const QString& column);
} // namespace ServerErrors

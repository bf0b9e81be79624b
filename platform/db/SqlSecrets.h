#pragma once

#include <QString>

// Statements are written to logs and the change history as typed, except their secrets: a value given to or
// compared with a password column, or a database account's password, never leaves the program in the clear.
namespace SqlSecrets {

// The columns whose values are secrets: the operators' password (`sifre`), a remembered one (`parola`), and
// a password of another database (`password`). Without regard to case.
bool isSecretColumn(const QString& column);

// The statement with every literal assigned to or compared with a secret column replaced by '***': `set
// sifre='x'`, `where parola = "y"`, `'y' = sifre`, `sifre in ('a', 'b')`, the values of such a column in
// `insert ... (cols) values (...)`, `IDENTIFIED BY 'x'` and `PASSWORD('x')`. Comments, the rest of the
// statement and its spacing stay as they are.
QString mask(const QString& sql);

inline const QString& masked() {
    static const QString text = QStringLiteral("'***'");
    return text;
}

} // namespace SqlSecrets

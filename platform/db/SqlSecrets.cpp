#include "platform/db/SqlSecrets.h"

#include <QList>
#include <QSet>

namespace {

// Word covers keywords and names alike, Quoted is a backtick name, and Literal covers strings and
// numbers, the only kind Masker ever hides.
enum class Kind { Word, Quoted, Literal, Symbol };

// Offsets into the text, end one past the last character.
struct Token {
    Kind kind;
    qsizetype start;
    qsizetype end;
};

bool isWordChar(QChar c) {
    // "$" and "@" count, so "@var" is one word.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('@');
}

// The end of a quoted text starting at `at`: backslash escapes and doubled quotes, as the server reads them.
qsizetype quotedEnd(const QString& s, qsizetype at) {
    // An unclosed quote runs to the end of the text. E.g. "'it''s'" at 0: the doubled quote at 3
    // is stepped over and the quote at 6 closes, giving 7.
    const QChar q = s[at];
    qsizetype j = at + 1;
    while (j < s.size()) {
        if (s[j] == QLatin1Char('\\') && q != QLatin1Char('`')) {
            // A backslash skips the character after it, so \' stays inside; backtick names have no
            // escapes.
            j += 2;
        } else if (s[j] == q) {
            if (j + 1 < s.size() && s[j + 1] == q)
                j += 2;
            else
                return j + 1;
        } else {
            ++j;
        }
    }
    return s.size();
}

QList<Token> tokenize(const QString& s) {
    QList<Token> out;
    const qsizetype n = s.size();
    bool executable = false; // inside /*! ... */, whose text the server runs
    qsizetype i = 0;
    auto skipLine = [&] {
        while (i < n && s[i] != QLatin1Char('\n'))
            ++i;
    };
    while (i < n) {
        const QChar c = s[i];
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('#') || (c == QLatin1Char('-') && next == QLatin1Char('-') &&
                                             (i + 2 >= n || s[i + 2].isSpace()))) {
            // A line comment ends at its newline, which the next round skips as a blank.
            skipLine();
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            if (i + 2 < n && (s[i + 2] == QLatin1Char('!') ||
                              (s[i + 2] == QLatin1Char('M') && i + 3 < n && s[i + 3] == QLatin1Char('!')))) {
                i += s[i + 2] == QLatin1Char('!') ? 3 : 4;
                while (i < n && s[i].isDigit())
                    ++i;
                executable = true;
            } else {
                // A plain comment with no close swallows the rest of the text.
                const qsizetype e = s.indexOf(QLatin1String("*/"), i + 2);
                i = e < 0 ? n : e + 2;
            }
        } else if (executable && c == QLatin1Char('*') && next == QLatin1Char('/')) {
            executable = false;
            i += 2;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Double-quoted text is read as a string, like single-quoted, not as a name.
            const qsizetype e = quotedEnd(s, i);
            out.append({Kind::Literal, i, e});
            i = e;
        } else if (c == QLatin1Char('`')) {
            const qsizetype e = quotedEnd(s, i);
            out.append({Kind::Quoted, i, e});
            i = e;
        } else if (c.isDigit() || (c == QLatin1Char('.') && next.isDigit())) {
            // A number runs over word characters, dots and a sign right after e or E, so "1.5e-3"
            // and "0x1F" are single literals.
            qsizetype j = i + 1;
            while (j < n && (isWordChar(s[j]) || s[j] == QLatin1Char('.') ||
                             ((s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')) &&
                              (s[j - 1] == QLatin1Char('e') || s[j - 1] == QLatin1Char('E')))))
                ++j;
            out.append({Kind::Literal, i, j});
            i = j;
        } else if (isWordChar(c)) {
            qsizetype j = i + 1;
            while (j < n && isWordChar(s[j]))
                ++j;
            const QString word = s.mid(i, j - i).toLower();
            // X'41', B'01', N'text' and _utf8mb4'text' are one literal.
            if (j < n && s[j] == QLatin1Char('\'') &&
                (word == QLatin1String("x") || word == QLatin1String("b") || word == QLatin1String("n") ||
                 word.startsWith(QLatin1Char('_')))) {
                // The literal starts at the prefix, so the prefix is masked with the text.
                const qsizetype e = quotedEnd(s, j);
                out.append({Kind::Literal, i, e});
                i = e;
            } else {
                out.append({Kind::Word, i, j});
                i = j;
            }
        } else {
            // "<=>" is tried before "<=", so it is not split into "<=" and ">"; any other
            // character is a symbol of its own.
            static const char* const multi[] = {"<=>", "<>", "!=", "<=", ">=", ":=", "||", "&&", "<<", ">>"};
            qsizetype len = 1;
            for (const char* m : multi) {
                const qsizetype ml = qsizetype(qstrlen(m));
                if (QStringView(s).mid(i, ml) == QLatin1String(m)) {
                    len = ml;
                    break;
                }
            }
            out.append({Kind::Symbol, i, i + len});
            i += len;
        }
    }
    return out;
}

class Masker {
public:
    explicit Masker(const QString& sql)
        : m_sql(sql), m_tokens(tokenize(sql)), m_hide(m_tokens.size(), false) {}

    // Two passes: the first marks tokens to hide, the second copies the text between them and puts
    // the mask in their place.
    QString run() {
        // Only INSERT or REPLACE at the start or right after ";" starts the insert reading.
        bool statementStart = true;
        for (qsizetype i = 0; i < m_tokens.size(); ++i) {
            if (statementStart && (is(i, "insert") || is(i, "replace"))) insertValues(i);
            statementStart = is(i, ";");
            if (isSecretReference(i)) {
                // NOT is skipped, so "sifre NOT IN ('a','b')" hides both; with BETWEEN the
                // expression passes its first AND.
                qsizetype k = i + 1;
                if (is(k, "not")) ++k;
                if (isComparison(k)) expression(k + 1, is(k, "between"));
                // 'x' = sifre, 'x' = u.sifre
                qsizetype j = i;
                // Steps back over qualifiers: in "'x' = db.u.sifre" j lands on "db", and the
                // literal before "=" is hidden.
                while (is(j - 1, ".") && isName(j - 2))
                    j -= 2;
                // j >= 2 keeps the look-back inside the token list.
                if (j >= 2 && isSymbolicComparison(j - 1) && m_tokens[j - 2].kind == Kind::Literal)
                    m_hide[j - 2] = true;
            }
            // PASSWORD('x') hides every literal in its parentheses, wherever it appears.
            if (is(i, "password") && is(i + 1, "(")) group(i + 1);
            if (is(i, "identified")) identifiedBy(i + 1);
            if (is(i, "set") && is(i + 1, "password") && !is(i + 2, "=")) {
                // SET PASSWORD FOR account = ...
                for (qsizetype k = i + 2; k < m_tokens.size() && !is(k, ";"); ++k)
                    if (is(k, "=")) {
                        expression(k + 1, false);
                        // Only the first "=" counts, so the account's quoted name before it stays
                        // visible.
                        break;
                    }
            }
        }
        QString out;
        qsizetype from = 0;
        for (qsizetype i = 0; i < m_tokens.size(); ++i) {
            if (!m_hide[i]) continue;
            // Text between hidden tokens, comments and blanks included, is copied as written.
            out += QStringView(m_sql).mid(from, m_tokens[i].start - from);
            out += SqlSecrets::masked();
            from = m_tokens[i].end;
        }
        out += QStringView(m_sql).mid(from);
        return out;
    }

private:
    QStringView text(qsizetype i) const {
        return QStringView(m_sql).mid(m_tokens[i].start, m_tokens[i].end - m_tokens[i].start);
    }
    // A word or symbol, without regard to case.
    bool is(qsizetype i, const char* what) const {
        // Literals and backtick names never match, so a string 'and' or a column `set` is not
        // taken for the word.
        if (i < 0 || i >= m_tokens.size() || m_tokens[i].kind == Kind::Literal ||
            m_tokens[i].kind == Kind::Quoted)
            return false;
        return text(i).compare(QLatin1String(what), Qt::CaseInsensitive) == 0;
    }
    bool isName(qsizetype i) const {
        return i >= 0 && i < m_tokens.size() &&
               (m_tokens[i].kind == Kind::Word || m_tokens[i].kind == Kind::Quoted);
    }
    QString name(qsizetype i) const {
        QString n = text(i).toString();
        if (m_tokens[i].kind == Kind::Quoted)
            n = n.mid(1, n.size() - 2).replace(QLatin1String("``"), QLatin1String("`"));
        return n;
    }
    // A column named like a secret, as the last part of its (qualified) name and not a function call.
    bool isSecretReference(qsizetype i) const {
        // E.g. "password.x" (a qualifier) or "password(...)" (a call) is not a reference here.
        return isName(i) && SqlSecrets::isSecretColumn(name(i)) && !is(i + 1, ".") && !is(i + 1, "(");
    }
    bool isSymbolicComparison(qsizetype i) const {
        for (const char* op : {"=", ":=", "<>", "!=", "<=>", "<", ">", "<=", ">="})
            if (is(i, op)) return true;
        return false;
    }
    bool isComparison(qsizetype i) const {
        if (isSymbolicComparison(i)) return true;
        for (const char* op : {"like", "rlike", "regexp", "in", "between"})
            if (is(i, op)) return true;
        return false;
    }
    bool endsExpression(qsizetype i) const {
        for (const char* w : {",",    ")",     ";",     "and",    "or",    "xor",    "where", "set",
                              "from", "order", "group", "having", "limit", "union",  "on",    "when",
                              "then", "else",  "end",   "values", "value", "select", "into",  "is"})
            if (is(i, w)) return true;
        return false;
    }

    // Hides the literals of the expression starting at `from`, up to its end at the same depth.
    qsizetype expression(qsizetype from, bool between) {
        int depth = 0;
        qsizetype i = from;
        for (; i < m_tokens.size(); ++i) {
            if (depth == 0) {
                // BETWEEN's own AND joins its bounds and is passed once: "sifre between 'a' and
                // 'b' and id = 1" hides 'a' and 'b' but not 1.
                if (between && is(i, "and")) {
                    between = false;
                    continue;
                }
                // Ends are tested only at depth 0, so commas and ANDs inside parentheses do not
                // stop the walk.
                if (endsExpression(i)) break;
            }
            if (is(i, "("))
                ++depth;
            else if (is(i, ")"))
                --depth;
            else if (m_tokens[i].kind == Kind::Literal)
                m_hide[i] = true;
        }
        return i;
    }
    // Walks the parentheses opening at `open`: every token inside but the parentheses and the commas
    // directly inside, with its depth (1 directly inside) and the number of those commas before it; returns
    // the index after the closing parenthesis.
    template <typename Visit> qsizetype walkGroup(qsizetype open, Visit visit) {
        int depth = 0;
        int column = 0;
        qsizetype i = open;
        for (; i < m_tokens.size(); ++i) {
            if (is(i, "(")) {
                ++depth;
            } else if (is(i, ")")) {
                // The closing parenthesis at depth 0 ends the walk; nested ones only lower the
                // depth.
                if (--depth == 0) return i + 1;
            } else if (depth == 1 && is(i, ",")) {
                ++column;
            } else {
                visit(i, column, depth);
            }
        }
        // A group never closed runs to the last token, and the count of tokens is returned.
        return i;
    }
    // Hides the literals inside the parentheses opening at `open`; returns the index after them.
    qsizetype group(qsizetype open) {
        return walkGroup(open, [this](qsizetype i, int, int) {
            if (m_tokens[i].kind == Kind::Literal) m_hide[i] = true;
        });
    }

    // IDENTIFIED BY 'x', IDENTIFIED WITH plugin AS 'hash', IDENTIFIED VIA plugin USING PASSWORD('x').
    void identifiedBy(qsizetype k) {
        // WITH or VIA is followed by the plugin name, so two tokens are skipped.
        if (is(k, "with") || is(k, "via")) k += 2;
        if (is(k, "by") || is(k, "as") || is(k, "using")) {
            ++k;
            // "USING PASSWORD 'x'" skips the word; "PASSWORD('x')" is left for expression, which
            // still hides the literal inside.
            if (is(k, "password") && !is(k + 1, "(")) ++k;
            expression(k, false);
        }
    }

    // INSERT/REPLACE ... [INTO] table (columns) VALUES (...), (...): the values of secret columns. Without a
    // column list the positions are unknown: every value of a table holding secrets is hidden.
    void insertValues(qsizetype i) {
        // Modifiers and INTO may come in any order before the table.
        qsizetype k = i + 1;
        while (is(k, "low_priority") || is(k, "delayed") || is(k, "high_priority") || is(k, "ignore") ||
               is(k, "into"))
            ++k;
        if (!isName(k)) return;
        QString table = name(k);
        // A qualified name keeps its last part: "db.users" gives "users".
        while (isName(k) && is(k + 1, ".") && isName(k + 2)) {
            k += 2;
            table = name(k);
        }
        ++k;
        // A PARTITION list is stepped over.
        if (is(k, "partition") && is(k + 1, "(")) k = group(k + 1);
        QSet<int> secret;
        bool everything = false;
        // Positions of secret columns: "(ad, sifre)" gives {1}.
        if (is(k, "(")) {
            k = walkGroup(k, [&](qsizetype i, int column, int depth) {
                if (depth == 1 && isSecretReference(i)) secret.insert(column);
            });
            // A column list with no secret column leaves nothing to hide.
            if (secret.isEmpty()) return;
        } else {
            // Without a column list, only a table named users has every value hidden.
            everything = table.compare(QLatin1String("users"), Qt::CaseInsensitive) == 0;
            if (!everything) return;
        }
        // Other forms are left to the main loop, which still sees "sifre = 'x'" in INSERT ... SET.
        if (!is(k, "values") && !is(k, "value")) return;
        ++k;
        // Each row restarts at column 0: "values ('a','b'),('c','d')" with secret column 1 hides
        // 'b' and 'd'.
        while (is(k, "(")) {
            k = walkGroup(k, [&](qsizetype i, int column, int) {
                if (m_tokens[i].kind == Kind::Literal && (everything || secret.contains(column)))
                    m_hide[i] = true;
            });
            // Rows are joined by commas; anything else ends the list.
            if (!is(k, ",")) return;
            ++k;
        }
    }

    // A reference to the caller's text, so a Masker must not outlive it; mask() uses one only
    // within its own call.
    const QString& m_sql;
    const QList<Token> m_tokens;
    // One flag per token, in step with m_tokens.
    QList<bool> m_hide;
};

} // namespace

// The bare name in any case: "SIFRE" and "Password" both count.
bool SqlSecrets::isSecretColumn(const QString& column) {
    static const QSet<QString> secrets{QStringLiteral("sifre"), QStringLiteral("parola"),
                                       QStringLiteral("password")};
    return secrets.contains(column.toLower());
}

QString SqlSecrets::mask(const QString& sql) {
    return Masker(sql).run();
}

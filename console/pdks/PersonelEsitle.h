#pragma once

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <functional>

class IniFile;

// access.ini [personelesitle]: where the attendance (PDKS) database is and which of its fields becomes the
// local card number.
struct PdksAyarlari {
    QString server = QStringLiteral("localhost");
    QString user = QStringLiteral("root");
    QString password = QStringLiteral("qoz");
    QString database = QStringLiteral("veltrana_2005");
    int port = 3306;
    // 0 kartno, 1 sicilno, 2 unvani; anything else: not chosen.
    int kartno = 299;

    static PdksAyarlari load(const IniFile& accessIni);
    ConnectionParams params() const;
};

// Copies the persons of the attendance database that this system does not know yet into personel_kartlari.
// Existing local persons are never changed; the run only adds.
class PersonelEsitle {
public:
    struct Result {
        int source = 0;   // attendance rows read
        int inserted = 0; // local persons added
        int skipped = 0;  // already known (or without a value for the card number)
        // Persons not copied because a value of theirs does not fit the local column (a card number longer
        // than the local one, a name too long); each is logged with the server's reason.
        int refused = 0;
        QStringList refusals; // "card number: reason" of the first few of them
    };

    // The PDKS column a source index names ("kartno", "sicilno", "unvani"); empty when not chosen.
    static QString sourceColumn(int kaynak);

    PersonelEsitle(Connection& local, Connection& pdks);
    void setProgress(std::function<void(int done, int total)> progress) { m_progress = std::move(progress); }

    // Throws DbError when a statement fails; the persons added before it stay. A person whose values the
    // local table refuses is skipped and counted (Result::refused), and the run goes on.
    Result run(int kaynak);

    // Rows per insert statement (and the statement's size limit for photos).
    static constexpr int BatchRows = 500;
    static constexpr int BatchBytes = 4 * 1024 * 1024;

private:
    Connection& m_local;
    Connection& m_pdks;
    std::function<void(int, int)> m_progress;
};

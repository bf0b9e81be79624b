#pragma once

#include "platform/db/Connection.h"
#include "platform/db/WideColumns.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>
#include <optional>

class IniFile;

// The import of passages that stand-alone terminals stored while nobody listened: their text file is staged
// in hareket_tampon, every staged row that matches a person becomes a passage of personel_giriscikis, the
// rest stays staged with its error code for the next run. Shared by the window and the offline-import tool.
//
// The file is deleted only once every usable line of it is staged and committed; when staging fails the
// file stays and nothing of it is staged, so the next run cannot stage a line twice. A staged row becomes a
// passage and leaves the staging table in one transaction, so a failure part-way never imports a row twice.
class OfflineImport {
public:
    // The staging row's error codes. SigmayanDeger: a value of the line does not fit its staging column; it
    // is staged empty (NULL), so the row is never matched by a cut value.
    enum Hata {
        Imported = 0,
        TanimsizKart = 1,
        GirisOncesi = 2,
        CikisSonrasi = 3,
        OgunYok = 4,
        SigmayanDeger = 5,
        LastHata = SigmayanDeger
    };

    // What the staging columns hold: a card number as long as the widest card column of personel_kartlari
    // (DigerKartno), a device number of cihazlar, a direction code.
    static constexpr int KartnoWidth = 20;
    static constexpr qint64 MinCihaz = -2147483648LL, MaxCihaz = 2147483647LL;
    static constexpr qint64 MinGCDurum = -128, MaxGCDurum = 127;
    // The staging columns older databases have narrower; widened before a file is staged.
    static QList<WideColumn> stagingColumns();

    struct Settings {
        int format = 1;
        QString path;
    };
    // [Ayarlar] KayitFormat and [ayarlar] KayitYeri of access.ini, read afresh for each run.
    static Settings settingsFrom(const IniFile& accessIni);

    // One usable line of the file. Numbers are read wider than their columns, so that one too big for its
    // column is told apart instead of wrapping.
    struct Line {
        qint64 cihaz = 0;
        QString kartno;
        qint64 gcdurum = 0; // formats 1 and 2 only
        QDate tarih;
        QTime saat;
    };
    // What of the line does not fit its staging column, as the warning names it; empty when all fits.
    static QString unfit(const Line& line);
    // Nothing for a line shorter than 11 characters or a format other than 1, 2, 3.
    static std::optional<Line> parseLine(const QString& line, int format);
    // The fallback of an unreadable date.
    static QDate emptyDate() { return QDate(1899, 12, 31); }
    static bool validFormat(int format) { return format >= 1 && format <= 3; }
    // Text shown for an error code.
    static QString hataText(int hata);

    struct Result {
        int read = 0;      // rows staged from the file in this run
        int imported = 0;  // passages written
        int remaining = 0; // staged rows left with an error code
        bool fileFound = false;
        bool fileDeleted = false;
        // The file exists but could not be read, or the format is not one of 1, 2, 3.
        bool fileUnreadable = false;
        // Why the file was not read or staged, or was kept; empty when all went well.
        QString fileError;
        // The statement that failed while staged rows were imported (server's text); the run stopped there.
        QString dbError;
        QStringList warnings;
        bool ok() const { return fileError.isEmpty() && dbError.isEmpty(); }
    };

    explicit OfflineImport(Connection& db);

    // Advances once per staged row processed; total is the number of staged rows of this run.
    void setProgress(std::function<void(int done, int total)> progress) { m_progress = std::move(progress); }

    // veritabaninaisle: stages the file, then retries every staged row.
    Result veritabaninaisle(const Settings& settings);

    // Staging rows left.
    int remainingRows();

    // Rows per statement and per transaction.
    static constexpr int BatchSize = 500;

private:
    struct Person {
        bool found = false;
        qint64 id = 0;
        QDate giris;
        QDate cikis;
    };
    struct Device {
        bool found = false;
        int giris_cikis = 0;
        int kapi_grubu = 0;
    };
    bool stageFile(const Settings& settings, Result& r);
    // Whether the staged row with this id is stored (after a lost COMMIT); nothing when that cannot be told.
    std::optional<bool> stagedRowThere(const QVariant& id);
    void process(int format, Result& r);
    Person person(const QString& kartno);
    Device device(int cihazno);

    Connection& m_db;
    std::function<void(int, int)> m_progress;
};

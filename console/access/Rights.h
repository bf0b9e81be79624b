#pragma once

#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <array>

// The rights of the logged-in operator: nineteen slots filled once by the login and read by every command
// that is guarded. A command is allowed when its slot holds exactly 1.
namespace Rights {

enum Slot {
    FullRights = 0, // users.yetki = 1
    PersonelKartlari = 1,
    KapiAyar = 2,
    GrupGecisYetki = 3,
    Kullanicilar = 4,
    PersonelEsitle = 5,
    Raporlar = 6,
    SirketTanim = 7,
    DepartmanTanim = 8,
    BolumTanim = 9,
    PdksAktar = 10,
    TumSirket = 11,
    TumDepartman = 12,
    TumBolum = 13,
    TumGrup = 14,
    GunlukPlan = 15,
    OzelIzin = 16,
    Mudahale = 17,
    ZiyaretciTakip = 18,
    SlotCount = 19,
    NoRight = -1 // the command needs no right
};

// Column of `users` that fills a slot (slot 0 is "yetki = 1").
QString column(int slot);
// Caption of the slot's check box in the users window.
QString caption(int slot);

// The single no-rights message and its caption.
QString noRightsText();
QString noRightsCaption();

} // namespace Rights

// A guarded command of the main window: the action's object name, its built-in caption and the slot it needs.
struct GuardedCommand {
    QString name;
    QString caption;
    int slot = Rights::NoRight;
};

// Every command of the main window with the right it needs, in the order of the menus and bars. The SQL
// console and the database upgrade need full rights: the SQL console can rewrite `users`, so a restricted
// operator must not reach it.
const QList<GuardedCommand>& guardedCommands();
// Slot a command needs; NoRight for commands without a right and for unknown names.
int requiredSlot(const QString& commandName);

// Scope lists (companies, departments, sections, groups of a restricted user) are stored as ids in double
// quotes joined by commas. Before a list reaches SQL it is rebuilt from the integers it contains, so a
// tampered row cannot change what the personnel query does.
namespace ScopeList {
// "Tümü" and an empty text mean no restriction.
bool isUnrestricted(const QString& stored);
// The integers of a stored list, in order, duplicates and non-numbers dropped.
QList<qint64> ids(const QString& stored);
// "\"1\",\"4\",\"12\"" from the ids; "\"\"" for a non-empty list without a valid id (matches nothing).
QString rebuilt(const QString& stored);
} // namespace ScopeList

// What the login fills and every guarded command reads for the rest of the run.
struct LoginRecord {
    int userId = 0;
    QString userName;
    QString password; // as typed at login (used by the password change)
    std::array<int, Rights::SlotCount> rights{};
    // Stored scope lists (empty = no restriction).
    QString sirketyetki, departmanyetki, bolumyetki, grupyetki;
    QString personelFilter; // the where text built from the lists (empty = all personnel)
    bool drivesDevices = false;

    bool allows(int slot) const {
        return slot == Rights::NoRight || (slot >= 0 && slot < Rights::SlotCount && rights[slot] == 1);
    }
    bool allowsCommand(const QString& commandName) const { return allows(requiredSlot(commandName)); }

    // Fills rights, lists and the filter from a `users` row.
    static LoginRecord fromUserRow(const QSqlRecord& row);
    // The columns of `users` that fromUserRow reads, comma-separated: everything but the password, for
    // programs that only need an operator's rights.
    static QString userColumns();
};

// The personnel filter: " (sirket_kod in (L1)) " joined by "and" for each non-empty list in the order
// company, department, section, group; the lists are rebuilt from integers first.
QString buildPersonelFilter(const QString& sirket, const QString& departman, const QString& bolum,
                            const QString& grup);

/*
 * Reads the main window's interface texts from INI files. Lang.ini in the language folder names
 * the language, and the file of that name plus ".ini" in the same folder gives the main form
 * caption and font, navigation bar settings, the menu font and one value per caption key.
 * captionKeys holds the fixed table of keys, targets and built-in captions, and load fills in the
 * values read. findFolder picks which folder is read. A missing file is only logged, and every
 * value then keeps its default.
 */
#include "console/shell/LanguageTexts.h"

#include "core/settings/AccessSettings.h"
#include "platform/ini/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLanguage, "veltrana.console.language")

namespace {
// INI reading trims values; as in Windows INI files, a value in double quotes keeps its blanks.
QString unquoted(const QString& v) {
    // Strips one pair of outer quotes only; a lone quote character is kept because the size must
    // be at least 2. E.g. the value "  Dosya " (quotes included) becomes  Dosya  with its blanks.
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        return v.mid(1, v.size() - 2);
    return v;
}
} // namespace

// Section, key and target are ASCII and read as Latin-1; the built-in caption holds Turkish
// letters and is read as UTF-8; value starts empty.
QList<LanguageTexts::Caption> LanguageTexts::captionKeys() {
    auto c = [](const char* section, const char* key, const char* target, const char* builtIn) {
        return Caption{QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(target),
                       QString::fromUtf8(builtIn), QString()};
    };
    // Order of application: menus, toolbar buttons, commands, menu entries, navigation groups, reports.
    return {
        c("MainMenu", "Main", "AnaMenu_Dosya", "Dosya"),
        c("MainMenu", "Settings", "AnaMenu_Ayarlar", "Ayarlar"),
        c("MainMenu", "PDKS_Connecting", "AnaMenu_PDKS", "PDKS bağlantısı"),
        c("MainMenu", "Definitions", "AnaMenu_Tanim", "Tanım İşlemleri"),
        c("MainMenu", "Reports", "AnaMenu_Raporlar", "Raporlar"),
        c("MainMenu", "Help", "AnaMenu_Yardim", "Yardım"),
        c("MainMenu", "PersonnelButton", "personelbuton", "Personel"),
        c("MainMenu", "VisitorButton", "ziyaretcibuton", "Ziyaretçi Takip"),
        c("MainMenu", "AccessPrivilegesButton", "ayarlarbuton", "Geçiş Yetkileri"),
        c("MainMenu", "DoorSettingsButton", "kapilarbuton", "Kapı Ayarları"),
        c("MainMenu", "PDKSSettingsButton", "araclarbuton", "PDKS Ayarları"),
        c("MainMenu", "ReportsButton", "raporlarbuton", "Raporlar"),
        c("MainMenu", "ExitButton", "cikisbuton", "Çıkış"),
        c("MainMenu", "Personnel", "personel_kartlari", "Personel Kartları"),
        c("MainMenu", "DoorSettings", "kapi_ayarlari", "Kapı Ayarları"),
        c("MainMenu", "AccessSettings", "grupgecisayarlari", "Grup Geçiş Yetkileri"),
        c("MainMenu", "MatchPersonnel", "personel_esitle", "Personel Eşitle"),
        c("MainMenu", "PDKSSettings", "pdksayarlari", "PDKS Aktarım Ayarları"),
        c("MainMenu", "Users", "kullaniciayarlari", "Kullanicilar"),
        c("MainMenu", "Companies", "sirkettanim", "Şirket Tanımları"),
        c("MainMenu", "Departments", "departmantanim", "Departman Tanımları"),
        c("MainMenu", "Sections", "bolumtanim", "Bölüm Tanımları"),
        c("MainMenu", "Transfer", "A_BilgiTransferi", "Bilgi Transferi"),
        c("MainMenu", "Close", "ProgramKapaButon", "Programı Kapat"),
        c("MainMenu", "DatabaseUpdate", "updatebuton", "Veritabanı Güncelleme"),
        c("MainMenu", "SubHelp", "YardimButon", "Yardım"),
        c("MainMenu", "UpdateModul", "GuncelButon", "Güncelleme Modülü"),
        c("MainMenu", "About", "Hakkindabuton", "Hakkında"),
        c("NavBar", "Personnel", "NavGrupPersonel", "Personel İşlemleri"),
        c("NavBar", "Settings", "NavGrupAyarlar", "Ayarlar"),
        c("NavBar", "Tools", "NavGrupAraclar", "Araçlar"),
        c("NavBar", "Reports", "NavGrupRaporlar", "Raporlar"),
        c("ReportName", "Personnel_Detailed", "PersonelAyrintiliItem",
          "Personel Bazında Ayrıntılı Geçiş Raporu"),
        c("ReportName", "Personnel_Date_Door", "PersonelTarihKapiItem",
          "Personel /Tarih / Kapı Bazında Toplam Geçiş Raporu"),
        c("ReportName", "Personnel_Date", "PersonelTarihItem",
          "Personel ve Tarih Bazında Toplam Geçiş Raporu"),
        c("ReportName", "Personnel_Overall", "PersonelToplamItem", "Personel Bazında Toplam Geçiş Raporu"),
        c("ReportName", "Door_Detailed", "KapiAyrintiliItem", "Kapı Bazında Ayrıntılı Rapor"),
        c("ReportName", "Door_Date_Personnel", "KapiTarihPersonelItem",
          "Kapı / Tarih / Personel Bazında Toplam Geçiş Raporu"),
        c("ReportName", "Door_Personnel", "KapiPersonelItem", "Kapı Bazında Toplam Geçiş Raporu"),
        c("ReportName", "Door_OverAll", "KapiToplamItem", "Kapı Bazında Toplam Geçiş Raporu"),
        c("ReportName", "Date_Detailed", "TarihAyrintiliItem", "Tarih Bazında Ayrıntılı Rapor"),
        c("ReportName", "Date_Personnel_Door", "TarihPersonelKapiItem",
          "Tarih / Personel / Kapı  Bazında Toplam Geçiş Raporu"),
        c("ReportName", "Date_Personnel", "TarihPersonelItem",
          "Tarih ve Personel Bazında Toplam Geçiş Raporu"),
        c("ReportName", "Date_Overall", "TarihToplamItem", "Tarih Bazında Toplam Geçiş Raporu"),
        c("ReportName", "Personnel_List", "PersonelListItem", "Personel Listesi"),
    };
}

QString LanguageTexts::defaultFolder() {
    return findFolder(programFolder(), QCoreApplication::applicationDirPath());
}

// The program folder's Language wins when it exists, then the shipped folder beside the
// executable. E.g. executable folder /usr/bin gives /usr/bin/../share/veltrana/Language, cleaned
// to /usr/share/veltrana/Language. With neither present the program folder's path is returned, and
// loading it then finds no files.
QString LanguageTexts::findFolder(const QString& programFolder, const QString& executableFolder) {
    const QString own = QDir(programFolder).filePath(QStringLiteral("Language"));
    if (QFileInfo(own).isDir()) return own;
    const QString shipped = QDir(executableFolder).filePath(QStringLiteral("../share/veltrana/Language"));
    if (QFileInfo(shipped).isDir()) return QDir::cleanPath(shipped);
    return own;
}

LanguageTexts LanguageTexts::load(const QString& folder) {
    LanguageTexts t;
    t.captions = captionKeys();
    const QDir dir(folder);
    // A missing Lang.ini or key gives "Turkish", so Turkish.ini is looked for.
    const IniFile lang(dir.filePath(QStringLiteral("Lang.ini")));
    t.languageName =
        lang.readString(QStringLiteral("General"), QStringLiteral("Language"), QStringLiteral("Turkish"));
    // The name comes from a file: keep it to a plain file name inside the folder.
    const QString fileName = QFileInfo(t.languageName + QStringLiteral(".ini")).fileName();
    const IniFile file(dir.filePath(fileName));
    // A missing language file is only logged; languageFile stays empty and the reads below return
    // their defaults.
    if (!file.exists()) {
        qCInfo(lcLanguage).noquote() << "no language file" << file.path() << "- built-in captions stay";
    } else {
        t.languageFile = file.path();
    }
    // A missing file reads as defaults, which is exactly the built-in state.
    t.mainCaption = unquoted(file.readString(QStringLiteral("MainForm"), QStringLiteral("Caption")));
    t.mainFont = unquoted(file.readString(QStringLiteral("MainForm"), QStringLiteral("Font")));
    // These defaults equal the struct's own, so a missing key gives the same values as a default
    // LanguageTexts; unlike the main form caption and font, the nav bar font and menu font are not
    // unquoted.
    t.navBarStyle = file.readInteger(QStringLiteral("NavBar"), QStringLiteral("NavBarStyle"), 10);
    t.navBarFont = file.readString(QStringLiteral("NavBar"), QStringLiteral("NavBarFont"),
                                   QStringLiteral("Ms Sans Serif"));
    t.navBarFontSize = file.readInteger(QStringLiteral("NavBar"), QStringLiteral("NavBarFontSize"), 8);
    t.menuFont = file.readString(QStringLiteral("MainMenu"), QStringLiteral("Font"));
    // A key that is absent reads as empty, which effective() turns back into the built-in caption.
    for (Caption& c : t.captions)
        c.value = unquoted(file.readString(c.section, c.key));
    return t;
}

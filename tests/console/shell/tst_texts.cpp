// Interface texts of the main window (language files) and the splash window.
#include "TestSupport.h"
#include "console/shell/AnaForm.h"
#include "console/shell/SplashForm.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBox>
#include <QToolButton>

namespace {
// The caption a control of the main window shows.
QString shown(AnaForm& ana, const QString& target) {
    // Looks the name up first as a command action, then as a menu, a tool button and finally a
    // page of the NavBar tool box; a name found nowhere yields a marker text, so the comparison
    // fails and names it.
    if (QAction* a = ana.command(target)) return a->text();
    if (auto* m = ana.findChild<QMenu*>(target)) return m->title();
    if (auto* b = ana.findChild<QToolButton*>(target)) return b->text();
    auto* nav = ana.findChild<QToolBox*>(QStringLiteral("NavBar"));
    // findChild searches by object name, and the widget counts only if the tool box holds it as a
    // page.
    if (auto* w = ana.findChild<QWidget*>(target); w && nav->indexOf(w) >= 0)
        return nav->itemText(nav->indexOf(w));
    return QStringLiteral("<no control %1>").arg(target);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    // Parent folders are created first, since Language does not exist in a fresh test home.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // Truncate keeps nothing of a longer earlier file.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
} // namespace

class TstTexts : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a Lang.ini and a language file that must leave every caption at its built-in
    // text.
    void builtInWhenFilesAreMissing_data() {
        QTest::addColumn<QByteArray>("langIni"); // empty: no Language folder at all
        QTest::addColumn<QByteArray>("languageFile");
        QTest::newRow("no folder") << QByteArray() << QByteArray();
        QTest::newRow("language file missing") << QByteArray("[General]\nLanguage=Klingon\n") << QByteArray();
        // The explicit length of 14 keeps the embedded zero byte and the invalid bytes in the
        // data.
        QTest::newRow("garbage Lang.ini") << QByteArray("\xff\xfe\x00garbage=\n[[[", 14) << QByteArray();
        // A language name with ../ would point at the Turkish.ini written outside the Language
        // folder.
        QTest::newRow("name tries to leave the folder")
            << QByteArray("[General]\nLanguage=../Turkish\n") << QByteArray();
        // Values made only of spaces, a quoted blank or a tab do not apply, so the built-in
        // captions stay.
        QTest::newRow("blank keys") << QByteArray("[General]\nLanguage=Blank\n")
                                    << QByteArray(
                                           "[MainMenu]\nMain=   \nPersonnel=\"  \"\n[NavBar]\nTools=\t\n");
    }
    void builtInWhenFilesAreMissing() {
        QFETCH(QByteArray, langIni);
        QFETCH(QByteArray, languageFile);
        TestHome home(testServerParams());
        // Both files go into Language, which only exists when one of them is written.
        if (!langIni.isEmpty()) writeFile(home.file(QStringLiteral("Language/Lang.ini")), langIni);
        if (!languageFile.isEmpty()) writeFile(home.file(QStringLiteral("Language/Blank.ini")), languageFile);
        // A file outside the Language folder is never read.
        writeFile(home.file(QStringLiteral("Turkish.ini")), "[MainMenu]\nMain=Dışarıda\n");
        AnaForm ana;
        // captionKeys lists every caption with its target name and built-in text, so all of them
        // are checked.
        for (const LanguageTexts::Caption& c : LanguageTexts::captionKeys())
            QCOMPARE(shown(ana, c.target), c.builtIn);
        QCOMPARE(ana.windowTitle(), QStringLiteral("Veltrana Vodira Derezud Sistemi"));
        auto* nav = ana.findChild<QToolBox*>(QStringLiteral("NavBar"));
        // Without a language file the navigation bar keeps style 10 and an 8 point Ms Sans Serif
        // font.
        QCOMPARE(nav->property("navBarStyle").toInt(), 10);
        QCOMPARE(nav->font().family(), QStringLiteral("Ms Sans Serif"));
        QCOMPARE(nav->font().pointSize(), 8);
        QCOMPARE(ana.texts().menuFont, QString()); // the bars get an empty font name
    }

    // Shows how values apply: a quoted value keeps its inner spaces, an unquoted one is trimmed, a
    // missing key keeps the built-in text, and the font keys reach the bars.
    void captionRule() {
        TestHome home(testServerParams());
        writeFile(home.file(QStringLiteral("Language/Lang.ini")), "[General]\nLanguage=Site\n");
        writeFile(
            home.file(QStringLiteral("Language/Site.ini")),
            "[MainForm]\nCaption=Kapı Sistemi\n[MainMenu]\nFont=DejaVu Serif\nMain=\"  Dosyalar\"\n"
            "Personnel=Kişiler\nExitButton=  Çık  \nAbout=Program Hakkında\n"
            "[NavBar]\nNavBarStyle=3\nNavBarFont=DejaVu Sans Mono\nNavBarFontSize=11\nReports=Listeler\n"
            "[ReportName]\nPersonnel_List=Çalışanlar\n");
        AnaForm ana;
        QCOMPARE(ana.windowTitle(), QStringLiteral("Kapı Sistemi"));
        QCOMPARE(shown(ana, QStringLiteral("AnaMenu_Dosya")), QStringLiteral("  Dosyalar")); // kept untrimmed
        QCOMPARE(shown(ana, QStringLiteral("personel_kartlari")), QStringLiteral("Kişiler"));
        // The unquoted value "  Çık  " is trimmed at both ends.
        QCOMPARE(shown(ana, QStringLiteral("cikisbuton")), QStringLiteral("Çık"));
        QCOMPARE(shown(ana, QStringLiteral("Hakkindabuton")), QStringLiteral("Program Hakkında"));
        QCOMPARE(shown(ana, QStringLiteral("NavGrupRaporlar")), QStringLiteral("Listeler"));
        // PersonelListItem takes its caption from the ReportName section.
        QCOMPARE(shown(ana, QStringLiteral("PersonelListItem")), QStringLiteral("Çalışanlar"));
        // Site.ini has no key for Ayarlar, so its built-in caption remains.
        QCOMPARE(shown(ana, QStringLiteral("AnaMenu_Ayarlar")), QStringLiteral("Ayarlar"));
        // A command's caption shows on its navigation item too.
        QCOMPARE(ana.findChild<QToolButton*>(QStringLiteral("nav_personel_kartlari"))->text(),
                 QStringLiteral("Kişiler"));
        auto* nav = ana.findChild<QToolBox*>(QStringLiteral("NavBar"));
        QCOMPARE(nav->property("navBarStyle").toInt(), 3);
        QCOMPARE(nav->font().family(), QStringLiteral("DejaVu Sans Mono"));
        QCOMPARE(nav->font().pointSize(), 11);
        // The MainMenu font applies to both the menu bar and the report menu.
        QCOMPARE(ana.menuBar()->font().family(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(ana.reportMenu()->font().family(), QStringLiteral("DejaVu Serif"));
    }

    void shippedTurkishEqualsBuiltIn() {
        // Loads the source tree's Language folder, where Lang.ini names Turkish.
        const LanguageTexts t = LanguageTexts::load(sourceDir() + QStringLiteral("/Language"));
        QCOMPARE(t.languageName, QStringLiteral("Turkish"));
        QVERIFY(!t.languageFile.isEmpty());
        // Every caption of the shipped Turkish file must equal its built-in text, so a change to
        // either one fails here with section, key and value.
        for (const LanguageTexts::Caption& c : t.captions)
            QVERIFY2(c.value == c.builtIn,
                     qPrintable(c.section + QLatin1Char('/') + c.key + QStringLiteral(": ") + c.value));
        // The build puts the files next to the program.
        for (const char* f : {"Lang.ini", "Turkish.ini", "English.ini"})
            QVERIFY2(QFile::exists(binDir() + QStringLiteral("/Language/") + QLatin1String(f)), f);
    }

    // An installed console: bin/console with share/veltrana/Language beside it, and a program folder of
    // the operator's that may carry a Language folder of its own.
    void languageFolderOfAnInstall_data() {
        QTest::addColumn<bool>("ownFolder");
        QTest::addColumn<bool>("shipped");
        QTest::addColumn<QString>("expected");
        // When both folders exist, the home folder's own Language wins over the shipped one.
        QTest::newRow("own folder wins") << true << true << "home";
        QTest::newRow("shipped files") << false << true << "prefix";
        // With neither present the home path is still returned, although that folder does not
        // exist.
        QTest::newRow("neither: own, missing") << false << false << "home";
    }
    void languageFolderOfAnInstall() {
        QFETCH(bool, ownFolder);
        QFETCH(bool, shipped);
        QFETCH(QString, expected);
        QTemporaryDir root;
        const QString home = root.filePath(QStringLiteral("home"));
        const QString prefix = root.filePath(QStringLiteral("prefix"));
        // The bin folder stands for where the program runs; findFolder looks for
        // share/veltrana/Language under its parent.
        QVERIFY(QDir().mkpath(home) && QDir().mkpath(prefix + QStringLiteral("/bin")));
        if (ownFolder) QVERIFY(QDir().mkpath(home + QStringLiteral("/Language")));
        if (shipped) QVERIFY(QDir().mkpath(prefix + QStringLiteral("/share/veltrana/Language")));
        const QString want = expected == QLatin1String("home")
                                 ? home + QStringLiteral("/Language")
                                 : prefix + QStringLiteral("/share/veltrana/Language");
        QCOMPARE(LanguageTexts::findFolder(home, prefix + QStringLiteral("/bin")), want);
    }

    void shippedEnglishSwitchesTheWindow() {
        TestHome home(testServerParams());
        // The shipped English file is copied into the test home and named in Lang.ini, so the
        // window must take its texts from it.
        QDir().mkpath(home.file(QStringLiteral("Language")));
        QVERIFY(QFile::copy(sourceDir() + QStringLiteral("/Language/English.ini"),
                            home.file(QStringLiteral("Language/English.ini"))));
        writeFile(home.file(QStringLiteral("Language/Lang.ini")), "[General]\nLanguage=English\n");
        AnaForm ana;
        const LanguageTexts t = LanguageTexts::load(home.file(QStringLiteral("Language")));
        int translated = 0;
        for (const LanguageTexts::Caption& c : t.captions) {
            // applies must accept every value, or the window would keep the built-in text and the
            // comparison below would fail.
            QVERIFY2(LanguageTexts::applies(c.value), qPrintable(c.key));
            QCOMPARE(shown(ana, c.target), c.value);
            translated += c.value != c.builtIn;
        }
        // More than 30 captions differ from the built-in Turkish ones, so the English file really
        // switches the window.
        QVERIFY(translated > 30);
        QCOMPARE(shown(ana, QStringLiteral("AnaMenu_Dosya")), QStringLiteral("File"));
        QCOMPARE(ana.windowTitle(), QStringLiteral("Veltrana Access Control"));
    }

    void splashComposition() {
        // Three one-pixel columns test the mask's black, white and grey cases separately.
        QImage about(3, 1, QImage::Format_RGB32), mask(3, 1, QImage::Format_RGB32),
            screen(3, 1, QImage::Format_RGB32);
        about.fill(qRgb(200, 100, 0));
        screen.fill(qRgb(10, 20, 255));
        mask.setPixel(0, 0, qRgb(0, 0, 0));       // black: the picture
        mask.setPixel(1, 0, qRgb(255, 255, 255)); // white: the desktop shows through
        mask.setPixel(2, 0, qRgb(128, 128, 128));
        // The mask decides each pixel: black keeps the about picture, white shows the screen, and
        // grey mixes the two.
        const QImage out = SplashForm::compose(about, mask, screen);
        QCOMPARE(out.pixel(0, 0), qRgb(200, 100, 0));
        // For the grey pixel, with m = 128, the formula below gives red 5 + 99 = 104, green 10 +
        // 49 = 59 and blue 128 + 0 = 128.
        QCOMPARE(out.pixel(1, 0), qRgb(10, 20, 255));
        // m × screen / 255 + (255 − m) × about / 255, integer division.
        QCOMPARE(out.pixel(2, 0), qRgb(128 * 10 / 255 + 127 * 200 / 255, 128 * 20 / 255 + 127 * 100 / 255,
                                       128 * 255 / 255 + 127 * 0 / 255));

        SplashForm splash;
        // The version label is the product name followed by the file version.
        QCOMPARE(splash.findChild<QLabel*>(QStringLiteral("lblVersion"))->text(),
                 QStringLiteral("Veltrana Access Control 3.3.0.15"));
        QCOMPARE(SplashForm::fileVersion(), QStringLiteral("3.3.0.15"));
        // The splash window takes the size of the about picture stored in the resources.
        QCOMPARE(splash.size(), QImage(QStringLiteral(":/shell/about.png")).size());
    }
};

QTEST_MAIN(TstTexts)
#include "tst_texts.moc"

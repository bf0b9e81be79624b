#pragma once

#include <QList>
#include <QString>

// The interface texts of the main window, read from Language/Lang.ini and the language file it names
// (Turkish.ini by default) in the program folder. Only the main window takes part; every other window
// keeps its built-in texts. The files belong to the installation: the program only reads them.
struct LanguageTexts {
    // One caption key of the language file and the control of the main window it relabels (an action,
    // menu or widget found by object name).
    struct Caption {
        QString section;
        QString key;
        QString target;
        QString builtIn;
        QString value; // as read (default empty)
    };

    QString languageName = QStringLiteral("Turkish");
    QString languageFile; // path of the language file read (empty when it does not exist)

    // [MainForm]
    QString mainCaption;
    QString mainFont;
    // [NavBar]
    int navBarStyle = 10;
    QString navBarFont = QStringLiteral("Ms Sans Serif");
    int navBarFontSize = 8;
    // [MainMenu] Font: menu bar, large-button toolbar and the report pop-up entries.
    QString menuFont;

    // Group, menu, button, command and report captions in the order they are applied.
    QList<Caption> captions;

    // Reads Lang.ini and the language file from the folder. A missing folder, Lang.ini or language file
    // leaves every value at its default, so every caption stays built-in.
    static LanguageTexts load(const QString& languageFolder);
    // The Language folder of the program folder; an installed console whose program folder has none
    // reads the shipped one beside its executable (../share/veltrana/Language).
    static QString defaultFolder();
    static QString findFolder(const QString& programFolder, const QString& executableFolder);

    // The caption rule: a value replaces the built-in caption only when it is not blank, and is then used
    // exactly as read (leading blanks included).
    static bool applies(const QString& value) { return !value.trimmed().isEmpty(); }
    // The caption a control ends up with.
    static QString effective(const Caption& c) { return applies(c.value) ? c.value : c.builtIn; }

    // The caption keys with their targets and built-in captions, values empty.
    static QList<Caption> captionKeys();
};

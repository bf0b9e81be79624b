#pragma once

#include "console/access/Login.h"
#include "console/access/Rights.h"
#include "console/shell/ConsoleStart.h"
#include "console/shell/LanguageTexts.h"
#include "core/settings/AccessSettings.h"
#include "platform/ini/IniFile.h"

#include <QHash>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>

class Connection;
class Dataset;
class DatasetModel;
class KullaniciForm;
class MovementMonitor;
class QAbstractItemModel;
class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QSplitter;
class QSystemTrayIcon;
class QTableView;
class QTimer;
class QToolBox;
class QToolButton;

// TAnaForm, the console's main window: menus, large-button toolbar, navigation bar, central picture with
// the live movement grid, photo column, tray icon. It holds the settings object and the login record for
// the whole run and guards every command by the operator's rights.
class AnaForm : public QMainWindow, private StartUi {
    Q_OBJECT
public:
    // FormCreate: program folder, title text, access.ini, settings, interface texts, Documents folder.
    explicit AnaForm(QWidget* parent = nullptr);
    ~AnaForm() override;

    QString programFolder() const { return m_programFolder; }
    // "Veltrana Vodira Derezud Sistemi " and the file version.
    QString titleText() const { return m_titleText; }
    QString fileVersion() const;
    AccessSettings& settings() { return m_settings; }
    IniFile& accessIni() { return m_ini; }
    int deviceModel() const { return m_settings.cihazmodel; }
    int raporno() const { return m_raporno; }
    const LoginRecord& login() const { return m_start->login(); }
    bool firstShown() const { return m_start->firstShown(); }
    bool loggedIn() const { return m_start->loggedIn(); }
    // Connecting, the login and the end, without widgets.
    ConsoleStart& start() { return *m_start; }

    // The data module, created after this window.
    void setData(const ShellData& data);
    const ShellData& data() const { return m_start->data(); }
    bool hasData() const { return m_start->hasData(); }

    void setDeviceFamily(std::unique_ptr<DeviceFamily> family) {
        m_start->setDeviceFamily(std::move(family));
    }
    DeviceFamily* deviceFamily() const { return m_start->deviceFamily(); }

    // Windows of other parts of the console: what a command opens once its right check passed. Without
    // a handler an allowed command shows nothing.
    void setCommandHandler(const QString& command, std::function<void()> handler);
    // Runs when the users window is wanted (a user with the user-management right).
    QAction* command(const QString& name) const;
    QMenu* reportMenu() const { return m_reportMenu; }
    MovementMonitor* monitor() const { return m_monitor; }
    QCheckBox* tazelebox() const { return m_tazelebox; }
    KullaniciForm* kullaniciForm() const { return m_kullaniciForm; }
    QTableView* grid() const { return m_grid; }
    QSystemTrayIcon* trayIcon() const { return m_tray; }
    const LanguageTexts& texts() const { return m_texts; }

    // FormShow's first-show work: connect, log in, set the title. Runs once, queued after the first showing.
    void firstShow();
    // The built-in no-rights box.
    void yetkisiz();
    // "Çıkış", "Programı Kapat", the tray's "Kapat": asks, closes the device links and the data module, ends.
    void programkapa();
    // Applies the language file of the program folder's Language folder.
    void BasliklariAl();
    void BasliklariAl(const LanguageTexts& texts);
    // The tray's "Göster".
    void showFromTray();
    // The program ends (the message loop is left with the code); true once it happened.
    bool hasEnded() const { return m_start->hasEnded(); }
    int exitCode() const { return m_start->exitCode(); }

signals:
    void programEnded(int exitCode);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildActions();
    void buildMenus();
    void buildToolbar();
    void buildNavigation();
    void buildCentre();
    void buildPhotoColumn();
    void buildTray();
    void readSettings();
    QAction* addCommand(const QString& name, const QString& caption, const QString& icon = {});
    // Every command of the window: the right it needs, what it does, and what it does without the right
    // (the no-rights box unless said otherwise).
    struct Command {
        int slot = Rights::NoRight;
        std::function<void()> run;
        std::function<void()> denied;
        // The window's own commands keep their action whatever handler another area sets.
        bool builtIn = false;
    };
    void buildCommandTable();
    void runCommand(const QString& name);
    void openReport(int number);
    void showReportPopup();
    void showAbout();
    // One round of "Parola Değiştir"; Failed also when cancelled.
    PasswordChange::Outcome passwordChange(bool firstLogin = false);
    // The first operator's password is the database's: a new one before going on; false when refused.
    // StartUi: what the start-up asks of the window.
    std::optional<LoginInput> askLogin(const LoginPrefill& prefill) override;
    bool firstPasswordChange() override;
    void releasing() override;
    void connectionFailed() override;
    void loginFailed(const QString& text, bool errorBox) override;
    void showError(const DbError& e) override;
    void historyUnavailable(const QString& problem) override;
    void started(bool followsMovements, bool showsPhotos) override;
    void ended(int code) override;
    void tazeleChanged(bool checked);
    void clearMovements();
    void updatePhotoSlot(int slot);
    void layoutPhotoSlots();
    QObject* findTarget(const QString& name) const;

    QString m_programFolder;
    QString m_titleText;
    IniFile m_ini;
    AccessSettings m_settings;
    LanguageTexts m_texts;
    bool m_firstShowQueued = false;
    int m_raporno = 0;
    std::unique_ptr<ConsoleStart> m_start;
    QHash<QString, Command> m_commands;
    QHash<QString, QAction*> m_actions;

    QMenu* m_reportMenu = nullptr;
    QToolBox* m_navBar = nullptr;
    QSplitter* m_mainSplitter = nullptr;
    QWidget* m_centrePanel = nullptr;
    QWidget* m_picturePanel = nullptr;
    QCheckBox* m_tazelebox = nullptr;
    QTableView* m_grid = nullptr;
    QAbstractItemModel* m_gridModel = nullptr;
    KullaniciForm* m_kullaniciForm = nullptr;
    QWidget* m_photoColumn = nullptr;
    QList<QWidget*> m_photoPanels;
    MovementMonitor* m_monitor = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    QList<QToolButton*> m_navButtons;
};

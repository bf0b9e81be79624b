#pragma once

#include "console/access/Login.h"
#include "console/access/Rights.h"
#include "console/devices/DeviceFamily.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Connection;
class Dataset;
class DbError;
class IniFile;
class MovementMonitor;
struct AccessSettings;

// What the start-up uses of the console's data module (TDatalar), bound by the composition root.
struct ShellData {
    Connection* db = nullptr;
    Dataset* harekettable = nullptr;
    Dataset* PersonelTable = nullptr;
    Dataset* GirisCikisTable = nullptr;
    Dataset* usertable = nullptr;
    Dataset* cihaztable = nullptr;
    Dataset* kapigruptable = nullptr;
    Dataset* sirkettable = nullptr;
    Dataset* departmantable = nullptr;
    Dataset* bolumtable = nullptr;
    Dataset* gruptable = nullptr;
    std::function<bool()> baglantikur;
    // Narrows the personnel lists (and what the archive may restore or purge) to the login's filter.
    std::function<void(const QString& filter)> setPersonelScope;
    // Why the change history cannot be kept (empty when it is).
    std::function<QString()> historyProblem;
    std::function<void(int step)> veritabani_update;
    // Frees the data module (closing the connection); the pointers above are then gone.
    std::function<void()> release;
};

// What the start-up asks of the main window: the questions, the messages and the window's own changes.
class StartUi {
public:
    virtual ~StartUi() = default;
    // The login dialog; nothing when the operator cancelled it.
    virtual std::optional<LoginInput> askLogin(const LoginPrefill& prefill) = 0;
    // The first operator's password is the database's: a new one before going on; false when refused.
    virtual bool firstPasswordChange() = 0;
    // Before the data module is freed (a grid showing its rows lets go of them).
    virtual void releasing() = 0;
    // The server could not be reached: the window locks what needs it and says so.
    virtual void connectionFailed() = 0;
    virtual void loginFailed(const QString& text, bool errorBox) = 0;
    virtual void showError(const DbError& e) = 0;
    // The change history cannot be kept; the server's reason for the details.
    virtual void historyUnavailable(const QString& problem) = 0;
    // Logged in and started: the window follows the others' movements (no devices driven here) and shows
    // the photo column or not.
    virtual void started(bool followsMovements, bool showsPhotos) = 0;
    virtual void ended(int code) = 0;
};

// The console's run without widgets: connecting, the login (the first operator choosing a new password),
// driving the devices or following the live list, and the end. The main window holds the widgets and
// answers through StartUi; tests drive this with a scripted one.
class ConsoleStart : public QObject {
    Q_OBJECT
public:
    ConsoleStart(IniFile& accessIni, const AccessSettings& settings, MovementMonitor& monitor, StartUi& ui,
                 QObject* parent = nullptr);
    ~ConsoleStart() override;

    void setData(const ShellData& data) { m_data = data; }
    const ShellData& data() const { return m_data; }
    bool hasData() const { return m_data.db != nullptr; }
    void setDeviceFamily(std::unique_ptr<DeviceFamily> family) { m_family = std::move(family); }
    DeviceFamily* deviceFamily() const { return m_family.get(); }

    const LoginRecord& login() const { return m_login; }
    // The password change updates the record's password.
    LoginRecord& loginRecord() { return m_login; }
    bool firstShown() const { return m_firstShown; }
    bool loggedIn() const { return m_loggedIn; }
    bool isEnding() const { return m_ending; }
    bool hasEnded() const { return m_ended; }
    int exitCode() const { return m_exitCode; }

    // Connects, logs in and starts; runs once.
    void run();
    // The operator confirmed the end: closes the device links and the data module, ends with 0.
    void quit();
    // Frees the data module (idempotent).
    void release();
    // The program ends: the message loop is left with the code.
    void end(int code);

signals:
    // The login succeeded (before the devices start): what depends on the operator follows.
    void operatorLoggedIn(const QString& userName);
    void programEnded(int exitCode);

private:
    bool logIn();
    void afterLogin();

    IniFile& m_ini;
    const AccessSettings& m_settings;
    MovementMonitor& m_monitor;
    StartUi& m_ui;
    ShellData m_data;
    std::unique_ptr<DeviceFamily> m_family;
    LoginRecord m_login;
    bool m_firstShown = false;
    bool m_loggedIn = false;
    bool m_ending = false;
    bool m_ended = false;
    int m_exitCode = 0;
};

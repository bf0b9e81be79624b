#pragma once

#include <QString>
#include <functional>

class QWidget;
class IniFile;
struct AccessSettings;
class DeviceAnswer;
class TDatalar;

// The one device family a console drives, chosen by access.ini [ayarlar] cihazmodel: 0 ZK terminals,
// 1 EGS serial readers, 2 MW serial readers. The main window only talks to this interface; each family
// brings its own settings window and channel.
class DeviceFamily {
public:
    enum Model { Zk = 0, Egs = 1, Mw = 2 };

    virtual ~DeviceFamily() = default;

    virtual int model() const = 0;
    // Name of the family's settings window (TKapiAyarForm, Tegs_kapiayarform, Tmw_kapiayarform).
    virtual QString windowName() const = 0;
    // "Kapı Ayarları": shows the settings window modally.
    virtual void showSettingsWindow() = 0;
    // The login of the device-driving user starts the family's channel (ZK: connect every device; EGS:
    // start the step machine; MW: open the serial port and refresh). A failure is shown by the family
    // itself and never ends the program.
    virtual void startDriving() = 0;
    // The program ends: close the device links (ZK) or the serial port (MW).
    virtual void closeLinks() = 0;
    // What answers decisions taken for this family's devices (cihazagonder); null when none.
    virtual DeviceAnswer* answer() { return nullptr; }
};

// What a family gets when it is created: the main window as parent of its windows and the settings.
struct DeviceFamilyContext {
    QWidget* mainWindow = nullptr;
    AccessSettings* settings = nullptr;
    IniFile* accessIni = nullptr;
    // The console's data module.
    TDatalar* dataModule = nullptr;
    // Ends the program with an exit code (a serial port that cannot be opened ends the EGS console);
    // unset: the application's event loops are left with the code.
    std::function<void(int code)> endProgram;
};

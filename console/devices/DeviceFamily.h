#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>

class QWidget;
class IniFile;
struct AccessSettings;
class DeviceAnswer;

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
    // The console's data module (TDatalar), opaque here so this header needs no data-layer include.
    void* dataModule = nullptr;
    // Ends the program with an exit code (a serial port that cannot be opened ends the EGS console);
    // unset: the application's event loops are left with the code.
    std::function<void(int code)> endProgram;
};

// The door-group window ("Kapı Grupları" of the device windows), registered by the area that builds it;
// without it the command says it is not available.
class DoorGroupWindow {
public:
    using Opener = std::function<void(QWidget* parent)>;
    static void set(Opener opener) { opener_() = std::move(opener); }
    static bool available() { return bool(opener_()); }
    static void open(QWidget* parent) {
        if (opener_()) opener_()(parent);
    }

private:
    static Opener& opener_() {
        static Opener o;
        return o;
    }
};

// Families register a factory under their model number; the console creates the one access.ini names.
class DeviceFamilies {
public:
    using Factory = std::function<std::unique_ptr<DeviceFamily>(const DeviceFamilyContext&)>;

    static void add(int model, Factory factory) { factories()[model] = std::move(factory); }
    static bool has(int model) { return factories().count(model) != 0; }
    // The family for the model; null for a model without a registered family (no device window exists,
    // "Kapı Ayarları" does nothing and no device is served).
    static std::unique_ptr<DeviceFamily> create(int model, const DeviceFamilyContext& context) {
        const auto it = factories().find(model);
        return it == factories().end() ? nullptr : it->second(context);
    }
    static void clear() { factories().clear(); }

private:
    static std::map<int, Factory>& factories() {
        static std::map<int, Factory> map;
        return map;
    }
};

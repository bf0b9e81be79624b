#pragma once

#include "console/devices/DeviceFamily.h"

#include <QLoggingCategory>

// Stands in for a device family whose windows and channel are not built into this console: the commands
// and the login call it like a real family, and it serves no device. It counts the calls for tests.
class PlaceholderFamily : public DeviceFamily {
public:
    explicit PlaceholderFamily(int model) : m_model(model) {}

    int model() const override { return m_model; }
    QString windowName() const override {
        switch (m_model) {
        case Zk:
            return QStringLiteral("TKapiAyarForm");
        case Egs:
            return QStringLiteral("Tegs_kapiayarform");
        case Mw:
            return QStringLiteral("Tmw_kapiayarform");
        default:
            return {};
        }
    }
    void showSettingsWindow() override { ++settingsShown; }
    void startDriving() override { ++started; }
    void closeLinks() override { ++closed; }

    // Registers the placeholder for the three families that have no real one registered.
    static void registerMissing() {
        for (int model : {Zk, Egs, Mw})
            if (!DeviceFamilies::has(model))
                DeviceFamilies::add(model, [model](const DeviceFamilyContext&) {
                    return std::make_unique<PlaceholderFamily>(model);
                });
    }

    int settingsShown = 0;
    int started = 0;
    int closed = 0;

private:
    int m_model;
};

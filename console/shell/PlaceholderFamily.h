#pragma once

#include "console/devices/DeviceFamily.h"

// Stands in for the device family when the console must contact no device (the screenshots, tests): the
// commands and the login call it like a real family, and it serves no device. It counts the calls for tests.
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

    int settingsShown = 0;
    int started = 0;
    int closed = 0;

private:
    int m_model;
};

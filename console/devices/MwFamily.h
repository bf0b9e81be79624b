#pragma once

#include "console/devices/DailyRestart.h"
#include "console/devices/DeviceFamily.h"
#include "console/devices/DeviceWindow.h"
#include "console/devices/MwProtocol.h"
#include "core/decision/DeviceAnswer.h"
#include "platform/serial/SerialLine.h"

#include <QPointer>
#include <QTimer>
#include <functional>

class IniFile;

// Tmw_kapiayarform: the MW bus window (device family 2): the poll table, polling, cards to the engine,
// answers, the daily restart and the device list editing.
class Tmw_kapiayarform : public DeviceWindow, public DeviceAnswer {
    Q_OBJECT
public:
    Tmw_kapiayarform(TDatalar& data, const AccessSettings& settings, const IniFile* accessIni,
                     QWidget* parent = nullptr);
    ~Tmw_kapiayarform() override;

    // The login of the device-driving user: open the port ("Comm Port açılamadı" when it fails), then
    // "Güncelle".
    void startDriving();
    // "Güncelle": rebuilds the poll table and starts polling.
    void guncelbutonClick();
    void cihazagonder(int cihazno, int izin, const QString& kartno, const QString& isim) override;
    void closePort();
    // Navigator Insert: a new device numbered after the highest one.
    void yeniCihaz();

    mw::Poller& poller() { return m_poller; }
    SerialLine& line() { return m_line; }
    QTimer& Timer1() { return m_timer1; }
    QTimer& Timer2() { return m_timer2; }
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    void setDriving(bool on);
    bool driving() const { return m_driving; }
    const mw::Settings& waits() const { return m_waits; }

    void BaglantiKontrolTimerTimer();
    void ComPortRxChar(const QByteArray& bytes);

protected:
    void showEvent(QShowEvent* event) override;

private:
    mw::PollerHooks hooks();

    QPointer<TDatalar> m_dataGuard;
    mw::Settings m_waits;
    SerialLine m_line;
    QTimer m_timer1;
    QTimer m_timer2;
    QTimer m_kontrol;
    mw::Poller m_poller;
    DailyRestart m_restart;
    std::function<QDateTime()> m_clock;
    bool m_driving = false;
};

class MwFamily : public DeviceFamily {
public:
    explicit MwFamily(const DeviceFamilyContext& context);
    ~MwFamily() override;

    int model() const override { return Mw; }
    QString windowName() const override { return QStringLiteral("Tmw_kapiayarform"); }
    void showSettingsWindow() override;
    void startDriving() override;
    void closeLinks() override;
    DeviceAnswer* answer() override { return m_form.data(); }
    Tmw_kapiayarform* form() const { return m_form.data(); }

private:
    QPointer<TDatalar> m_data;
    QPointer<Tmw_kapiayarform> m_form;
};

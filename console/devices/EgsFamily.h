#pragma once

#include "console/devices/DailyRestart.h"
#include "console/devices/DeviceFamily.h"
#include "console/devices/DeviceWindow.h"
#include "console/devices/EgsProtocol.h"
#include "core/decision/DeviceAnswer.h"
#include "platform/serial/SerialLine.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;

// THesapForm: the progress window shown while the readers are addressed.
class THesapForm : public QDialog {
    Q_OBJECT
public:
    explicit THesapForm(QWidget* parent = nullptr);
    QProgressBar* ProgressBar1 = nullptr;
};

// Tegs_kapiayarform: the EGS bus window (device family 1): serial line, step machine, addressing, cards
// to the engine, answers, DSR changes and the daily restarts.
class Tegs_kapiayarform : public DeviceWindow, public DeviceAnswer {
    Q_OBJECT
public:
    Tegs_kapiayarform(TDatalar& data, const AccessSettings& settings, QWidget* parent = nullptr);
    ~Tegs_kapiayarform() override;

    // The login of the device-driving user: operation mode and a start sequence.
    void startOperation();
    // "Otomatik Adresle".
    void baglanbutonClick();
    void cihazagonder(int cihazno, int izin, const QString& kartno, const QString& isim) override;
    void closePort();

    egs::Bus& bus() { return m_bus; }
    SerialLine& line() { return m_line; }
    QTimer& Timer1() { return m_timer1; }
    QTimer& BaglantiKontrolTimer() { return m_kontrol; }
    THesapForm* hesapForm() const { return m_hesap; }
    // "Port açılamadı" while the port is lost and being reopened.
    QLabel* portStatus() const { return m_portStatus; }
    DailyRestart& restarts() { return m_restart; }
    // The clock of the daily restarts.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    void setEndProgram(std::function<void(int)> end) { m_end = std::move(end); }
    void setDriving(bool on);

    // One tick of each timer, as the timers run them.
    void Timer1Timer();
    void BaglantiKontrolTimerTimer();
    void ComPortRxChar(const QByteArray& bytes);

    // A lost port is tried again this often.
    static constexpr int PortRetryMs = 5000;

protected:
    void showEvent(QShowEvent* event) override;

private:
    egs::BusHooks hooks();
    bool dbOpen() const;
    QList<egs::BusHooks::Row> rows();

    QPointer<TDatalar> m_dataGuard;
    const AccessSettings& m_settings;
    SerialLine m_line;
    QTimer m_timer1;
    QTimer m_kontrol;
    // Frames are taken once the line has been quiet (egs::FrameReader): this timer wakes the bus then.
    QTimer m_quiet;
    QElapsedTimer m_since;
    egs::Bus m_bus;
    DailyRestart m_restart;
    THesapForm* m_hesap;
    QLabel* m_portStatus;
    std::function<QDateTime()> m_clock;
    std::function<void(int)> m_end;
    std::optional<bool> m_lastDsr;
    bool m_driving = false;
    bool m_ended = false;
};

class EgsFamily : public DeviceFamily {
public:
    explicit EgsFamily(const DeviceFamilyContext& context);
    ~EgsFamily() override;

    int model() const override { return Egs; }
    QString windowName() const override { return QStringLiteral("Tegs_kapiayarform"); }
    void showSettingsWindow() override;
    void startDriving() override;
    void closeLinks() override;
    DeviceAnswer* answer() override { return m_form.data(); }
    Tegs_kapiayarform* form() const { return m_form.data(); }

private:
    QPointer<TDatalar> m_data;
    QPointer<Tegs_kapiayarform> m_form;
};

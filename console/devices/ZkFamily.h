#pragma once

#include "console/devices/DeviceFamily.h"
#include "console/devices/DeviceWindow.h"
#include "core/decision/DeviceAnswer.h"

#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

class DeviceLocks;
class QLabel;
class QSqlRecord;
class ZkDevice;
struct AccessSettings;

// The link supervision's tick arithmetic (Timer1, every second): a check pass runs when the counter
// modulo the period is 1 and the counter is past period + 2, so the first pass comes at 2 * period + 1
// ticks, then every period ticks; a counter above 10000 starts over at 2 * period + 4.
class LinkTicks {
public:
    // A period of 0 or below cannot be used by the rule: the default 60 is used instead.
    explicit LinkTicks(int period);
    // One tick; true when a check pass runs now.
    bool tick();
    int counter() const { return m_counter; }
    int period() const { return m_period; }
    // True during the first pass (the attempt counts are reset then).
    bool firstPass() const { return m_first; }

private:
    int m_counter = 0;
    int m_period;
    bool m_first = false;
};

// TBaglanForm: the wait box of a reconnect.
class TBaglanForm : public QDialog {
    Q_OBJECT
public:
    explicit TBaglanForm(QWidget* parent = nullptr);
    QLabel* Label1 = nullptr;
};

// TKapiAyarForm: the ZK terminal window (device family 0). One binding object per device row named
// "zkem" + cihazno; links opened at start, supervised every beklemesuresi seconds, passages to the
// engine, answers (door, tone, four screen lines) to the terminal.
//
// The binding's calls are bounded but may take a second or more on a dead terminal: the window never
// waits for them with its event loop stopped. Opening, probing and closing run on a worker thread while
// the main thread keeps handling events (the wait box shows a reconnect); answers go to a small pool.
class TKapiAyarForm : public DeviceWindow, public DeviceAnswer {
    Q_OBJECT
public:
    using DeviceFactory = std::function<ZkDevice*()>;

    TKapiAyarForm(TDatalar& data, const AccessSettings& settings, QWidget* parent = nullptr);
    ~TKapiAyarForm() override;

    void cihazlarabaglan();
    void cihazagonder(int cihazno, int izin, const QString& kartno, const QString& isim) override;
    void baglantilarikes();
    // "Bağlan" on the focused row.
    void baglanbutonClick();
    // Navigator Insert / Delete.
    void yeniCihaz();
    void cihazSil();

    ZkDevice* control(int cihazno) const;
    QStringList controlNames() const;
    QTimer& Timer1() { return m_timer1; }
    LinkTicks& ticks() { return m_ticks; }
    // Runs one tick of Timer1 (a check pass when the arithmetic says so).
    void Timer1Timer();
    // The check pass itself.
    void checkPass();
    // Tests replace the binding (a terminal that hangs).
    void setDeviceFactory(DeviceFactory f) { m_factory = std::move(f); }
    // Waits for the answers handed to the pool.
    void waitForAnswers() { m_answers.waitForDone(5000); }
    QString libraryVersion() const { return m_libraryVersion; }
    // The devices' locks once the console drives them (a device is linked only while its lock is held).
    DeviceLocks* deviceLocks() const { return m_locks.get(); }

protected:
    void renamed(int oldNumber, int newNumber) override;

private:
    struct Row {
        int cihazno = 0;
        int baglantitipi = 1;
        QString ipadres;
        int ipport = 4370;
        int portno = 1;
        int baudrate = 1;
        int makineno = 1;
    };
    std::shared_ptr<ZkDevice> createControl(int cihazno, bool attachHandler);
    void attach(ZkDevice* device, int cihazno);
    // Opens a row's link off the main thread (the event loop keeps running); true when it opened.
    bool openLink(const std::shared_ptr<ZkDevice>& device, const Row& row, int mask);
    bool probe(const std::shared_ptr<ZkDevice>& device, const Row& row);
    bool reconnect(const std::shared_ptr<ZkDevice>& device, const Row& row, const QString& name);
    static Row rowFrom(const QSqlRecord& r);
    void passage(int cihazno, const QString& cardText, int verify, int state);
    bool dbOpen() const;
    void writeState(int cihazno, const QVariantMap& values);
    DeviceLocks& locks();
    bool served(int cihazno) const;
    // A lock taken (the device is linked now) or lost (its link is closed).
    void lockChanged(int cihazno);

    QPointer<TDatalar> m_dataGuard;
    const AccessSettings& m_settings;
    QString m_libraryVersion;
    bool m_extended = true;
    std::map<int, std::shared_ptr<ZkDevice>> m_controls;
    QTimer m_timer1;
    LinkTicks m_ticks;
    bool m_passRunning = false;
    bool m_starting = false; // the start-up connect runs
    TBaglanForm* m_baglan;
    QThreadPool m_answers;
    DeviceFactory m_factory;
    bool m_closing = false;
    std::unique_ptr<DeviceLocks> m_locks;
};

class ZkFamily : public DeviceFamily {
public:
    explicit ZkFamily(const DeviceFamilyContext& context);
    ~ZkFamily() override;

    int model() const override { return Zk; }
    QString windowName() const override { return QStringLiteral("TKapiAyarForm"); }
    void showSettingsWindow() override;
    void startDriving() override;
    void closeLinks() override;
    DeviceAnswer* answer() override { return m_form.data(); }
    TKapiAyarForm* form() const { return m_form.data(); }

private:
    QPointer<TDatalar> m_data;
    QPointer<TKapiAyarForm> m_form;
};

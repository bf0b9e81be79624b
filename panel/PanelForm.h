#pragma once

#include "core/decision/DeviceAnswer.h"
#include "panel/BaglantiKanal.h"
#include "panel/LogReader.h"
#include "panel/PanelArgs.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class DbNavigator;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSystemTrayIcon;
class QTableView;
class QTimer;
class QWidget;
class DeviceLocks;
class Tdatalar;
class ZkDevice;

// One started channel in the panel's device list.
struct DeviceEntry {
    int cihazno = 0;
    QString controlName; // "Cihaz" + number
    bool connectedAtCreation = false;
    int baglantitipi = 1;
    QString ipAddress;
    int tcpPort = 0;
    int machineNo = 0;
    int baudCode = 0;
    int portNo = 0;
    std::shared_ptr<ZkDevice> control;
    std::unique_ptr<TBaglantiKanal> channel; // the channel is its own thread
    bool finished = true; // cleared when the shutdown begins, set again when the channel has stopped

    bool hasStopped() const;
};

// The panel's window (`Tpanelform`): the device list, its buttons and tray icon; it owns the device
// controls and channels, receives the passage events, has them decided and hands the answers to answer
// threads.
class Tpanelform : public QWidget, public DeviceAnswer {
    Q_OBJECT

public:
    struct Options {
        PanelArgs args;
        int waitFactor = 10; // channel cycle: 2 x factor - 1 slices of 500 ms
        // Next try of a database that could not be reached at start.
        int databaseRetryMs = 5000;
        // Answer workers started at once, the most that run, and the answers one device may have waiting.
        int answerWorkers = AnswerQueue::DefaultWorkers;
        int answerWorkersMax = AnswerQueue::DefaultMaxWorkers;
        int answerQueuePerDevice = AnswerQueue::DefaultPerDevice;
        // Starts the channel and answer threads; tests replace it to see a process out of threads.
        AnswerQueue::Starter startThread;
        // Whether the desktop has a system tray now; asked again until it has one.
        std::function<bool()> trayAvailable;
        int trayPollMs = 2000;
    };
    Tpanelform(Tdatalar& datalar, const Options& options, QWidget* parent = nullptr);
    ~Tpanelform() override;

    // Set during creation when the terminal library is older than the panel needs: the program ends.
    bool libraryTooOld() const { return m_libraryTooOld; }
    bool connected() const { return m_connected; }
    QString libraryVersion() const { return m_libraryVersion; }

    // Operations of the window.
    void CihazlaraBaglan();
    void CihazlariKapa();
    // Begins the shutdown; with `ask`, only after the operator confirms.
    void programkapa(bool ask = true);
    void GuncelButonClick();
    void KapiAcButonClick();
    void Timer1Timer();
    // Brings the window up (tray "Göster", a second start with the same title).
    void Goster();

    // Passage events of the devices. The device number travels with the channel's control (any number
    // the `cihazno` column holds); `sender` is that control.
    void AttTransactionEx(int cihazno, ZkDevice* sender, const QString& EnrollNumber, int IsInValid,
                          int AttState, int VerifyMethod, int Year, int Month, int Day, int Hour, int Minute,
                          int Second, int WorkCode);
    void AttTransaction(int cihazno, ZkDevice* sender, int EnrollNumber, int IsInValid, int AttState,
                        int VerifyMethod, int Year, int Month, int Day, int Hour, int Minute, int Second);
    void cihazagonder(int cihazno, int izin, const QString& kartno, const QString& isim) override;
    // The engine's answer: a granted one keeps its deadline and rows until its door command goes out.
    void answerDue(int cihazno, int izin, const QString& kartno, const QString& isim,
                   const AnswerDue& due) override;
    // Writes a channel's state; refreshes the list unless an operator is editing it. False when the
    // statement failed.
    bool UpdateState(int cihazno, bool connected);

    // State, for the program and tests.
    const std::vector<std::unique_ptr<DeviceEntry>>& entries() const { return m_entries; }
    std::shared_ptr<ZkDevice> control(int cihazno) const;
    bool isStopping() const { return m_stopping; }
    bool isRenewing() const { return !m_retiring.empty(); }
    int runningAnswers() const;
    AnswerQueue* answers() const { return m_answers.get(); }
    // Device number from a control name "Cihaz" + n; -1 when it has none.
    static int deviceNumberFromName(const QString& name);

signals:
    // Every channel has stopped and everything is discarded: the program may end.
    void shutdownFinished();
    // An answer thread was started (for tests and the log).
    void answerStarted(int cihazno, int izin, const QString& kartno, const QString& isim);
    // A renewal of the connections is complete.
    void renewed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildWindow();
    // Steps of the start that need the database; false when it cannot be reached (tried again later).
    bool connectDatabase();
    void decide(int cihazno, ZkDevice* sender, const QString& kartno, int verifyMethod, int direction);
    void syncGridToTable();
    bool trayAvailable() const;
    void showTrayWhenAvailable();
    void startChannel(int row);
    void finishRenewal();
    void channelStopped(int listIndex);
    void discardEverything();
    // Any thread: a granted passage whose door command did not go out; recorded as refused on this thread.
    void doorNotOpened(int cihazno, const QString& kartno, const QList<GrantedRow>& rows,
                       AnswerQueue::Unsent why);
    // Main thread: turns the reported passages into refused ones (outcome 30).
    void recordUnopened();
    // Asks for the locks of the listed devices (a device is served by one program at a time), resets the
    // state of those served here and logs what is served and what is left to other programs.
    void lockDevices();
    void lockChanged(int cihazno);
    void updateNavigator();
    bool ask(const QString& text);
    void tell(const QString& text);

    Tdatalar& m_datalar;
    Options m_options;
    AnswerSettings m_answerSettings;
    QString m_libraryVersion;
    bool m_extendedEvents = true;
    bool m_libraryTooOld = false;
    bool m_connected = false;
    bool m_shownOnce = false;
    bool m_stopping = false;
    bool m_ended = false;
    QString m_filter;

    std::vector<std::unique_ptr<DeviceEntry>> m_entries;
    std::vector<std::unique_ptr<DeviceEntry>> m_retiring; // channels ending during a renewal
    std::map<int, std::shared_ptr<ZkDevice>> m_controls;
    std::shared_ptr<DeviceLocks> m_locks; // the channels' gates share it; released after them
    std::unique_ptr<AnswerQueue> m_answers;
    struct Unopened {
        int cihazno;
        QString kartno;
        QList<GrantedRow> rows;
        AnswerQueue::Unsent why;
    };
    std::mutex m_unopenedLock;
    std::vector<Unopened> m_unopened; // under m_unopenedLock
    bool m_unopenedPosted = false;    // under m_unopenedLock

    QTableView* m_grid = nullptr;
    DbNavigator* m_navigator = nullptr;
    QPushButton* m_guncelButon = nullptr;
    QPushButton* m_kapiAcButon = nullptr;
    QPushButton* m_cikisButon = nullptr;
    QLabel* m_closingLabel = nullptr;
    QProgressBar* m_progress = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_trayMenu = nullptr;
    QTimer* m_timer1 = nullptr;
    QTimer* m_databaseRetry = nullptr;
    QTimer* m_trayWait = nullptr;
    QLabel* m_databaseLabel = nullptr;
};

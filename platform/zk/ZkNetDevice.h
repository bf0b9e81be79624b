#pragma once

// The binding over TCP: one I/O thread per terminal owns the socket; calls from any thread are
// handed to it one at a time and wait for the answer with a bounded timeout.

#include "platform/zk/ZkCodec.h"
#include "platform/zk/ZkDevice.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcZk)

class ZkLink;
struct ZkCall;

class ZkNetDevice : public ZkDevice {
    Q_OBJECT

public:
    // Time limits (ms). A dead terminal makes a call fail within about these bounds.
    static constexpr int OpenTimeoutMs = 1500;  // TCP connect, CONNECT and AUTH together
    static constexpr int ReplyTimeoutMs = 1000; // one command and its answer
    static constexpr int ExitTimeoutMs = 500;   // courtesy EXIT before closing
    static constexpr int LockWaitMs = 2000;     // waiting for another thread's call on this terminal

    explicit ZkNetDevice(const ZkDeviceOptions& options = {}, QObject* parent = nullptr);
    ~ZkNetDevice() override;

    bool ReadStatusValue(int machineNumber, int item, int& value) override;
    bool ReadLibraryVersion(QString& version) override;
    bool OpenSerialLink(int port, int machineNumber, int baudRate) override;
    bool OpenNetLink(const QString& address, int port) override;
    bool CloseLink() override;
    bool TriggerDoor(int machineNumber, int duration) override;
    bool WriteScreenLine(int row, int column, const QString& text) override;
    bool BlankScreen() override;
    bool PlayTone(int tone) override;
    bool RestoreScreen(int machineNumber) override;
    bool ShutDownDevice(int machineNumber) override;
    bool ListenEvents(int machineNumber, int eventMask) override;
    bool ScreenUnavailable(int machineNumber) override;
    void setCommKey(quint32 key) override { m_commKey = key; }

private:
    // Runs `start` on the I/O thread and waits for it to finish the call. Serialised per device.
    bool run(const char* what, int timeoutMs,
             const std::function<void(ZkLink*, std::shared_ptr<ZkCall>)>& start, zk::Packet* reply = nullptr);
    // Sends one command; true when the terminal answers ACK_OK (or ACK_DATA).
    bool command(const char* what, quint16 code, const QByteArray& data = {}, int timeoutMs = ReplyTimeoutMs,
                 zk::Packet* reply = nullptr);
    void raise(const zk::AttLog& log);
    QString where() const;

    QThread m_thread;
    ZkLink* m_link = nullptr;
    QMutex m_callLock;
    QString m_libraryVersion;
    std::atomic<quint32> m_commKey{0};
    std::atomic<bool> m_screenRefused{false};
    mutable QMutex m_addressLock;
    QString m_address;
};

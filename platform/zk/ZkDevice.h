#pragma once

// One ZK terminal as the programs see it: the operations, property and events of the terminal
// library, under the library's names. Every operation returns true on success.
//
// Thread safety: any thread may call the operations at the same time; the binding serialises
// them. Events are raised on the thread the object lives in (queued from the binding's I/O).

#include <QDeadlineTimer>
#include <QObject>
#include <QString>

class ZkDevice : public QObject {
    Q_OBJECT
    Q_PROPERTY(int MachineNumber READ MachineNumber WRITE setMachineNumber)

public:
    // ReadStatusValue items: state of a network / serial link.
    static constexpr int StatusNetworkLink = 13;
    static constexpr int StatusSerialLink = 14;

    explicit ZkDevice(QObject* parent = nullptr) : QObject(parent) {}

    // Serial speed of a device row's `baudrate` code: 1 -> 9600 ... 5 -> 115200; another code gives 0.
    static constexpr int baudRateOf(int code) {
        constexpr int speeds[] = {9600, 19200, 38400, 57600, 115200};
        return code >= 1 && code <= 5 ? speeds[code - 1] : 0;
    }

    // Link state: value 1 while the terminal answers, 0 when the link is lost (then false).
    virtual bool ReadStatusValue(int machineNumber, int item, int& value) = 0;
    // The binding's own version text, four numbers separated by ".".
    virtual bool ReadLibraryVersion(QString& version) = 0;
    virtual bool OpenSerialLink(int port, int machineNumber, int baudRate) = 0;
    virtual bool OpenNetLink(const QString& address, int port) = 0;
    virtual bool CloseLink() = 0;
    // Opens the door for `duration` (the terminal's units of 100 ms).
    virtual bool TriggerDoor(int machineNumber, int duration) = 0;
    virtual bool WriteScreenLine(int row, int column, const QString& text) = 0;
    // Clears the lines written on the screen.
    virtual bool BlankScreen() = 0;
    virtual bool PlayTone(int tone) = 0;
    // Returns the terminal to its normal screen.
    virtual bool RestoreScreen(int machineNumber) = 0;
    // Powers the terminal off and closes the link.
    virtual bool ShutDownDevice(int machineNumber) = 0;
    // Registers for real-time events (mask of event flags; 0 unregisters).
    virtual bool ListenEvents(int machineNumber, int eventMask) = 0;
    // True once the terminal has refused a screen command on this link: write no text.
    virtual bool ScreenUnavailable(int machineNumber) = 0;

    int MachineNumber() const { return m_machineNumber; }
    void setMachineNumber(int number) { m_machineNumber = number; }

    // Device password (access.ini [ayarlar] ZKCommKey), used by the next OpenNetLink.
    virtual void setCommKey(quint32 key) = 0;

    // When the binding received the passage event being raised (valid inside the event's handlers):
    // the start of the time the answer may take.
    virtual QDeadlineTimer eventArrival() const { return QDeadlineTimer::current(); }
    // Events dropped because the owner did not take them in time (oldest first, per device).
    virtual quint64 droppedEvents() const { return 0; }

signals:
    // A passage for a library older than 6.0.0.0; EnrollNumber is -1 for a non-numeric id.
    void OnAttTransaction(int EnrollNumber, int IsInValid, int AttState, int VerifyMethod, int Year,
                          int Month, int Day, int Hour, int Minute, int Second);
    // A passage for a library of 6.0.0.0 or newer.
    void OnAttTransactionEx(const QString& EnrollNumber, int IsInValid, int AttState, int VerifyMethod,
                            int Year, int Month, int Day, int Hour, int Minute, int Second, int WorkCode);
    // The binding saw an open link go away. Emitted from the binding's own thread: connect directly and
    // only wake the code that reopens the link.
    void linkLost();

private:
    int m_machineNumber = 1;
};

struct ZkDeviceOptions {
    quint32 commKey = 0;
    // Version the binding reports and follows for its events; empty = zk::bindingVersion().
    QString libraryVersion;
    // Passage events waiting for the owner's thread; beyond this the oldest is dropped.
    int eventQueueLimit = 64;
};

// Creates the binding for one terminal (the network implementation: this build has no other).
ZkDevice* createZkDevice(const ZkDeviceOptions& options = {}, QObject* parent = nullptr);

#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

// Line settings of a serial bus.
struct SerialSettings {
    qint32 baudRate = 9600;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
};

// The device path of a port setting (access.ini [ayarlar] comport): a number n means the n-th serial
// port (/dev/ttyS(n-1)); any other text is the path itself (/dev/ttyUSB0, a /dev/serial/by-id link, a
// pseudo-terminal). Empty for an empty setting.
QString serialPortPath(const QString& setting);

// One serial line without flow control. Received bytes arrive as `received` on the owner's thread.
// Every failure leaves an error text naming the path and the system's reason; nothing throws.
// A line with a retry interval is kept: when it fails (the device goes away, a read or write fails, an
// opening fails) it is closed, reported `lost` and opened again at each interval until it is back
// (`restored`); the loss and the return are logged once each, the attempts between them are quiet.
class SerialLine : public QObject {
    Q_OBJECT
public:
    explicit SerialLine(QObject* parent = nullptr);
    ~SerialLine() override;

    void setPort(const QString& setting) { m_setting = setting; }
    QString path() const { return serialPortPath(m_setting); }
    void setSettings(const SerialSettings& settings) { m_settings = settings; }
    // 0 (the default): a failed line stays as it is until its owner opens it again.
    void setRetryInterval(int ms);
    int retryInterval() const { return m_retryMs; }
    // The kept line failed and is not back yet.
    bool isLost() const { return m_lost; }

    bool open();
    // Closes the line; a kept line is no longer reopened.
    void close();
    bool isOpen() const;
    // Close, open, DTR on (DTR off before closing).
    bool reopen();
    // Writes the bytes; false when the port is closed or the write fails.
    bool write(const QByteArray& bytes);
    // Control lines; lines a device cannot drive or read (a pseudo-terminal) are reported as failures.
    bool setDtr(bool on);
    std::optional<bool> dsr();
    QString errorString() const { return m_error; }

signals:
    void received(const QByteArray& bytes);
    void lost(const QString& reason);
    void restored();

private:
    void readAvailable();
    bool setParity();
    void fail(const QString& what);
    void closePort();
    // The open port reported an error (queued: the port may be inside its own call).
    void portFailed(int generation, QSerialPort::SerialPortError error);
    void setLost(const QString& reason);

    // A new port object per opening: one reused after a close keeps settings that a pseudo-terminal
    // then refuses.
    std::unique_ptr<QSerialPort> m_port;
    QString m_setting;
    SerialSettings m_settings;
    QString m_error;
    // Counts openings: an error queued by an earlier port is not the current one's.
    int m_generation = 0;
    int m_retryMs = 0;
    bool m_lost = false;
    // DTR as the owner last set it, set again when a lost line is back.
    bool m_dtr = false;
    QTimer m_retry;
};

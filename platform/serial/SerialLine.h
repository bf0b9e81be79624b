#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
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
class SerialLine : public QObject {
    Q_OBJECT
public:
    explicit SerialLine(QObject* parent = nullptr);
    ~SerialLine() override;

    void setPort(const QString& setting) { m_setting = setting; }
    QString path() const { return serialPortPath(m_setting); }
    void setSettings(const SerialSettings& settings) { m_settings = settings; }

    bool open();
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

private:
    void readAvailable();
    bool setParity();
    void fail(const QString& what);

    // A new port object per opening: one reused after a close keeps settings that a pseudo-terminal
    // then refuses.
    std::unique_ptr<QSerialPort> m_port;
    QString m_setting;
    SerialSettings m_settings;
    QString m_error;
};

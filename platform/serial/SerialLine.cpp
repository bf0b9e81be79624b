#include "platform/serial/SerialLine.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSerial, "veltrana.serial")

QString serialPortPath(const QString& setting) {
    const QString s = setting.trimmed();
    bool isNumber = false;
    const int n = s.toInt(&isNumber);
    if (isNumber && n >= 1) return QStringLiteral("/dev/ttyS%1").arg(n - 1);
    return s;
}

SerialLine::SerialLine(QObject* parent) : QObject(parent) {}

SerialLine::~SerialLine() {
    close();
}

bool SerialLine::open() {
    close();
    m_error.clear();
    const QString p = path();
    if (p.isEmpty()) {
        m_error = QStringLiteral("no serial port is set (access.ini [ayarlar] comport)");
        qCWarning(lcSerial).noquote() << m_error;
        return false;
    }
    m_port = std::make_unique<QSerialPort>();
    connect(m_port.get(), &QSerialPort::readyRead, this, &SerialLine::readAvailable);
    m_port->setPortName(p);
    if (!m_port->open(QIODevice::ReadWrite)) {
        fail(QStringLiteral("cannot open"));
        return false;
    }
    const char* failed = nullptr;
    if (!m_port->setBaudRate(m_settings.baudRate))
        failed = "speed";
    else if (!m_port->setDataBits(m_settings.dataBits))
        failed = "data bits";
    else if (!setParity())
        failed = "parity";
    else if (!m_port->setStopBits(m_settings.stopBits))
        failed = "stop bits";
    else if (!m_port->setFlowControl(QSerialPort::NoFlowControl))
        failed = "flow control";
    if (failed) {
        fail(QStringLiteral("cannot set the %1 of").arg(QLatin1String(failed)));
        m_port->close();
        return false;
    }
    // DTR and RTS start off; a pseudo-terminal has neither, which is no failure of the line.
    if (!m_port->setDataTerminalReady(false) || !m_port->setRequestToSend(false)) m_port->clearError();
    qCInfo(lcSerial).noquote() << "opened" << p;
    return true;
}

bool SerialLine::setParity() {
    return m_port->setParity(m_settings.parity);
}

void SerialLine::close() {
    if (!m_port) return;
    if (m_port->isOpen()) {
        m_port->close();
        qCDebug(lcSerial).noquote() << "closed" << m_port->portName();
    }
    // Closing may happen inside the port's own signal: the object goes once the event loop is back.
    m_port->disconnect(this);
    m_port.release()->deleteLater();
}

bool SerialLine::isOpen() const {
    return m_port && m_port->isOpen();
}

bool SerialLine::reopen() {
    if (isOpen()) setDtr(false);
    if (!open()) return false;
    setDtr(true);
    return true;
}

bool SerialLine::write(const QByteArray& bytes) {
    if (!isOpen()) {
        m_error = QStringLiteral("%1 is not open").arg(path());
        qCDebug(lcSerial).noquote() << "write failed:" << m_error;
        return false;
    }
    if (m_port->write(bytes) != bytes.size()) {
        fail(QStringLiteral("cannot write to"));
        return false;
    }
    // The line is slow; the bytes leave from the event loop, but a short flush starts them now.
    m_port->flush();
    return true;
}

bool SerialLine::setDtr(bool on) {
    if (!isOpen()) return false;
    if (m_port->setDataTerminalReady(on)) return true;
    qCDebug(lcSerial).noquote() << "DTR not set on" << path() << ":" << m_port->errorString();
    m_port->clearError();
    return false;
}

std::optional<bool> SerialLine::dsr() {
    if (!isOpen()) return std::nullopt;
    const QSerialPort::PinoutSignals s = m_port->pinoutSignals();
    if (m_port->error() != QSerialPort::NoError) {
        m_port->clearError();
        return std::nullopt;
    }
    return bool(s & QSerialPort::DataSetReadySignal);
}

void SerialLine::readAvailable() {
    if (!m_port) return;
    const QByteArray bytes = m_port->readAll();
    if (!bytes.isEmpty()) emit received(bytes);
}

void SerialLine::fail(const QString& what) {
    m_error = QStringLiteral("%1 %2: %3").arg(what, path(), m_port ? m_port->errorString() : QString());
    qCWarning(lcSerial).noquote() << m_error;
    if (m_port) m_port->clearError();
}

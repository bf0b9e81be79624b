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

SerialLine::SerialLine(QObject* parent) : QObject(parent) {
    connect(&m_retry, &QTimer::timeout, this, [this] {
        // Back as the owner left it: DTR on if the owner had set it.
        const bool dtr = m_dtr;
        if (open() && dtr) setDtr(true);
    });
}

void SerialLine::setRetryInterval(int ms) {
    m_retryMs = qMax(0, ms);
    if (m_retryMs == 0)
        m_retry.stop();
    else if (m_retry.isActive())
        m_retry.start(m_retryMs);
}

SerialLine::~SerialLine() {
    close();
}

bool SerialLine::open() {
    closePort();
    m_error.clear();
    const QString p = path();
    if (p.isEmpty()) {
        m_error = QStringLiteral("no serial port is set (access.ini [ayarlar] comport)");
        qCWarning(lcSerial).noquote() << m_error;
        return false;
    }
    m_port = std::make_unique<QSerialPort>();
    connect(m_port.get(), &QSerialPort::readyRead, this, &SerialLine::readAvailable);
    const int generation = ++m_generation;
    connect(m_port.get(), &QSerialPort::errorOccurred, this,
            [this, generation](QSerialPort::SerialPortError e) {
                if (m_retryMs == 0 || (e != QSerialPort::ResourceError && e != QSerialPort::ReadError &&
                                       e != QSerialPort::WriteError))
                    return;
                QMetaObject::invokeMethod(
                    this, [this, generation, e] { portFailed(generation, e); }, Qt::QueuedConnection);
            });
    m_port->setPortName(p);
    if (!m_port->open(QIODevice::ReadWrite)) {
        fail(QStringLiteral("cannot open"));
        setLost(m_error);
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
        setLost(m_error);
        return false;
    }
    // DTR and RTS start off; a pseudo-terminal has neither, which is no failure of the line.
    if (!m_port->setDataTerminalReady(false) || !m_port->setRequestToSend(false)) m_port->clearError();
    if (m_lost) {
        m_lost = false;
        m_retry.stop();
        qCInfo(lcSerial).noquote() << p << "is back";
        emit restored();
    } else {
        qCInfo(lcSerial).noquote() << "opened" << p;
    }
    return true;
}

void SerialLine::portFailed(int generation, QSerialPort::SerialPortError error) {
    if (generation != m_generation || !isOpen() || m_retryMs == 0) return;
    // The port's own text would name a stale system error here: say what failed instead.
    const char* what = error == QSerialPort::ResourceError ? "the device is gone"
                       : error == QSerialPort::ReadError   ? "reading failed"
                                                           : "writing failed";
    m_error = QStringLiteral("%1: %2").arg(path(), QLatin1String(what));
    closePort();
    setLost(m_error);
}

void SerialLine::setLost(const QString& reason) {
    if (m_retryMs == 0 || m_lost) return;
    m_lost = true;
    qCWarning(lcSerial).noquote() << "lost the line:" << reason << "- trying again every" << m_retryMs
                                  << "ms";
    m_retry.start(m_retryMs);
    emit lost(reason);
}

bool SerialLine::setParity() {
    return m_port->setParity(m_settings.parity);
}

void SerialLine::close() {
    m_retry.stop();
    m_lost = false;
    closePort();
}

void SerialLine::closePort() {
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
    // DTR is to be on once the line is open: now, or when a kept line is back.
    m_dtr = true;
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
    m_dtr = on;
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
    // While a lost line is tried again its failures are expected: the loss was logged once.
    if (m_lost)
        qCDebug(lcSerial).noquote() << m_error;
    else
        qCWarning(lcSerial).noquote() << m_error;
    if (m_port) m_port->clearError();
}

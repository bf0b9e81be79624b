#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// The far end of a serial line for emulators and tests: a pseudo-terminal whose other end (slavePath) a
// program opens as its serial port. The line is raw (no echo, no line editing). This end keeps the other
// end open as well, so the program may close and reopen its port at will.
class PseudoTerminal : public QObject {
    Q_OBJECT
public:
    explicit PseudoTerminal(QObject* parent = nullptr);
    ~PseudoTerminal() override;

    bool isOpen() const { return m_master >= 0; }
    QString errorString() const { return m_error; }
    // The path a program opens (/dev/pts/N).
    QString slavePath() const { return m_slavePath; }
    // Makes `link` a symbolic link to the slave path (an existing link is replaced; any other file is
    // left alone and reported). The link is removed again on destruction.
    bool makeLink(const QString& link);
    bool write(const QByteArray& bytes);

signals:
    void received(const QByteArray& bytes);

private:
    void readAvailable();

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QString m_link;
    QString m_error;
    QSocketNotifier* m_notifier = nullptr;
};

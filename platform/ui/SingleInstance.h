#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QWidget;

// One running instance per window title. The first process with a title owns a lock file and listens on a
// local socket named from the title; a later start with the same title asks it to come to the front and
// exits. Another title gets another name, so differently named instances run side by side.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(const QString& title, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first with the title (and now listens for later starts).
    bool isPrimary() const { return m_primary; }
    // From a later start: asks the running instance to come to the front. True when it answered.
    bool activatePrimary(int timeoutMs = 3000);

    const QString& title() const { return m_title; }
    // Local socket name for a title: stable, free of path characters, private to the user.
    static QString serverName(const QString& title);

    // Shows, raises and activates a top-level window (what the running instance does on request).
    static void bringToFront(QWidget* window);

signals:
    // A later start with the same title asked this instance to show itself.
    void activationRequested();

private:
    void acceptConnections();

    QString m_title;
    QString m_name;
    bool m_primary = false;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

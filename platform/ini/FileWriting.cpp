/*
 * Saves a file whole or not at all through a uniquely named sibling file that is renamed over the
 * target, and writes text as UTF-8 in pieces of 65536 UTF-16 units or more.
 */
#include "platform/ini/FileWriting.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace FileWriting {

SideFile::SideFile(const QString& path) : m_path(path) {
    // open(2) with 0666 lets the umask decide, as for any saved file (a QTemporaryFile would be 0600).
    const QFileInfo target(path);
    // Only a name clash (EEXIST) is retried, up to 100 random names; any other error stops at
    // once.
    for (int attempt = 0; attempt < 100 && m_temp.isEmpty(); ++attempt) {
        const QString name =
            QStringLiteral("%1/.%2.%3")
                .arg(target.absolutePath(), target.fileName())
                .arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16, QLatin1Char('0'));
        const int fd =
            ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            m_temp = name;
        } else if (errno != EEXIST) {
            m_error = QString::fromLocal8Bit(strerror(errno));
            return;
        }
    }
    if (m_temp.isEmpty() && m_error.isEmpty()) m_error = QString::fromLocal8Bit(strerror(EEXIST));
}

SideFile::~SideFile() {
    if (!m_done && !m_temp.isEmpty()) QFile::remove(m_temp);
}

bool SideFile::commit() {
    if (std::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_path).constData()) != 0) {
        m_error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    m_done = true;
    return true;
}

bool TextSink::flush() {
    if (m_buffer.isEmpty()) return m_ok;
    const QByteArray bytes = m_buffer.toUtf8();
    m_buffer.clear();
    // After one failed write, later pieces are dropped without being written, so the device holds
    // only a leading part of the text, never text with a piece missing.
    if (m_ok && m_device->write(bytes) != bytes.size()) m_ok = false;
    return m_ok;
}

} // namespace FileWriting

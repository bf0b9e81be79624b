#pragma once

#include <QFile>

// Opens a file of the program folder that may hold personal data or statements (Log.ini and its rotated
// copy): created readable and writable by its owner only, whatever the umask, and an existing one that
// others could read (written by an older version) narrowed to that. Reports and exports a user saves are not
// such files: they keep the user's umask.
inline bool openPrivateFile(QFile& file, QIODevice::OpenMode mode) {
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!file.open(mode, ownerOnly)) return false;
    constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (file.permissions() & others) file.setPermissions(ownerOnly);
    return true;
}

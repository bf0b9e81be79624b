/*
 * Builds the four display lines of a card answer, and deletes a terminal binding on the thread
 * that owns it.
 */
#include "platform/zk/ZkAnswer.h"

#include "platform/zk/ZkDevice.h"

#include <QThread>

namespace zk {

QStringList answerLines(int izin, const QString& kartno, const QString& isim) {
    QStringList lines;
    lines << (izin == 1 ? QStringLiteral("  İzin verildi  ") : QStringLiteral(" İzin verilmedi  "));
    lines << QStringLiteral("     ") + kartno;
    // Names under 15 characters are centred: a 10-character name gets (16-10)/2 = 3 leading
    // spaces.
    const int pad = isim.size() < 15 ? int(16 - isim.size()) / 2 : 0;
    lines << QString(pad, QLatin1Char(' ')) + isim;
    lines << QString();
    return lines;
}

void releaseControl(ZkDevice* device) {
    if (!device) return;
    if (QThread::currentThread() == device->thread())
        delete device;
    else
        device->deleteLater();
}

} // namespace zk

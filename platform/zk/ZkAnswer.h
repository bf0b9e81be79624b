#pragma once

// What both programs show on a terminal that answers a card, and how they let go of a terminal's control.
// Each program keeps its own order of door, tone and screen commands.

#include <QStringList>

class ZkDevice;

namespace zk {

// The four screen lines of an answer, for the terminals' 16-character display: the verdict, the card and
// the name centred (15 characters and more stand as they are), then an empty line.
QStringList answerLines(int izin, const QString& kartno, const QString& isim);

// Deleter of a shared control: the binding object is deleted on its own thread, whichever owner (the
// window, an answer worker) lets go of it last.
void releaseControl(ZkDevice* device);

} // namespace zk

#pragma once

#include <QString>

// What every program with windows sets up right after its QApplication: Qt's own texts (file dialogs, the
// calendar, edit-box menus, the print preview) in Turkish, Turkish number and date formats whatever the
// machine's locale, the title a message box or window without a caption of its own shows, and the watcher
// that fits windows to the screen and remembers their arrangement (WindowMemory).
namespace ProgramUi {
// Returns false (and logs where it looked) when Qt's Turkish translations are not installed; the program
// goes on with Qt's English texts.
bool setUp(const QString& title);
// The program's title; empty before setUp.
QString title();
} // namespace ProgramUi

#pragma once

#include <QString>

class QWidget;

// One watcher over every top-level window of a program, installed once right after the QApplication:
// - a window fits the screen's free area when it is shown and whenever it grows, so no button is out of
//   reach at 1280×800;
// - a window with an object name comes back with the size and column widths (of each named grid in it)
//   the operator last left it with, kept per operator and window in the user's settings;
// - a window without a title of its own shows the program's title, never the program's file name.
namespace WindowMemory {
void install();
// The operator whose arrangements are remembered; none while empty (before the login).
void setOperator(const QString& name);
QString operatorName();
// Fits the window inside the free area of its screen (size, then position).
void fitToScreen(QWidget* window);
// Stores the window's size and column widths now (they are also stored whenever it hides).
void store(QWidget* window);
// A grid keeps its column widths (they came from the settings or the operator set them by hand) rather than
// fitting them to what it shows.
bool keepsColumns(const QWidget* grid);
void keepColumns(QWidget* grid);
} // namespace WindowMemory

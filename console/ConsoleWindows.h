#pragma once

// The console's start-up after its main window exists: the data module bound to the main window, every
// console area's windows and commands, and the device family of access.ini. The console program, its
// screenshot program and the start-up benchmark all start the console through it, so they start the same
// console. Kept out of the shell library, which the areas themselves link.

#include <functional>

class AnaForm;
class PersonnelWindows;
class TDatalar;
class VisitorWindows;
struct ShellData;

// What the start-up made; all of it is owned by the main window.
struct ConsoleWindows {
    TDatalar* data = nullptr;
    VisitorWindows* visitors = nullptr;
    PersonnelWindows* personnel = nullptr;
};

struct ConsoleWiring {
    // Sees the data module and its binding before the main window takes them (the benchmark times the
    // connection there).
    std::function<void(TDatalar&, ShellData&)> beforeBind;
    // False: a family that serves no device instead of access.ini's, so no device is contacted.
    bool devices = true;
};

// Throws what the data module or the device family throws while being created; the main window frees the
// data module once it has been bound.
ConsoleWindows wireConsole(AnaForm& ana, const ConsoleWiring& wiring = {});

#pragma once

// Binds the console's data module to the main window. Header-only: included by the console program and
// the tests, which link the data module; the shell library itself does not depend on it.

#include "console/data/Datalar.h"
#include "console/shell/ConsoleStart.h"

// The main window takes the module over: it frees it (through release) when the connection fails, the
// login is refused or the program ends.
inline ShellData bindDatalar(TDatalar* module) {
    TDatalar& d = *module;
    ShellData s;
    s.db = &d.baglanti;
    s.harekettable = &d.harekettable;
    s.PersonelTable = &d.PersonelTable;
    s.GirisCikisTable = &d.GirisCikisTable;
    s.usertable = &d.usertable;
    s.cihaztable = &d.cihaztable;
    s.kapigruptable = &d.kapigruptable;
    s.sirkettable = &d.sirkettable;
    s.departmantable = &d.departmantable;
    s.bolumtable = &d.bolumtable;
    s.gruptable = &d.gruptable;
    s.baglantikur = [&d] { return d.baglantikur(); };
    s.setPersonelScope = [&d](const QString& filter) { d.setPersonelScope(filter); };
    s.historyProblem = [&d] { return d.historyProblem(); };
    s.veritabani_update = [&d](int step) { d.veritabani_update(step); };
    s.release = [module] { delete module; };
    return s;
}

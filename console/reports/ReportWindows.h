#pragma once

class AnaForm;
class TDatalar;

// Creates the report window for the rest of the run and wires the main window's report commands to it:
// each command stores its report number and, with the report right, opens the window for that kind.
void registerReportWindows(AnaForm& ana, TDatalar& data);

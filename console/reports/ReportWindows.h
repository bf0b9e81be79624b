#pragma once

class AnaForm;

// Wires the main window's report commands to the report window: each command stores its report number and,
// with the report right, opens the window for that kind. The window is made at the first opening and reused
// for the rest of the run.
void registerReportWindows(AnaForm& ana);

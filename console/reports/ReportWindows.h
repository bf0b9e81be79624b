#pragma once

class AnaForm;

// Wires the main window's report commands to the report window: each command stores its report number and,
// with the report right, opens the window for that kind. The window is made at the first opening and reused
// for the rest of the run.
void registerReportWindows(AnaForm& ana);

// Wires "Şu An İçeridekiler" (who is inside now, report right) and "İşlem Geçmişi" (the change history,
// full rights) to their windows. Called by registerReportWindows.
void registerSiteReports(AnaForm& ana);

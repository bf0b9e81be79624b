#pragma once

class AnaForm;

// Wires the main window's commands of this area: "Bilgi Transferi" (offline record import), and the
// attendance link's "PDKS Aktarım Ayarları" and "Personel Eşitle". The main window checks the rights first.
void registerPdksCommands(AnaForm& ana);

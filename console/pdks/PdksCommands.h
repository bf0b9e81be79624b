#pragma once

class AnaForm;
class PdksAyarForm;

// Wires the main window's tool commands: "Bilgi Transferi" (offline record import), the attendance link's
// "PDKS Aktarım Ayarları" and "Personel Eşitle", and "SQL İşlemleri". The main window checks the rights
// first. The personnel window's "PDKS Eşitle" triggers the main window's action "personel_esitle", so the
// same right check applies there.
void registerPdksCommands(AnaForm& ana);

// The attendance-link settings window of the run (created on first use).
PdksAyarForm& pdksayarform(AnaForm& ana);

// personelesitle: asks, connects to the attendance database and copies the persons this system does not
// know yet, with a progress window; the messages of every outcome go through the dialogs service.
void personelesitle(AnaForm& ana);

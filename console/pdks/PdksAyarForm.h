#pragma once

#include "console/pdks/PersonelEsitle.h"

#include <QDialog>

class IniFile;
class QComboBox;
class QLineEdit;

// Tpdksayarform ("PDKS Bağlantı Ayarları"): where the attendance database is and which of its fields becomes
// the local card number. Created once at start and reused; owns the second database connection.
class PdksAyarForm : public QDialog {
    Q_OBJECT
public:
    // accessIni is the main window's settings object (written owner-only: it holds passwords).
    explicit PdksAyarForm(IniFile& accessIni, QWidget* parent = nullptr);
    ~PdksAyarForm() override;

    // "Bağlan".
    void BitBtn1Click();
    // "Ayarları Kaydet".
    void BitBtn2Click();
    // The combo's current choice: 0 Kart No, 1 Sicil No, 2 Ünvanı, -1 none. Before the window is first
    // shown it holds the combo's initial "Sicil No".
    int kaynak() const;

    Connection& pdks() { return m_pdks; }
    QComboBox* kartnoCombo() const { return m_combo; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void writeSettings();

    IniFile& m_ini;
    Connection m_pdks;
    QLineEdit* m_sunucu = nullptr;
    QLineEdit* m_kullanici = nullptr;
    QLineEdit* m_parola = nullptr;
    QLineEdit* m_veritabani = nullptr;
    QComboBox* m_combo = nullptr;
};

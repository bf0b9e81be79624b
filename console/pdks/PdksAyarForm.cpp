/*
 * Builds and runs the settings dialog for the attendance database: four fields, a disabled choice
 * of the source field, and buttons to connect, save or close. Opening the dialog loads the stored
 * values from access.ini. "Bağlan" opens the dialog's own connection from the fields, and only a
 * successful connect enables the field choice. Closing the dialog by any route saves the fields if
 * that connect succeeded, then closes the connection.
 */
#include "console/pdks/PdksAyarForm.h"

#include "platform/ini/IniFile.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcPdks, "veltrana.pdks")

namespace {
// The access.ini section that holds every key this dialog reads and writes.
const QString Section = QStringLiteral("personelesitle");
}

PdksAyarForm::PdksAyarForm(IniFile& accessIni, QWidget* parent)
    : QDialog(parent), m_ini(accessIni), m_pdks(QStringLiteral("pdks")) {
    setObjectName(QStringLiteral("pdksayarform"));
    setWindowTitle(QStringLiteral("PDKS Bağlantı Ayarları"));

    auto* layout = new QVBoxLayout(this);
    auto* dbGroup = new QGroupBox(QStringLiteral("PDKS veritabanı ayarları"), this);
    dbGroup->setObjectName(QStringLiteral("veritabanigrup"));
    auto* form = new QFormLayout(dbGroup);
    // Captions carry leading spaces for indentation, so the accessible name is trimmed.
    auto edit = [&](const char* name, const QString& caption) {
        auto* e = new QLineEdit(dbGroup);
        e->setObjectName(QString::fromLatin1(name));
        e->setAccessibleName(caption.trimmed());
        form->addRow(caption, e);
        return e;
    };
    m_sunucu = edit("sunucuedit", QStringLiteral("    Sunucu"));
    m_kullanici = edit("kullaniciedit", QStringLiteral("    Kullanıcı Adı"));
    m_parola = edit("parolaedit", QStringLiteral("    Parola"));
    // A password is not shown on the screen.
    m_parola->setEchoMode(QLineEdit::Password);
    m_veritabani = edit("veritabaniedit", QStringLiteral("    Veritbanı"));
    layout->addWidget(dbGroup);

    auto* fieldGroup = new QGroupBox(QStringLiteral("PDKS'den Aktarılacak Alanlar"), this);
    fieldGroup->setObjectName(QStringLiteral("alangrup"));
    auto* fl = new QFormLayout(fieldGroup);
    m_combo = new QComboBox(fieldGroup);
    m_combo->setObjectName(QStringLiteral("kartno_combo"));
    m_combo->setAccessibleName(QStringLiteral("Kart No"));
    m_combo->addItems({QStringLiteral("Kart No"), QStringLiteral("Sicil No"), QStringLiteral("Ünvanı")});
    m_combo->setCurrentIndex(1);
    // The choice stays disabled until a connect succeeds; a fresh showing disables it again.
    m_combo->setEnabled(false);
    fl->addRow(QStringLiteral("   Kart No "), m_combo);
    layout->addWidget(fieldGroup);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // None of the buttons becomes the dialog's default, so Enter in a field presses none of
        // them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    connect(button("BitBtn1", QStringLiteral("Bağlan")), &QPushButton::clicked, this,
            &PdksAyarForm::BitBtn1Click);
    connect(button("BitBtn2", QStringLiteral("Ayarları Kaydet")), &QPushButton::clicked, this,
            &PdksAyarForm::BitBtn2Click);
    connect(button("kapatbuton", QStringLiteral("Kapat")), &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(buttons);
}

PdksAyarForm::~PdksAyarForm() = default;

int PdksAyarForm::kaynak() const {
    return m_combo->currentIndex();
}

void PdksAyarForm::showEvent(QShowEvent* event) {
    // Disabled on each showing, so a connect from an earlier showing does not count as reaching
    // the database.
    m_combo->setEnabled(false);
    const PdksAyarlari a = PdksAyarlari::load(m_ini);
    m_sunucu->setText(a.server);
    m_kullanici->setText(a.user);
    m_parola->setText(a.password);
    m_veritabani->setText(a.database);
    // A stored value outside 0..2 leaves the combo with no selection, so kaynak() returns -1.
    m_combo->setCurrentIndex(a.kartno >= 0 && a.kartno <= 2 ? a.kartno : -1);
    QDialog::showEvent(event);
}

void PdksAyarForm::BitBtn1Click() {
    m_combo->setEnabled(false);
    // Closed first, so a failed attempt does not leave an earlier connection open and the choice
    // disabled.
    m_pdks.close();
    // Loaded from the ini first, so settings the form does not edit keep their stored values; only
    // the four fields are replaced before params() is built.
    PdksAyarlari a = PdksAyarlari::load(m_ini);
    a.server = m_sunucu->text();
    a.user = m_kullanici->text();
    a.password = m_parola->text();
    a.database = m_veritabani->text();
    if (m_pdks.open(a.params()))
        m_combo->setEnabled(true);
    else
        qCInfo(lcPdks).noquote() << m_pdks.lastError();
}

void PdksAyarForm::writeSettings() {
    m_ini.writeString(Section, QStringLiteral("server"), m_sunucu->text());
    m_ini.writeString(Section, QStringLiteral("user"), m_kullanici->text());
    m_ini.writeString(Section, QStringLiteral("password"), m_parola->text());
    m_ini.writeString(Section, QStringLiteral("database"), m_veritabani->text());
    // The field choice is kept only once the database has been reached.
    if (m_pdks.isOpen()) m_ini.writeInteger(Section, QStringLiteral("kartno"), m_combo->currentIndex());
    // The error string is checked after all writes, so one warning covers every failed key.
    if (!m_ini.errorString().isEmpty())
        qCWarning(lcPdks).noquote() << "cannot write" << m_ini.path() << ":" << m_ini.errorString();
}

void PdksAyarForm::BitBtn2Click() {
    writeSettings();
}

void PdksAyarForm::done(int result) {
    // The combo is enabled only after a successful "Bağlan" in this showing, so closing saves only
    // then; the connection is still open, so kartno is written too.
    if (m_combo->isEnabled()) writeSettings();
    m_pdks.close();
    QDialog::done(result);
}

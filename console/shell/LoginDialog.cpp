/*
 * Two small dialogs. LoginDialog is a frameless, screen-centred login box: the name comes from
 * LoginPrefill, and the password is filled in only when the prefill asks to remember it; input()
 * returns name, password and the remember flag as the dialog shows them. PasswordDialog lays out
 * three masked fields and OK and Cancel buttons. In both, the button box's accepted and rejected
 * signals end the dialog through accept and reject.
 */
#include "console/shell/LoginDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <tuple>

namespace {
// adjustSize first, so rect() has the final size; with no primary screen the widget is not moved.
// E.g. an available area centred at (960,520) and a 400x300 dialog whose rect centre is (199,149)
// give position (761,371).
void centreOnScreen(QWidget* w) {
    w->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        w->move(screen->availableGeometry().center() - w->rect().center());
}
} // namespace

LoginDialog::LoginDialog(const LoginPrefill& prefill, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Kullanıcı Giriş"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QDialog#frmLogin { background: black; border: 1px solid #1f6fb2; }"
                                 "QLabel, QCheckBox { color: white; }"
                                 "QLineEdit { background: #f4f7fb; padding: 3px; }"
                                 "QPushButton { min-width: 80px; padding: 4px 10px; }"));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("LoginResim"));
    picture->setPixmap(QPixmap(QStringLiteral(":/shell/login.png")));
    picture->setAccessibleName(QStringLiteral("Veltrana Access Control"));

    m_user = new QLineEdit(prefill.name, this);
    m_user->setObjectName(QStringLiteral("useredit"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("parolaedit"));
    m_password->setEchoMode(QLineEdit::Password);
    m_remember = new QCheckBox(QStringLiteral("Parolamı Hatırla"), this);
    m_remember->setObjectName(QStringLiteral("parolakontrol"));
    // Screen readers and tests find each control by its name.
    m_user->setAccessibleName(QStringLiteral("Kullanıcı adı"));
    m_password->setAccessibleName(QStringLiteral("Parola"));
    m_remember->setAccessibleName(QStringLiteral("Parolamı Hatırla"));
    // The stored password is shown only when remembering was chosen.
    if (prefill.remember) {
        m_remember->setChecked(true);
        m_password->setText(prefill.password);
    }

    auto* form = new QFormLayout;
    form->setContentsMargins(24, 8, 24, 4);
    form->addRow(new QLabel(QStringLiteral("Kullanıcı adı:"), this), m_user);
    form->addRow(new QLabel(QStringLiteral("Parola:"), this), m_password);
    form->addRow(QString(), m_remember);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* connectButton = buttons->addButton(QStringLiteral("Bağlan"), QDialogButtonBox::AcceptRole);
    connectButton->setObjectName(QStringLiteral("baglanbuton"));
    // Enter in either field presses this button and accepts.
    connectButton->setDefault(true);
    connectButton->setAccessibleName(QStringLiteral("Bağlan"));
    QPushButton* cancelButton = buttons->addButton(QStringLiteral("İptal"), QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(QStringLiteral("iptalbuton"));
    cancelButton->setAccessibleName(QStringLiteral("İptal"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 16);
    layout->addWidget(picture);
    layout->addLayout(form);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(24, 0, 24, 0);
    buttonRow->addWidget(buttons);
    layout->addLayout(buttonRow);

    (m_user->text().isEmpty() ? m_user : m_password)->setFocus();
    // Centred only after the layout is complete, so the size used is the final one.
    centreOnScreen(this);
}

// Read after the dialog closes; it reflects whatever is in the fields at that moment.
LoginInput LoginDialog::input() const {
    return {m_user->text(), m_password->text(), m_remember->isChecked()};
}

PasswordDialog::PasswordDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("parolaform"));
    setWindowTitle(QStringLiteral("Parola Değiştir"));
    // Each field's caption also serves as its accessible name, and the form below uses that name
    // as the row label.
    auto make = [this](const char* name, const QString& caption) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setEchoMode(QLineEdit::Password);
        e->setAccessibleName(caption);
        return e;
    };
    m_old = make("eskiparola", QStringLiteral("Eski Parola"));
    m_new = make("yeniparola", QStringLiteral("Yeni Parola"));
    m_repeat = make("yeniparolatekrar", QStringLiteral("Yeni Parola Tekrar"));
    auto* form = new QFormLayout;
    for (QLineEdit* e : {m_old, m_new, m_repeat})
        form->addRow(e->accessibleName(), e);
    auto* buttons = new QDialogButtonBox(this);
    // Each button gets its caption, object name and role from one tuple; captions are read as
    // UTF-8 because one holds a Turkish letter.
    for (const auto& [name, caption, role] :
         {std::tuple{"tamambuton", "Tamam", QDialogButtonBox::AcceptRole},
          std::tuple{"iptalbuton", "İptal", QDialogButtonBox::RejectRole}}) {
        QPushButton* b = buttons->addButton(QString::fromUtf8(caption), role);
        b->setObjectName(QString::fromLatin1(name));
        b->setAccessibleName(QString::fromUtf8(caption));
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

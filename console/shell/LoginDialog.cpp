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

namespace {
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

    m_user = new QLineEdit(prefill.name, this);
    m_user->setObjectName(QStringLiteral("useredit"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("parolaedit"));
    m_password->setEchoMode(QLineEdit::Password);
    m_remember = new QCheckBox(QStringLiteral("Parolamı Hatırla"), this);
    m_remember->setObjectName(QStringLiteral("parolakontrol"));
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
    connectButton->setDefault(true);
    QPushButton* cancelButton = buttons->addButton(QStringLiteral("İptal"), QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(QStringLiteral("iptalbuton"));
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
    centreOnScreen(this);
}

LoginInput LoginDialog::input() const {
    return {m_user->text(), m_password->text(), m_remember->isChecked()};
}

PasswordDialog::PasswordDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("parolaform"));
    setWindowTitle(QStringLiteral("Parola Değiştir"));
    auto make = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setEchoMode(QLineEdit::Password);
        return e;
    };
    m_old = make("eskiparola");
    m_new = make("yeniparola");
    m_repeat = make("yeniparolatekrar");
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Eski Parola"), m_old);
    form->addRow(QStringLiteral("Yeni Parola"), m_new);
    form->addRow(QStringLiteral("Yeni Parola Tekrar"), m_repeat);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Tamam"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("tamambuton"));
    buttons->addButton(QStringLiteral("İptal"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("iptalbuton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

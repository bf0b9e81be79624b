#pragma once

#include "console/access/Login.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

// TfrmLogin: borderless, centred, black with a picture; name, password (shows no characters), "Parolamı
// Hatırla", "Bağlan" (default) and "İptal".
class LoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit LoginDialog(const LoginPrefill& prefill, QWidget* parent = nullptr);

    LoginInput input() const;
    QLineEdit* userEdit() const { return m_user; }
    QLineEdit* passwordEdit() const { return m_password; }
    QCheckBox* rememberBox() const { return m_remember; }

private:
    QLineEdit* m_user;
    QLineEdit* m_password;
    QCheckBox* m_remember;
};

// Tparolaform: "Parola Değiştir" with the old password, the new one and its repetition.
class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit PasswordDialog(QWidget* parent = nullptr);

    QLineEdit* oldEdit() const { return m_old; }
    QLineEdit* newEdit() const { return m_new; }
    QLineEdit* repeatEdit() const { return m_repeat; }

private:
    QLineEdit* m_old;
    QLineEdit* m_new;
    QLineEdit* m_repeat;
};

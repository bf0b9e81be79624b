#include "console/shell/ConsoleStart.h"

#include "console/shell/MovementMonitor.h"
#include "core/settings/AccessSettings.h"
#include "platform/db/AuditTrail.h"
#include "platform/db/Dataset.h"
#include "platform/db/DbError.h"
#include "platform/ini/IniFile.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcStart, "veltrana.console.start")

ConsoleStart::ConsoleStart(IniFile& accessIni, const AccessSettings& settings, MovementMonitor& monitor,
                           StartUi& ui, QObject* parent)
    : QObject(parent), m_ini(accessIni), m_settings(settings), m_monitor(monitor), m_ui(ui) {}

ConsoleStart::~ConsoleStart() {
    // The window has let go already (it releases before it goes); only the module is left to free.
    if (m_data.release) m_data.release();
}

void ConsoleStart::run() {
    if (m_firstShown || m_ended) return;
    bool connected = false;
    try {
        connected = m_data.baglantikur && m_data.baglantikur();
    } catch (const DbError& e) {
        // A failure after connecting (Update.ini, a standing dataset) ends the start-up with the server's
        // text.
        m_ui.showError(e);
        release();
        end(1);
        return;
    }
    if (!connected) {
        release();
        m_ui.connectionFailed();
        end(1);
        return;
    }
    m_monitor.attach(m_data.db, m_data.harekettable);
    if (!logIn()) return;
    m_firstShown = true;
}

bool ConsoleStart::logIn() {
    const LoginPrefill prefill = LoginPrefill::read(m_ini);
    LoginInput input{prefill.name, prefill.password, prefill.remember};
    if (!prefill.autoLogin) {
        const std::optional<LoginInput> typed = m_ui.askLogin(prefill);
        if (!typed) {
            release();
            end(0);
            return false;
        }
        input = *typed;
        // Written before the check: they stay even when the login then fails.
        Login::writeBeforeCheck(m_ini, input);
    }
    const Login::Result r = Login::check(*m_data.db, input.name, input.password);
    if (r.outcome != Login::Outcome::Ok) {
        m_ui.loginFailed(r.message, r.outcome == Login::Outcome::Failed);
        release();
        end(1);
        return false;
    }
    m_login = r.record;
    // Changes from here on are recorded under this operator's name.
    AuditTrail* trail = AuditTrail::of(*m_data.db);
    if (trail) trail->setOperator(m_login.userName);
    if (Login::mustChangePassword(m_login, m_settings.connection().password) && !m_ui.firstPasswordChange()) {
        // The database's password does not open the console.
        if (trail) trail->setOperator(QString());
        release();
        end(0);
        return false;
    }
    m_loggedIn = true;
    emit operatorLoggedIn(m_login.userName);
    try {
        afterLogin();
    } catch (const DbError& e) {
        m_ui.showError(e);
    }
    return true;
}

void ConsoleStart::afterLogin() {
    // The personnel lists follow the user's scope (all personnel for full rights).
    if (m_data.setPersonelScope) m_data.setPersonelScope(m_login.personelFilter);
    // Changes made without a history must not pass unnoticed.
    if (const QString problem = m_data.historyProblem ? m_data.historyProblem() : QString();
        !problem.isEmpty())
        m_ui.historyUnavailable(problem);
    const bool drives = m_login.drivesDevices;
    if (drives) {
        if (m_data.GirisCikisTable && m_data.GirisCikisTable->isActive()) m_data.GirisCikisTable->last();
        if (m_family) {
            // A device that cannot be reached is the family's to report; it never ends the program.
            try {
                m_family->startDriving();
            } catch (const std::exception& e) {
                qCWarning(lcStart) << "starting the device family failed:" << e.what();
            }
        }
    } else {
        // This console serves no device: it follows the movements others write.
        m_monitor.hareketTimer()->start();
    }
    if (m_settings.ResimGoster) m_monitor.resimTimer()->start();
    m_ui.started(!drives, m_settings.ResimGoster);
    if (m_data.GirisCikisTable && m_data.GirisCikisTable->isActive()) m_data.GirisCikisTable->last();
}

void ConsoleStart::quit() {
    m_ending = true;
    if (m_family) {
        try {
            m_family->closeLinks();
        } catch (const std::exception& e) {
            qCWarning(lcStart) << "closing the device links failed:" << e.what();
        }
    }
    release();
    end(0);
}

void ConsoleStart::release() {
    m_monitor.hareketTimer()->stop();
    m_monitor.resimTimer()->stop();
    m_monitor.attach(nullptr, nullptr);
    if (!m_data.db && !m_data.release) return;
    m_ui.releasing();
    const auto freeModule = m_data.release;
    m_data = ShellData();
    if (freeModule) freeModule();
}

void ConsoleStart::end(int code) {
    m_ending = true;
    m_ended = true;
    m_exitCode = code;
    m_ui.ended(code);
    emit programEnded(code);
    QCoreApplication::exit(code);
}

#pragma once

// A console main window on a fresh test database, with its real data module and a placeholder device
// family, for the shell's window tests.
#include "TestSupport.h"
#include "console/DatalarBinding.h"
#include "console/shell/AnaForm.h"
#include "console/shell/PlaceholderFamily.h"
#include "core/auth/PasswordHash.h"
#include "platform/ui/Dialogs.h"

#include <QTest>
#include <memory>

class ShellFixture {
public:
    explicit ShellFixture(TestDatabase& db) : m_db(db), home(db.params()) {}
    ~ShellFixture() { ana.reset(); }

    TestDatabase& db() { return m_db; }

    // A user with a hashed password and the given columns ("perkart" -> 1 ...).
    int addUser(const QString& name, const QString& password, const QVariantMap& columns = {},
                bool clearText = false) {
        QString cols = QStringLiteral("kullanici, sifre");
        QString marks = QStringLiteral("?, ?");
        QVariantList binds{name, clearText ? password : PasswordHash::hash(password)};
        for (auto it = columns.begin(); it != columns.end(); ++it) {
            cols += QStringLiteral(", `%1`").arg(it.key());
            marks += QStringLiteral(", ?");
            binds << it.value();
        }
        const SqlResult r =
            m_db.admin().exec(QStringLiteral("insert into users (%1) values (%2)").arg(cols, marks), binds);
        if (!r.ok) qWarning().noquote() << "user fixture failed:" << r.error;
        return r.ok ? r.lastInsertId.toInt() : -1;
    }

    // Logs in without the dialog with a remembered password.
    void autoLogin(const QString& name, const QString& password) {
        home.set(QStringLiteral("kullanicilar"), QStringLiteral("kullaniciadi"), name);
        home.set(QStringLiteral("kullanicilar"), QStringLiteral("parolahatirla"), QStringLiteral("1"));
        home.set(QStringLiteral("kullanicilar"), QStringLiteral("parola"), password);
        home.set(QStringLiteral("Kullanicilar"), QStringLiteral("OtoLogin"), QStringLiteral("1"));
    }

    // Main block steps: the window (FormCreate), the data module, the device family.
    AnaForm& create() {
        ana = std::make_unique<AnaForm>();
        ana->setData(bindDatalar(new TDatalar(ana->settings())));
        auto f = std::make_unique<PlaceholderFamily>(ana->deviceModel());
        family = f.get();
        ana->setDeviceFamily(std::move(f));
        // Stand-ins for the windows of other areas; the users window is the shell's own.
        for (const GuardedCommand& c : guardedCommands())
            if (c.name != QLatin1String("kullaniciayarlari"))
                ana->setCommandHandler(c.name, [this, name = c.name] { opened << name; });
        ana->setCommandHandler(QStringLiteral("raporform"),
                               [this] { opened << QStringLiteral("raporform"); });
        return *ana;
    }
    // Creation and the first showing's work (connection and login).
    AnaForm& start() {
        create();
        ana->firstShow();
        return *ana;
    }

    QString ini(const QString& section, const QString& key) {
        return IniFile(home.file(QStringLiteral("access.ini")))
            .readString(section, key, QStringLiteral("<none>"));
    }

    TestDatabase& m_db;
    TestHome home;
    std::unique_ptr<AnaForm> ana;
    PlaceholderFamily* family = nullptr;
    QStringList opened; // command handlers run, in order
};

// console-screens: a picture of every window of the console on the sample site, for docs/screenshots and
// the user guide. It builds the console as its main block does, logs in through the login window and opens
// each window through the main window's commands, filling it the way an operator would; every modal window
// is caught by the dialogs service and grabbed (QWidget::grab), so no window manager is needed.
//
// Run it with VELTRANA_HOME and DEMO_DATE from scripts/demo-env (docs/screenshots/make-screenshots.sh). It
// writes to the sample database: portraits, the sample swipes, a special permission, a leaver moved to the
// archive, a second operator and a new visit.
#include "console/ConsoleWindows.h"
#include "console/data/Datalar.h"
#include "console/devices/DeviceWindow.h"
#include "console/devices/EgsFamily.h"
#include "console/devices/MwFamily.h"
#include "console/personnel/GecisYetkiForm.h"
#include "console/personnel/PersonelForm.h"
#include "console/personnel/SilinenPersonelForm.h"
#include "console/reports/RaporForm.h"
#include "console/shell/AnaForm.h"
#include "console/shell/LoginDialog.h"
#include "console/shell/MovementMonitor.h"
#include "console/shell/SqlForm.h"
#include "console/visitors/KartSecForm.h"
#include "console/visitors/VisitRegistration.h"
#include "console/visitors/VisitorWindows.h"
#include "console/visitors/ZGirisCikisForm.h"
#include "console/visitors/ZiyaretAnaForm.h"
#include "console/visitors/ZiyaretForm.h"
#include "console/visitors/ZiyaretRaporForm.h"
#include "core/CommandLine.h"
#include "core/auth/PasswordHash.h"
#include "core/decision/GecisKontrol.h"
#include "platform/db/Dataset.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/DbNavigator.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ProgramUi.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QToolButton>
#include <QTreeView>
#include <cstdio>
#include <memory>

namespace {

QString g_out;
int g_failures = 0;

void settle() {
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        if (i == 10) QThread::msleep(50);
    }
}

bool saveImage(const QImage& image, const QString& name) {
    const QString path = g_out + QLatin1Char('/') + name;
    const bool ok = !image.isNull() && image.save(path);
    std::fprintf(stdout, "%s %s (%dx%d)\n", ok ? "wrote" : "COULD NOT WRITE", qPrintable(path), image.width(),
                 image.height());
    std::fflush(stdout);
    if (!ok) ++g_failures;
    return ok;
}

// Shows the window at the given size and saves its picture.
bool shoot(QWidget* w, const QString& name, QSize size = {}) {
    if (size.isValid()) w->resize(size);
    w->show();
    settle();
    // No caret or selected text in the picture.
    if (QWidget* f = QApplication::focusWidget(); f && f != w && w->isAncestorOf(f)) f->clearFocus();
    for (QLineEdit* e : w->findChildren<QLineEdit*>())
        if (e->echoMode() == QLineEdit::Normal) e->deselect();
    settle();
    return saveImage(w->grab().toImage(), name);
}

template <typename T> T* child(QObject* parent, const char* name) {
    T* c = parent->findChild<T*>(QLatin1String(name));
    if (!c) {
        std::fprintf(stderr, "no %s in %s\n", name, qPrintable(parent->objectName()));
        ++g_failures;
    }
    return c;
}

// Sets a text as typed (textEdited included), so the window's own handlers run.
void type(QLineEdit* e, const QString& text) {
    if (!e) return;
    e->setText(text);
    emit e->textEdited(text);
}

// The dialogs service of this run: modal windows are handed to the handler registered for their object
// name (each handler once, in order); questions get the queued answer, else their default button.
class ShotDialogs : public Dialogs {
public:
    using Handler = std::function<int(QDialog*)>;
    ShotDialogs() { Dialogs::install(this); }
    ~ShotDialogs() override { Dialogs::install(nullptr); }

    void on(const QString& name, Handler h) { m_handlers[name].append(std::move(h)); }
    void answer(Button b) { m_answers.append(b); }

    Button message(const QString& caption, const QString& text, Icon, Buttons buttons, Button def, QWidget*,
                   const QString&) override {
        Button b = !m_answers.isEmpty() ? m_answers.takeFirst() : def;
        if (b == NoButton) b = buttons.testFlag(Ok) ? Ok : def;
        std::fprintf(stdout, "message \"%s\": %s -> %d\n", qPrintable(caption), qPrintable(text), int(b));
        return b;
    }
    QString openFile(const QString&, const QString&, const QString&, QWidget*) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&, const QString&, QWidget*) override {
        return {};
    }
    int exec(QDialog* dialog) override {
        auto it = m_handlers.find(dialog->objectName());
        if (it == m_handlers.end() || it->isEmpty()) {
            std::fprintf(stdout, "window %s (%s) not wanted: closed\n", qPrintable(dialog->objectName()),
                         qPrintable(dialog->windowTitle()));
            return QDialog::Rejected;
        }
        const Handler h = it->takeFirst();
        const int r = h(dialog);
        dialog->hide();
        return r;
    }

private:
    QHash<QString, QList<Handler>> m_handlers;
    QList<Button> m_answers;
};

QByteArray portrait(const QColor& colour) {
    QImage image(120, 130, QImage::Format_RGB32);
    image.fill(QColor(0xe8, 0xee, 0xf6));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QPoint(60, 48), 26, 28);
    p.drawRoundedRect(QRect(18, 86, 84, 60), 30, 30);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

struct Swipe {
    QString card;
    int device = 0;
    int verify = 0;
    int state = -1;
    QTime time;
};

// scripts/demo-swipes.txt: "CARD DEVICE VERIFY STATE HH:MM:SS | what it shows".
QList<Swipe> readSwipes(const QString& path) {
    QList<Swipe> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return out;
    }
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).section(QLatin1Char('|'), 0, 0).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const QStringList p = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (p.size() < 5) continue;
        out.append({p[0], p[1].toInt(), p[2].toInt(), p[3].toInt(), QTime::fromString(p[4], Qt::ISODate)});
    }
    return out;
}

QDate demoDate() {
    const QDate d = QDate::fromString(qEnvironmentVariable("DEMO_DATE"), Qt::ISODate);
    return d.isValid() ? d : QDate::currentDate();
}

} // namespace

int main(int argc, char** argv) {
    const char* usage =
        "usage: console-screens OUT_DIR SWIPES_FILE\n"
        "  Pictures of every console window on the sample site (scripts/demo-env), for the user "
        "guide.\n";
    // Before the application object: the help needs no display.
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--help") == 0 || qstrcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
    CommandLine::ensureRuntimeDir();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("console"));
    QApplication::setQuitOnLastWindowClosed(false);
    ProgramUi::setUp(QStringLiteral("Veltrana Access Control"));
    const QStringList args = app.arguments().mid(1); // Qt's own options taken out
    for (const QString& a : args)
        if (a.startsWith(QLatin1Char('-')))
            CommandLine::fail(QStringLiteral("console-screens"), QStringLiteral("unknown option %1").arg(a));
    if (args.size() != 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    g_out = args[0];
    const QList<Swipe> swipes = readSwipes(args[1]);
    QDir().mkpath(g_out);
    const QDate day = demoDate();
    const QSize big(1440, 860);
    ShotDialogs shots;

    // The console as its main block starts it.
    auto ana = std::make_unique<AnaForm>();
    const ConsoleWindows windows = wireConsole(*ana);
    TDatalar* data = windows.data;
    VisitorWindows* visitors = windows.visitors;
    ana->setGeometry(0, 0, big.width(), big.height());

    // 1. The login window over the main window; the operator logs in with the site's password.
    shots.on(QStringLiteral("frmLogin"), [&](QDialog* d) {
        auto* login = qobject_cast<LoginDialog*>(d);
        // The portraits, and a reception operator who sees the production department only (the connection is
        // open by now).
        const QColor colours[] = {QColor(0x5c, 0x6b, 0xc0), QColor(0x26, 0xa6, 0x9a),
                                  QColor(0xef, 0x6c, 0x00), QColor(0x8d, 0x6e, 0x63),
                                  QColor(0xab, 0x47, 0xbc)};
        for (int id = 1; id <= 5; ++id)
            data->baglanti.exec(QStringLiteral("update personel_kartlari set personelresmi=? where id=?"),
                                {portrait(colours[id - 1]), id});
        data->baglanti.exec(
            QStringLiteral(
                "insert into users (kullanici, sifre, yetki, perkart, raporlar, ziyaretcitakip, "
                "programyetkisi, tumsirket, tumdepartman, tumbolum, tumgrup, sirketyetki, "
                "departmanyetki, bolumyetki, grupyetki) "
                "values ('resepsiyon', ?, 0, 1, 1, 1, 0, 1, 0, 1, 1, 'Tümü', '\"1\"', 'Tümü', 'Tümü')"),
            {PasswordHash::hash(QStringLiteral("resepsiyon"))});
        data->usertable.refresh();
        data->PersonelTable.refresh();
        login->userEdit()->setText(QStringLiteral("root"));
        login->passwordEdit()->setText(ana->settings().connection().password);
        ana->show();
        d->adjustSize();
        d->show();
        settle();
        QImage image = ana->grab().toImage();
        QPainter p(&image);
        p.fillRect(image.rect(), QColor(0, 0, 0, 60));
        const QImage dialog = d->grab().toImage();
        p.drawImage((image.width() - dialog.width()) / 2, (image.height() - dialog.height()) / 2, dialog);
        p.end();
        saveImage(image, QStringLiteral("login.png"));
        return int(QDialog::Accepted);
    });
    // The first operator still has the database's password: the console asks for a new one.
    shots.on(QStringLiteral("parolaform"), [](QDialog* d) {
        auto* p = qobject_cast<PasswordDialog*>(d);
        p->newEdit()->setText(QStringLiteral("Ornek-Parola-1"));
        p->repeatEdit()->setText(QStringLiteral("Ornek-Parola-1"));
        return int(QDialog::Accepted);
    });
    ana->show();
    settle();
    ana->firstShow();
    if (!ana->loggedIn()) {
        std::fprintf(stderr, "the login failed\n");
        return 1;
    }
    settle();

    // 2. The main window: the sample swipes decided by the engine, the live list and the photo column.
    for (const Swipe& s : swipes) {
        data->gecis().setClock([at = QDateTime(day, s.time)] { return at; });
        try {
            data->gecis().gecis_kontrol(s.card, s.device, s.verify, s.state);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "swipe %s: %s\n", qPrintable(s.card), e.what());
        }
    }
    data->gecis().setClock({});
    ana->monitor()->refreshTick();
    ana->monitor()->photoTick();
    settle();
    shoot(ana.get(), QStringLiteral("main-window.png"));
    // The report pop-up of the toolbar's "Raporlar".
    if (QToolButton* b = child<QToolButton>(ana.get(), "raporlarbuton")) {
        b->click();
        settle();
        QImage image = ana->grab().toImage();
        if (ana->reportMenu()->isVisible()) {
            QPainter p(&image);
            p.drawImage(ana->mapFromGlobal(ana->reportMenu()->pos()), ana->reportMenu()->grab().toImage());
        }
        ana->reportMenu()->hide();
        saveImage(image, QStringLiteral("report-menu.png"));
    }

    // 3. Personnel: the person with a photo, the passages, tonight's special permission, the code windows,
    //    a leaver moved to the archive.
    for (const char* table : {"company-codes.png", "department-codes.png", "section-codes.png"})
        shots.on(QStringLiteral("BolumForm"), [name = QString::fromLatin1(table)](QDialog* d) {
            return shoot(d, name, {520, 360}), 0;
        });
    shots.on(QStringLiteral("SilinenPersonelForm"), [](QDialog* d) {
        return shoot(d, QStringLiteral("deleted-personnel.png"), {1180, 320}), 0;
    });
    shots.on(QStringLiteral("PersonelForm"), [&](QDialog* d) {
        auto* form = qobject_cast<TPersonelForm*>(d);
        const QSize size(1180, 680);
        data->PersonelTable.locate(QStringLiteral("kartno"), QStringLiteral("00105"));
        form->pages()->setCurrentIndex(TPersonelForm::BilgiPage);
        shoot(form, QStringLiteral("personnel.png"), size);
        // A special permission for tonight at the entry turnstile, added on the page as an operator does.
        form->pages()->setCurrentIndex(TPersonelForm::OzelIzinPage);
        settle();
        try {
            Dataset& ozel = data->ozelizintable;
            ozel.append();
            ozel.setValue(QStringLiteral("tarih"), day);
            ozel.setValue(QStringLiteral("basla_saat"), QTime(19, 0));
            ozel.setValue(QStringLiteral("bitis_saat"), QTime(23, 59));
            ozel.setValue(QStringLiteral("cihaz"), 1);
            ozel.setValue(QStringLiteral("kartyetki"), 1);
            ozel.setValue(QStringLiteral("parmakiziyetki"), 0);
            ozel.setValue(QStringLiteral("sifreyetki"), 0);
            ozel.setValue(QStringLiteral("adet"), 1);
            ozel.post();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "special permission: %s\n", e.what());
            ++g_failures;
        }
        form->ozelIzinGrid()->resizeColumnsToContents();
        shoot(form, QStringLiteral("special-permissions.png"), size);
        data->PersonelTable.locate(QStringLiteral("kartno"), QStringLiteral("00102"));
        form->pages()->setCurrentIndex(TPersonelForm::GecisPage);
        settle();
        form->gecisGrid()->resizeColumnsToContents();
        shoot(form, QStringLiteral("personnel-passages.png"), size);
        form->pages()->setCurrentIndex(TPersonelForm::BilgiPage);
        for (const char* command : {"sirkettanim", "departmantanim", "bolumtanim"})
            if (QToolButton* b = form->codeButton(QLatin1String(command))) b->click();
        // MEHMET KAYA left the company: deleted after the question, he is kept in the archive.
        if (data->PersonelTable.locate(QStringLiteral("kartno"), QStringLiteral("00103"))) {
            shots.answer(Dialogs::Yes);
            form->navigator()->press(DbNavigator::Delete);
        }
        form->silinenButton()->click();
        return int(QDialog::Accepted);
    });
    ana->command(QStringLiteral("personel_kartlari"))->trigger();

    // 4. Group permissions: the staff group with its matrix and the working-day plan.
    shots.on(QStringLiteral("GecisYetkiForm"), [&](QDialog* d) {
        auto* form = qobject_cast<TGecisYetkiForm*>(d);
        form->resize(1180, 720);
        form->show();
        settle();
        data->gruptable.locate(QStringLiteral("id"), 2);
        data->guntable.locate(QStringLiteral("id"), 1);
        form->matrixGrid()->setCurrentIndex(form->matrixGrid()->model()->index(0, 0));
        return shoot(form, QStringLiteral("group-permissions.png")), 0;
    });
    ana->command(QStringLiteral("grupgecisayarlari"))->trigger();

    // 5. Devices: the ZK window of this site with its door groups and the edit window, then the two bus
    //    families' windows on the same device list.
    shots.on(QStringLiteral("KapiGrupForm"), [](QDialog* d) {
        return shoot(d, QStringLiteral("door-groups.png"), {560, 340}), 0;
    });
    shots.on(QStringLiteral("yenicihazform"), [](QDialog* d) {
        d->adjustSize();
        return shoot(d, QStringLiteral("device-edit.png")), 0;
    });
    const QSize deviceSize(1100, 420);
    auto deviceShot = [&](QDialog* d, const QString& name) {
        d->resize(deviceSize);
        d->show();
        settle();
        if (auto* grid = d->findChild<QTableView*>(QStringLiteral("cihazgrid")))
            grid->resizeColumnsToContents();
        shoot(d, name);
    };
    shots.on(QStringLiteral("TKapiAyarForm"), [&](QDialog* d) {
        deviceShot(d, QStringLiteral("devices-zk.png"));
        if (QPushButton* b = child<QPushButton>(d, "BitBtn2")) b->click();
        data->cihaztable.first();
        if (auto* w = qobject_cast<DeviceWindow*>(d)) w->cihazduzenle();
        return int(QDialog::Accepted);
    });
    ana->command(QStringLiteral("kapi_ayarlari"))->trigger();
    {
        Tegs_kapiayarform egs(*data, ana->settings(), ana.get());
        egs.setWindowFlag(Qt::Window);
        deviceShot(&egs, QStringLiteral("devices-egs.png"));
        egs.hide();
        Tmw_kapiayarform mw(*data, ana->settings(), &ana->accessIni(), ana.get());
        mw.setWindowFlag(Qt::Window);
        deviceShot(&mw, QStringLiteral("devices-mw.png"));
        mw.hide();
    }

    // 6. Users and rights, with the reception operator focused; the password change of an operator
    //    without the users right.
    shots.on(QStringLiteral("kullaniciform"), [&](QDialog* d) {
        d->resize(1180, 720);
        d->show();
        settle();
        data->usertable.locate(QStringLiteral("kullanici"), QStringLiteral("resepsiyon"));
        return shoot(d, QStringLiteral("users.png")), 0;
    });
    ana->command(QStringLiteral("kullaniciayarlari"))->trigger();
    {
        PasswordDialog password(ana.get());
        password.setWindowFlag(Qt::Window);
        password.adjustSize();
        shoot(&password, QStringLiteral("password-change.png"));
        password.hide();
    }

    // 7. The attendance link: connected to the site's own server as a stand-in attendance database.
    shots.on(QStringLiteral("pdksayarform"), [&](QDialog* d) {
        d->show();
        settle();
        const ConnectionParams c = ana->settings().connection();
        type(child<QLineEdit>(d, "sunucuedit"), c.host);
        type(child<QLineEdit>(d, "kullaniciedit"), c.user);
        type(child<QLineEdit>(d, "parolaedit"), c.password);
        type(child<QLineEdit>(d, "veritabaniedit"), c.database);
        if (QPushButton* b = child<QPushButton>(d, "BitBtn1")) b->click();
        // The attendance system's personnel number becomes the card number.
        if (auto* c = child<QComboBox>(d, "kartno_combo")) c->setCurrentIndex(1);
        d->adjustSize();
        shoot(d, QStringLiteral("pdks-settings.png"));
        return int(QDialog::Rejected);
    });
    ana->accessIni().writeString(QStringLiteral("personelesitle"), QStringLiteral("port"),
                                 QString::number(ana->settings().connection().port));
    ana->command(QStringLiteral("pdksayarlari"))->trigger();

    // 8. The SQL console with a query under typed captions.
    shots.on(QStringLiteral("SQLform"), [&](QDialog* d) {
        auto* form = qobject_cast<SqlForm*>(d);
        form->resize(1100, 640);
        form->show();
        settle();
        form->SQLText()->setPlainText(
            QStringLiteral("select kartno, adi, soyadi, unvani from personel_kartlari order by kartno"));
        form->Alanisimleri()->setPlainText(QStringLiteral("Kart No,Adı,Soyadı,Ünvanı"));
        form->RUN();
        form->SonucGrid()->resizeColumnsToContents();
        return shoot(form, QStringLiteral("sql-console.png")), 0;
    });
    ana->command(QStringLiteral("acSQLIslemleri"))->trigger();

    // 9. The stand-alone terminals' record file: two passages of known cards and one unknown card.
    {
        QFile file(QDir(ana->programFolder()).filePath(QStringLiteral("Kq740.txt")));
        const QString d = day.addDays(-1).toString(QStringLiteral("yyyy/MM/dd"));
        if (file.open(QIODevice::WriteOnly))
            file.write(QStringLiteral("1,00101,1,%1,07:52\n1,00105,1,%1,08:14\n2,00105,0,%1,17:40\n"
                                      "1,55555,1,%1,08:30\n")
                           .arg(d)
                           .toUtf8());
    }
    shots.on(QStringLiteral("BilgileriAlForm"), [&](QDialog* d) {
        d->resize(860, 440);
        d->show();
        settle();
        if (QPushButton* b = child<QPushButton>(d, "Button1")) b->click();
        return shoot(d, QStringLiteral("offline-import.png")), 0;
    });
    ana->command(QStringLiteral("A_BilgiTransferi"))->trigger();

    // 10. Visitors: a new visitor at the desk with a temporary card, the desk, the card pool, the visit's
    //     passages and the visit report.
    shots.on(QStringLiteral("kartsecform"), [&](QDialog* d) {
        auto* picker = qobject_cast<KartSecForm*>(d);
        d->show();
        settle();
        shoot(d, QStringLiteral("card-picker.png"), {420, 360});
        type(picker->aramaEdit(), QStringLiteral("90002"));
        if (QPushButton* b = child<QPushButton>(d, "secbuton")) b->click();
        return d->result();
    });
    shots.on(QStringLiteral("ziyaretcisecform"), [](QDialog* d) {
        d->resize(760, 420);
        d->show();
        settle();
        for (QTableView* grid : d->findChildren<QTableView*>())
            grid->resizeColumnsToContents();
        return shoot(d, QStringLiteral("visitor-picker.png")), int(QDialog::Rejected);
    });
    shots.on(QStringLiteral("ziyaretform"), [&](QDialog* d) {
        auto* form = qobject_cast<ZiyaretForm*>(d);
        form->resize(1000, 720);
        form->show();
        settle();
        // The known visitors' picker ("..."), closed without a choice: this visitor is new.
        if (QToolButton* b = child<QToolButton>(form, "ziyaretcisecbuton")) b->click();
        type(child<QLineEdit>(form, "adisoyadi"), QStringLiteral("KEMAL ÖZTÜRK"));
        type(child<QLineEdit>(form, "kimlikno"), QStringLiteral("23456789012"));
        type(child<QLineEdit>(form, "firma"), QStringLiteral("Delta Servis"));
        if (QPushButton* b = child<QPushButton>(form, "kartsecbuton")) b->click();
        if (auto* c = child<QComboBox>(form, "personeladicombo")) {
            const int i = c->findText(QStringLiteral("AYŞE"), Qt::MatchStartsWith);
            if (i >= 0) {
                c->setCurrentIndex(i);
                emit c->activated(i);
            }
        }
        DoorPermissionModel* m = form->kapiModel();
        for (int r = 0; r < m->rowCount(); ++r)
            if (form->registration().doors.at(r).cihazno <= 2) {
                m->setData(m->index(r, DoorPermissionModel::Izin), Qt::Checked, Qt::CheckStateRole);
                m->setData(m->index(r, DoorPermissionModel::Basla), QTime(9, 0));
                m->setData(m->index(r, DoorPermissionModel::Bitis), QTime(17, 0));
            }
        settle();
        shoot(form, QStringLiteral("visit-window.png"));
        if (QToolButton* b = child<QToolButton>(form, "navPost")) b->click();
        return int(QDialog::Accepted);
    });
    shots.on(QStringLiteral("kartform"), [](QDialog* d) {
        return shoot(d, QStringLiteral("visitor-cards.png"), {620, 380}), 0;
    });
    shots.on(QStringLiteral("z_giriscikisform"), [&](QDialog* d) {
        auto* form = qobject_cast<ZGirisCikisForm*>(d);
        form->resize(1100, 640);
        form->show();
        settle();
        if (form->tumZiyaretlerBox()) form->tumZiyaretlerBox()->setChecked(true);
        settle();
        if (Dataset* visits = form->ziyaretler()) visits->locate(QStringLiteral("id"), 1);
        settle();
        for (QTableView* grid : {form->ziyaretciGrid(), form->ziyaretGrid(), form->hareketGrid()})
            grid->resizeColumnsToContents();
        return shoot(form, QStringLiteral("visitor-movements.png")), 0;
    });
    shots.on(QStringLiteral("ziyaretraporform"), [&](QDialog* d) {
        auto* form = qobject_cast<ZiyaretRaporForm*>(d);
        form->resize(1180, 720);
        form->show();
        settle();
        if (auto* from = form->findChild<DateBox*>(QStringLiteral("tarihinden")))
            from->setDate(day.addDays(-7));
        if (auto* to = form->findChild<DateBox*>(QStringLiteral("tarihine")))
            to->setDate(QDate::currentDate());
        if (auto* all = child<QCheckBox>(form, "tumpersonel")) all->setChecked(true);
        form->raporcikar_butonClick();
        settle();
        if (form->grid()) form->grid()->expandAll();
        return shoot(form, QStringLiteral("visit-report.png")), 0;
    });
    shots.on(QStringLiteral("ziyaretanaform"), [&](QDialog* d) {
        auto* desk = qobject_cast<ZiyaretAnaForm*>(d);
        desk->resize(1180, 560);
        desk->show();
        settle();
        desk->yeniZiyaret();
        desk->setDonem(ZiyaretAnaForm::Son1Hafta);
        settle();
        desk->grid()->resizeColumnsToContents();
        shoot(desk, QStringLiteral("visitor-desk.png"));
        desk->kartTanimlama();
        desk->girisCikislar();
        desk->raporlar();
        return int(QDialog::Accepted);
    });
    // The visitor arrives in the morning of the sample day.
    visitors->registration().setClock([at = QDateTime(day, QTime(9, 12))] { return at; });
    ana->command(QStringLiteral("acZiyaretciTakip"))->trigger();

    // 11. The passage report of the day, grouped by company, the person picker and the print preview.
    shots.on(QStringLiteral("personelsecimform"), [](QDialog* d) {
        d->resize(900, 560);
        return shoot(d, QStringLiteral("person-picker.png")), int(QDialog::Rejected);
    });
    shots.on(QStringLiteral("onizleme"), [](QDialog* d) {
        d->resize(900, 1000);
        d->show();
        QThread::msleep(200);
        return shoot(d, QStringLiteral("print-preview.png")), 0;
    });
    shots.on(QStringLiteral("raporform"), [&](QDialog* d) {
        auto* form = qobject_cast<RaporForm*>(d);
        form->resize(1180, 720);
        form->show();
        settle();
        if (auto* all = child<QCheckBox>(form, "tumpersonel")) all->setChecked(false);
        form->personelsec_butonClick();
        if (auto* all = child<QCheckBox>(form, "tumpersonel")) all->setChecked(true);
        if (auto* from = child<DateBox>(form, "tarihinden")) from->setDate(day.addDays(-1));
        if (auto* to = child<DateBox>(form, "tarihine")) to->setDate(day);
        if (auto* group = child<QRadioButton>(form, "rapor_grup_1")) group->click();
        form->raporcikar_butonClick();
        settle();
        if (form->grid()) form->grid()->expandAll();
        shoot(form, QStringLiteral("report-window.png"), {1240, 780});
        form->onizleme_butonClick();
        return int(QDialog::Accepted);
    });
    ana->command(QStringLiteral("PersonelAyrintiliItem"))->trigger();

    // 12. Who is inside now, and the change history of this session.
    shots.on(QStringLiteral("icerdekilerform"), [](QDialog* d) {
        return shoot(d, QStringLiteral("roll-call.png"), {1100, 600}), 0;
    });
    ana->command(QStringLiteral("SuAnIcerdekiler"))->trigger();
    shots.on(QStringLiteral("islemgecmisiform"), [&](QDialog* d) {
        d->resize(1180, 640);
        d->show();
        settle();
        if (QPushButton* b = child<QPushButton>(d, "listelebuton")) b->click();
        if (auto* grid = d->findChild<QTreeView*>()) {
            grid->expandAll();
            // The changes are long; the SQL console's statement text follows them.
            grid->header()->setSectionResizeMode(6, QHeaderView::Interactive);
            grid->header()->resizeSection(6, 560);
        }
        return shoot(d, QStringLiteral("change-history.png")), 0;
    });
    ana->command(QStringLiteral("islemgecmisi"))->trigger();

    // 13. About.
    // The window blends its picture with the screen behind it, here the main window.
    shots.on(QStringLiteral("frmSplash"),
             [](QDialog* d) { return shoot(d, QStringLiteral("about.png")), 0; });
    ana->command(QStringLiteral("Hakkindabuton"))->trigger();

    ana->hide();
    ana.reset();
    std::fprintf(stdout, "%s\n", g_failures ? "some pictures are missing" : "all pictures written");
    return g_failures ? 1 : 0;
}

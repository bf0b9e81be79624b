/*
 * Main window of the console. It builds the actions, the command table, the menus, the toolbar,
 * the navigation bar, the live movement grid, the photo column and the tray icon. Every action
 * goes through runCommand, which checks the login's right for the command's slot and then calls
 * its run or denied handler. Other modules add handlers with setCommandHandler, but the built-in
 * ones cannot be replaced. Start-up is left to ConsoleStart, which is given this window as its
 * user interface: showEvent queues firstShow, and the start then calls back askLogin,
 * connectionFailed, started and ended. Settings come from access.ini, and the refresh box writes
 * its state back there.
 */
#include "console/shell/AnaForm.h"

#include "console/shell/KullaniciForm.h"
#include "console/shell/LoginDialog.h"
#include "console/shell/MovementGrid.h"
#include "console/shell/MovementMonitor.h"
#include "console/shell/SplashForm.h"
#include "platform/db/AuditTrail.h"
#include "platform/db/Dataset.h"
#include "platform/db/DbError.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WindowMemory.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcShell, "veltrana.console.shell")

namespace {
// The central picture, scaled to fit its panel whole and centred, whatever the window's size.
class ScaledPicture : public QWidget {
public:
    // The Ignored policy and the 1×1 minimum keep the picture from setting the panel's size, so
    // the layout decides the size and paintEvent scales to fit it.
    explicit ScaledPicture(QPixmap pixmap) : m_pixmap(std::move(pixmap)) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        setMinimumSize(1, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_pixmap.isNull()) return;
        // Example: a 400×200 pixmap in a 300×300 widget scales to 300×150 and is centred with 75
        // pixels above and below.
        const QSize size = m_pixmap.size().scaled(this->size(), Qt::KeepAspectRatio);
        QRect target(QPoint(), size);
        target.moveCenter(rect().center());
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(target, m_pixmap);
    }

private:
    QPixmap m_pixmap;
};

const QString BuiltInCaption = QStringLiteral("Veltrana Vodira Derezud Sistemi");
const QString TrayHint = QStringLiteral("Veltrana Vodira Derezud Sistemi");
const QString QuitQuestion = QStringLiteral("Programdan çıkmak istediğinize emin misiniz? ");
const QString NoConnectionText = QStringLiteral("MySql veritabanına bağlantı kurulamadı. Lütfen access.ini "
                                                "dosyasındaki bağlantı ayarlarını kontrol ediniz.");
const QString NoConnectionCaption = QStringLiteral("MySQL Bağlantı Hatası...");

// Report commands in menu order; the index is the report number.
const char* const ReportCommands[13] = {
    "PersonelAyrintiliItem", "PersonelTarihKapiItem", "PersonelTarihItem", "PersonelToplamItem",
    "KapiAyrintiliItem",     "KapiTarihPersonelItem", "KapiPersonelItem",  "KapiToplamItem",
    "TarihAyrintiliItem",    "TarihPersonelKapiItem", "TarihPersonelItem", "TarihToplamItem",
    "PersonelListItem"};

QIcon picture(const char* name) {
    return QIcon(QStringLiteral(":/shell/%1.png").arg(QLatin1String(name)));
}

// Colours of the data module's grid style (Windows TColor values are BGR).
QColor tcolor(quint32 bgr) {
    // The low byte is red and the high byte is blue. Example: 0x0000FF gives QColor(255, 0, 0) and
    // 0xFF0000 gives QColor(0, 0, 255).
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}
} // namespace

// The program folder always ends with '/'. The title with the file version is applied only once
// the first show has run the start (see firstShow).
AnaForm::AnaForm(QWidget* parent)
    : QMainWindow(parent), m_programFolder(QDir(::programFolder()).absolutePath() + QLatin1Char('/')),
      m_titleText(BuiltInCaption + QLatin1Char(' ') + SplashForm::fileVersion()),
      m_ini(programFile(QStringLiteral("access.ini"))) {
    setObjectName(QStringLiteral("AnaForm"));
    setWindowTitle(BuiltInCaption);
    // Fixed border with a minimise button and no full-screen button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setStyleSheet(QStringLiteral("QMainWindow#AnaForm { background: white; }"));
    // The file may hold the remembered password: whatever writes it keeps it private.
    m_ini.setOwnerOnly(true);

    m_monitor = new MovementMonitor(this);
    // The window itself is passed as the start's user interface, so ConsoleStart calls back into
    // the login, failure and start methods below.
    m_start = std::make_unique<ConsoleStart>(m_ini, m_settings, *m_monitor, static_cast<StartUi&>(*this));
    connect(m_start.get(), &ConsoleStart::programEnded, this, &AnaForm::programEnded);
    // Window sizes and column widths are remembered per operator.
    connect(m_start.get(), &ConsoleStart::operatorLoggedIn, this,
            [](const QString& user) { WindowMemory::setOperator(user); });
    // The menus, the toolbar and the centre look actions up by name in m_actions, so buildActions
    // must run before them.
    buildActions();
    buildCommandTable();
    buildMenus();
    buildToolbar();
    buildCentre();
    buildTray();

    resize(897, 635);
    // When a primary screen exists, its available area replaces the size set just above.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());

    // readSettings checks the refresh box, which already starts the movement timer and writes
    // tablotazele. BasliklariAl then overrides captions and fonts from the language files.
    readSettings();
    BasliklariAl();
    // mkpath also succeeds when the folder already exists, so the warning only appears when it
    // cannot be created.
    if (!QDir(m_programFolder).mkpath(QStringLiteral("Documents")))
        qCWarning(lcShell).noquote() << "cannot create the folder Documents in" << m_programFolder;
}

AnaForm::~AnaForm() {
    m_start->release();
}

QString AnaForm::fileVersion() const {
    return SplashForm::fileVersion();
}

// Every action calls runCommand with its own name. The right check and the handler lookup
// therefore happen when it is triggered, and a handler added later takes effect without rewiring
// anything.
QAction* AnaForm::addCommand(const QString& name, const QString& caption, const QString& icon) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    if (!icon.isEmpty()) a->setIcon(picture(icon.toLatin1().constData()));
    m_actions.insert(name, a);
    connect(a, &QAction::triggered, this, [this, name] { runCommand(name); });
    return a;
}

QAction* AnaForm::command(const QString& name) const {
    return m_actions.value(name);
}

// Each guarded command gets an action with its caption. Icons are set afterwards by looking the
// actions up by name.
void AnaForm::buildActions() {
    for (const GuardedCommand& c : guardedCommands())
        addCommand(c.name, c.caption);
    static const std::pair<const char*, const char*> icons[] = {{"personel_kartlari", "personel"},
                                                                {"acZiyaretciTakip", "ziyaretci"},
                                                                {"grupgecisayarlari", "yetki"},
                                                                {"kapi_ayarlari", "kapi"},
                                                                {"pdksayarlari", "pdks"},
                                                                {"acRaporlar", "rapor"},
                                                                {"acCikis", "cikis"},
                                                                {"kullaniciayarlari", "personel"},
                                                                {"personel_esitle", "pdks"},
                                                                {"A_BilgiTransferi", "pdks"}};
    for (const auto& [name, icon] : icons)
        m_actions.value(QString::fromLatin1(name))->setIcon(picture(icon));
    for (const char* r : ReportCommands)
        m_actions.value(QString::fromLatin1(r))->setIcon(picture("rapor"));
    m_actions.value(QStringLiteral("SuAnIcerdekiler"))->setIcon(picture("rapor"));
    // Always disabled.
    addCommand(QStringLiteral("YardimButon"), QStringLiteral("Yardım"))->setEnabled(false);
    addCommand(QStringLiteral("GuncelButon"), QStringLiteral("Güncelleme Modülü"))->setEnabled(false);
    // Live list.
    addCommand(QStringLiteral("deneme11"), QStringLiteral("Tabloyu Temizle"));
}

void AnaForm::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("Main"));
    // Each menu and its menu action get object names, so language captions can find them through
    // findTarget.
    auto menu = [&](const char* name, const QString& title) {
        QMenu* m = bar->addMenu(title);
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Action"));
        return m;
    };
    auto add = [&](QMenu* m, const char* name) { m->addAction(m_actions.value(QString::fromLatin1(name))); };

    QMenu* dosya = menu("AnaMenu_Dosya", QStringLiteral("Dosya"));
    add(dosya, "personel_kartlari");
    dosya->addSeparator();
    add(dosya, "ProgramKapaButon");

    QMenu* ayarlar = menu("AnaMenu_Ayarlar", QStringLiteral("Ayarlar"));
    for (const char* n : {"kapi_ayarlari", "grupgecisayarlari", "pdksayarlari", "kullaniciayarlari",
                          "updatebuton", "acSQLIslemleri", "islemgecmisi"})
        add(ayarlar, n);

    QMenu* pdks = menu("AnaMenu_PDKS", QStringLiteral("PDKS bağlantısı"));
    add(pdks, "personel_esitle");

    QMenu* tanim = menu("AnaMenu_Tanim", QStringLiteral("Tanım İşlemleri"));
    for (const char* n : {"sirkettanim", "departmantanim", "bolumtanim"})
        add(tanim, n);

    QMenu* raporlar = menu("AnaMenu_Raporlar", QStringLiteral("Raporlar"));
    m_reportMenu = new QMenu(this);
    m_reportMenu->setObjectName(QStringLiteral("RaporPopup"));
    // Separators go before the report numbers 4, 8 and 12. The same action objects fill the
    // Raporlar menu and the popup, so a caption or enabled change shows in both.
    for (int i = 0; i < 13; ++i) {
        if (i == 4 || i == 8 || i == 12) raporlar->addSeparator();
        add(raporlar, ReportCommands[i]);
        m_reportMenu->addAction(m_actions.value(QString::fromLatin1(ReportCommands[i])));
    }
    // Who is inside now, for an evacuation.
    raporlar->addSeparator();
    add(raporlar, "SuAnIcerdekiler");
    m_reportMenu->addSeparator();
    m_reportMenu->addAction(m_actions.value(QStringLiteral("SuAnIcerdekiler")));

    QMenu* yardim = menu("AnaMenu_Yardim", QStringLiteral("Yardım"));
    add(yardim, "YardimButon");
    add(yardim, "GuncelButon");
    yardim->addSeparator();
    add(yardim, "Hakkindabuton");
}

void AnaForm::buildToolbar() {
    QToolBar* bar = addToolBar(QStringLiteral("Standart"));
    bar->setObjectName(QStringLiteral("Standart"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(40, 40));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setStyleSheet(
        QStringLiteral("QToolBar#Standart { background: #f3f7fc; border-bottom: 1px solid #c9d8ea; }"
                       "QToolButton { min-width: 84px; padding: 2px 6px; }"));
    // The toolbar holds its own QToolButtons rather than the actions. Their texts come from this
    // table, and language captions reach them by the button's name. A click triggers the action
    // and so passes through runCommand.
    static const std::pair<const char*, std::pair<const char*, const char*>> buttons[] = {
        {"personelbuton", {"Personel", "personel_kartlari"}},
        {"ziyaretcibuton", {"Ziyaretçi Takip", "acZiyaretciTakip"}},
        {"ayarlarbuton", {"Geçiş Yetkileri", "grupgecisayarlari"}},
        {"kapilarbuton", {"Kapı Ayarları", "kapi_ayarlari"}},
        {"araclarbuton", {"PDKS Ayarları", "pdksayarlari"}},
        {"raporlarbuton", {"Raporlar", "acRaporlar"}},
        {"cikisbuton", {"Çıkış", "acCikis"}}};
    bool first = true;
    for (const auto& [name, button] : buttons) {
        // Each button in a group of its own.
        if (!first) bar->addSeparator();
        first = false;
        QAction* target = m_actions.value(QString::fromLatin1(button.second));
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(button.first));
        // The icon is copied once, so a later icon change on the action does not reach the button.
        b->setIcon(target->icon());
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, target, &QAction::trigger);
        bar->addWidget(b);
    }
}

void AnaForm::buildNavigation() {
    m_navBar = new QToolBox;
    m_navBar->setObjectName(QStringLiteral("NavBar"));
    m_navBar->setMinimumWidth(200);
    m_navBar->setStyleSheet(QStringLiteral(
        "QToolBox::tab { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e8f0fa, stop:1 #c9daf0);"
        " border: 1px solid #a9c1e0; border-radius: 3px; font-weight: bold; color: #0b2a55; }"
        "QToolBox QToolButton { text-align: left; border: none; padding: 3px; }"
        "QToolBox QToolButton:hover { background: #e3edf9; }"));
    // Each navigation button takes its action as the default action, so its text, icon and enabled
    // state follow that action. The buttons are also kept in m_navButtons so readSettings can find
    // the transfer button.
    auto group = [&](const char* name, const QString& caption, std::initializer_list<const char*> items) {
        auto* page = new QWidget;
        page->setObjectName(QString::fromLatin1(name));
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(6, 4, 6, 4);
        layout->setSpacing(1);
        for (const char* item : items) {
            auto* b = new QToolButton(page);
            b->setObjectName(QStringLiteral("nav_") + QString::fromLatin1(item));
            b->setDefaultAction(m_actions.value(QString::fromLatin1(item)));
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            b->setIconSize(QSize(20, 20));
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            b->setAutoRaise(true);
            layout->addWidget(b);
            m_navButtons << b;
        }
        layout->addStretch();
        m_navBar->addItem(page, caption);
    };
    group("NavGrupPersonel", QStringLiteral("Personel İşlemleri"), {"personel_kartlari", "A_BilgiTransferi"});
    group("NavGrupAyarlar", QStringLiteral("Ayarlar"),
          {"kapi_ayarlari", "grupgecisayarlari", "kullaniciayarlari"});
    group("NavGrupAraclar", QStringLiteral("Araçlar"), {"pdksayarlari", "personel_esitle"});
    group("NavGrupRaporlar", QStringLiteral("Raporlar"),
          {ReportCommands[0], ReportCommands[1], ReportCommands[2], ReportCommands[3], ReportCommands[4],
           ReportCommands[5], ReportCommands[6], ReportCommands[7], ReportCommands[8], ReportCommands[9],
           ReportCommands[10], ReportCommands[11], ReportCommands[12]});
    m_navBar->setCurrentIndex(0);
}

void AnaForm::buildCentre() {
    buildNavigation();

    m_centrePanel = new QWidget;
    m_centrePanel->setObjectName(QStringLiteral("OrtaPanel"));
    auto* centreSplitter = new QSplitter(Qt::Vertical, m_centrePanel);
    centreSplitter->setObjectName(QStringLiteral("OrtaSplitter"));

    m_picturePanel = new QWidget;
    m_picturePanel->setObjectName(QStringLiteral("ResimPanel"));
    // The picture panel stays 275 pixels high, and the splitter's stretch factor gives all
    // remaining height to the grid.
    m_picturePanel->setFixedHeight(275);
    auto* pictureLayout = new QGridLayout(m_picturePanel);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    auto* pictureLabel = new ScaledPicture(QPixmap(QStringLiteral(":/shell/central.png")));
    pictureLabel->setObjectName(QStringLiteral("OrtaResim"));
    pictureLabel->setAccessibleName(QStringLiteral("Veltrana Access Control"));
    pictureLayout->addWidget(pictureLabel, 0, 0);
    m_tazelebox = new QCheckBox(QStringLiteral("Tabloyu Güncelle"));
    m_tazelebox->setObjectName(QStringLiteral("tazelebox"));
    m_tazelebox->setStyleSheet(
        QStringLiteral("QCheckBox { background: rgba(255,255,255,200); padding: 3px 6px;"
                       " border-radius: 3px; }"));
    // The box shares the picture's grid cell and so lies over its bottom-left corner.
    pictureLayout->addWidget(m_tazelebox, 0, 0, Qt::AlignLeft | Qt::AlignBottom);
    // This replaces the zero margins set above, leaving 6 pixels under the picture and the box.
    pictureLayout->setContentsMargins(0, 0, 0, 6);
    connect(m_tazelebox, &QCheckBox::toggled, this, &AnaForm::tazeleChanged);

    m_grid = new QTableView;
    m_grid->setObjectName(QStringLiteral("hareketgrid"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setAlternatingRowColors(true);
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row height is fixed at the font height plus 8 pixels.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 8);
    m_grid->verticalHeader()->hide();
    // The name and the reason take the room; the short columns keep to their contents.
    m_grid->setTextElideMode(Qt::ElideRight);
    // A right click shows the grid's own actions, which here is only the table-clearing command.
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_grid->addAction(m_actions.value(QStringLiteral("deneme11")));
    QPalette pal = m_grid->palette();
    pal.setColor(QPalette::Base, tcolor(16511978));
    pal.setColor(QPalette::AlternateBase, tcolor(16247513));
    pal.setColor(QPalette::Highlight, tcolor(11004926));
    pal.setColor(QPalette::HighlightedText, Qt::black);
    m_grid->setPalette(pal);
    m_grid->setStyleSheet(QStringLiteral("QHeaderView::section { background: %1; padding: 3px; border: none;"
                                         " border-right: 1px solid white; }")
                              .arg(tcolor(15780784).name()));

    centreSplitter->addWidget(m_picturePanel);
    centreSplitter->addWidget(m_grid);
    centreSplitter->setStretchFactor(1, 1);
    auto* centreLayout = new QVBoxLayout(m_centrePanel);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    centreLayout->addWidget(centreSplitter);

    buildPhotoColumn();

    m_mainSplitter = new QSplitter(Qt::Horizontal);
    m_mainSplitter->setObjectName(QStringLiteral("AnaSplitter"));
    m_mainSplitter->addWidget(m_navBar);
    m_mainSplitter->addWidget(m_centrePanel);
    m_mainSplitter->addWidget(m_photoColumn);
    m_mainSplitter->setStretchFactor(1, 1);
    // These are the starting widths of the navigation bar, the centre and the photo column; only
    // the centre stretches when the window resizes.
    m_mainSplitter->setSizes({249, 463, 185});
    setCentralWidget(m_mainSplitter);

    connect(m_monitor, &MovementMonitor::slotChanged, this, &AnaForm::updatePhotoSlot);
    // After each refresh the first row becomes current when the model has rows.
    connect(m_monitor, &MovementMonitor::refreshed, this, [this] {
        if (m_grid->model() && m_grid->model()->rowCount() > 0)
            m_grid->setCurrentIndex(m_grid->model()->index(0, 0));
    });
}

void AnaForm::buildPhotoColumn() {
    m_photoColumn = new QWidget;
    m_photoColumn->setObjectName(QStringLiteral("SagPanel"));
    m_photoColumn->setMinimumWidth(0);
    m_photoColumn->setStyleSheet(QStringLiteral("QWidget#SagPanel { background: #f3f7fc; }"));
    auto* layout = new QVBoxLayout(m_photoColumn);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    // Slot widgets are numbered from 1 in their object names, and updatePhotoSlot relies on those
    // names.
    for (int n = 1; n <= MovementMonitor::SlotCount; ++n) {
        auto* panel = new QFrame(m_photoColumn);
        panel->setObjectName(QStringLiteral("ResimPanel%1").arg(n));
        panel->setFrameShape(QFrame::StyledPanel);
        // A short column shrinks the slots (clipping the picture) rather than growing the window; a minimum
        // of 0 would mean "none" and let the contents decide.
        panel->setMinimumHeight(1);
        panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
        auto* v = new QVBoxLayout(panel);
        v->setContentsMargins(1, 1, 1, 1);
        v->setSpacing(0);
        auto* image = new QLabel(panel);
        image->setObjectName(QStringLiteral("Image%1").arg(n));
        // The picture is clipped to 181 pixels wide and at most 100 high, since it is drawn at its
        // own size.
        image->setFixedWidth(181);
        image->setMaximumHeight(100);
        image->setMinimumHeight(1);
        image->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        image->setAlignment(Qt::AlignLeft | Qt::AlignTop); // drawn at its own size, not scaled
        v->addWidget(image);
        for (const char* prefix : {"KartnoLabel", "PersonelLabel", "UnvanLabel"}) {
            auto* l = new QLabel(panel);
            l->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(n));
            l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Maximum);
            v->addWidget(l);
        }
        v->addStretch();
        // Equal stretch: each slot gets one fifth of the column's height, whenever the column is laid out.
        layout->addWidget(panel, 1);
        m_photoPanels << panel;
    }
}

void AnaForm::buildTray() {
    // The tray menu can show the window again or quit the program, and quitting still asks for
    // confirmation.
    m_tray = new QSystemTrayIcon(picture("app"), this);
    m_tray->setObjectName(QStringLiteral("TrayIcon"));
    m_tray->setToolTip(TrayHint);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("TrayMenu"));
    QAction* show = menu->addAction(QStringLiteral("Göster"));
    show->setObjectName(QStringLiteral("Goster"));
    connect(show, &QAction::triggered, this, &AnaForm::showFromTray);
    QAction* close = menu->addAction(QStringLiteral("Kapat"));
    close->setObjectName(QStringLiteral("TrayKapat"));
    connect(close, &QAction::triggered, this, &AnaForm::programkapa);
    m_tray->setContextMenu(menu);
    // Both a single click and a double click bring the window back.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::DoubleClick || r == QSystemTrayIcon::Trigger) showFromTray();
    });
    // Active from start-up where the desktop has a notification area.
    if (QSystemTrayIcon::isSystemTrayAvailable()) m_tray->show();
}

void AnaForm::readSettings() {
    // The monitor's delete limits come from the loaded settings.
    m_settings = AccessSettings::load(m_ini);
    m_monitor->setLimits(m_settings.HareketSilLimit, m_settings.HareketSilSayi);
    // The change handler runs from here on, also for this first setting.
    m_tazelebox->setChecked(m_settings.tablotazele);
    QAction* transfer = m_actions.value(QStringLiteral("A_BilgiTransferi"));
    // The transfer command and its navigation button are shown only in OffLine mode.
    transfer->setVisible(m_settings.OffLine);
    for (QToolButton* b : std::as_const(m_navButtons))
        if (b->defaultAction() == transfer) b->setVisible(m_settings.OffLine);
}

// An action wins over any child object of the same name, and null comes back when neither exists.
QObject* AnaForm::findTarget(const QString& name) const {
    if (QAction* a = m_actions.value(name)) return a;
    return findChild<QObject*>(name);
}

void AnaForm::BasliklariAl() {
    BasliklariAl(LanguageTexts::load(LanguageTexts::defaultFolder()));
}

// Stores the texts, then applies the main caption and font when LanguageTexts::applies accepts
// them. It sets the bars' fonts, routes each accepted caption by the type of its target, and
// finally sets the navigation bar's style property and font.
void AnaForm::BasliklariAl(const LanguageTexts& t) {
    m_texts = t;
    if (LanguageTexts::applies(t.mainCaption)) setWindowTitle(t.mainCaption);
    if (LanguageTexts::applies(t.mainFont)) {
        QFont f = font();
        f.setFamily(t.mainFont);
        setFont(f);
    }
    // The bars' font is applied as read; an empty name leaves the platform's font.
    for (QWidget* bar : {static_cast<QWidget*>(menuBar()), findChild<QWidget*>(QStringLiteral("Standart")),
                         static_cast<QWidget*>(m_reportMenu)}) {
        QFont f = bar->font();
        f.setFamily(t.menuFont);
        bar->setFont(f);
    }
    for (const LanguageTexts::Caption& c : t.captions) {
        if (!LanguageTexts::applies(c.value)) continue;
        QObject* target = findTarget(c.target);
        // An action takes the text, a menu its title and a toolbar button its text. A navigation
        // page is renamed through its index in the tool box.
        if (auto* a = qobject_cast<QAction*>(target))
            a->setText(c.value);
        else if (auto* m = qobject_cast<QMenu*>(target))
            m->setTitle(c.value);
        else if (auto* b = qobject_cast<QToolButton*>(target))
            b->setText(c.value);
        else if (auto* w = qobject_cast<QWidget*>(target); w && m_navBar->indexOf(w) >= 0)
            m_navBar->setItemText(m_navBar->indexOf(w), c.value);
        else
            qCWarning(lcShell).noquote()
                << "language key" << c.section + QLatin1Char('/') + c.key << "has no control" << c.target;
    }
    // The navigation bar's drawing style has no Qt counterpart; it is kept for the windows that ask.
    m_navBar->setProperty("navBarStyle", t.navBarStyle);
    QFont nf = m_navBar->font();
    nf.setFamily(t.navBarFont);
    // The point size changes only for a positive value, so 0 keeps the current size.
    if (t.navBarFontSize > 0) nf.setPointSize(t.navBarFontSize);
    m_navBar->setFont(nf);
}

// Passes the data on to the start. With a movement table it puts a new model on the grid and sizes
// the columns. With a user table it rebuilds the users window, deleting any earlier one.
void AnaForm::setData(const ShellData& data) {
    m_start->setData(data);
    if (data.harekettable) {
        auto* model = new MovementGridModel(data.harekettable, data.kapigruptable, data.cihaztable, this);
        m_grid->setModel(model);
        // The source's selection follows the grid's selection model, which exists only once the
        // model is set.
        model->source()->bindSelection(m_grid->selectionModel());
        // The short columns take what their texts need; the name and the reason keep room for a whole name
        // and the longest reason (elided beyond, the whole text in the tooltip), the reason taking any width
        // left over. A narrow window scrolls sideways instead of squeezing names to a few letters.
        QHeaderView* header = m_grid->horizontalHeader();
        for (int c = 0; c < MovementGridModel::ColumnCount; ++c)
            header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
        const QFontMetrics fm = m_grid->fontMetrics();
        header->setSectionResizeMode(MovementGridModel::Isim, QHeaderView::Interactive);
        // The name column starts as wide as eighteen "M" characters in the grid's font.
        header->resizeSection(MovementGridModel::Isim,
                              fm.horizontalAdvance(QStringLiteral("MMMMMMMMMMMMMMMMMM")));
        header->setSectionResizeMode(MovementGridModel::Aciklama, QHeaderView::Interactive);
        header->resizeSection(MovementGridModel::Aciklama, MovementGridModel::reasonWidth(fm));
        header->setStretchLastSection(true);
        // The model is kept so releasing can detach and delete it.
        m_gridModel = model;
    }
    if (data.usertable) {
        delete m_kullaniciForm;
        m_kullaniciForm = new KullaniciForm(
            {data.usertable, data.sirkettable, data.departmantable, data.bolumtable, data.gruptable}, this);
        // The default handler is set only when no handler exists yet, so one registered earlier by
        // another module stays.
        if (!m_commands.value(QStringLiteral("kullaniciayarlari")).run)
            setCommandHandler(QStringLiteral("kullaniciayarlari"),
                              [this] { dialogs().exec(m_kullaniciForm); });
    }
}

// operator[] creates the entry when the name is new. A built-in command keeps its handler, and
// only a debug line records the attempt.
void AnaForm::setCommandHandler(const QString& command, std::function<void()> handler) {
    Command& c = m_commands[command];
    if (c.builtIn)
        qCDebug(lcShell).noquote() << "command" << command << "is the window's own; the handler is ignored";
    else
        c.run = std::move(handler);
}

void AnaForm::yetkisiz() {
    dialogs().message(Rights::noRightsCaption(), Rights::noRightsText(), Dialogs::Icon::Warning, Dialogs::Ok,
                      Dialogs::Ok, this);
}

// Guarded commands bring their right slot. The built-ins set here are marked, so setCommandHandler
// cannot replace them.
void AnaForm::buildCommandTable() {
    for (const GuardedCommand& c : guardedCommands())
        m_commands.insert(c.name, Command{c.slot, {}, {}});
    auto set = [this](const char* name, std::function<void()> run) {
        Command& c = m_commands[QString::fromLatin1(name)];
        c.run = std::move(run);
        c.builtIn = true;
    };
    set("acCikis", [this] { programkapa(); });
    set("ProgramKapaButon", [this] { programkapa(); });
    set("Hakkindabuton", [this] { showAbout(); });
    set("acRaporlar", [this] { showReportPopup(); });
    set("deneme11", [this] { clearMovements(); });
    set("kapi_ayarlari", [this] {
        if (DeviceFamily* f = deviceFamily()) f->showSettingsWindow();
    });
    set("updatebuton", [this] {
        if (data().veritabani_update) data().veritabani_update(1);
    });
    // Without the user-management right the users command changes the operator's own password.
    m_commands[QStringLiteral("kullaniciayarlari")].denied = [this] { passwordChange(); };
    for (int i = 0; i < 13; ++i) {
        Command& c = m_commands[QString::fromLatin1(ReportCommands[i])];
        c.run = [this, i] { openReport(i); };
        c.builtIn = true;
        // The number is kept even when the right is missing.
        c.denied = [this, i] {
            m_raporno = i;
            yetkisiz();
        };
    }
}

// Every action lands here. Without the right, the command's denied handler runs, or the no-rights
// message when it has none. Database and standard exceptions thrown by any handler are shown in a
// dialog instead of leaving the event loop.
void AnaForm::runCommand(const QString& name) {
    try {
        // A copy: a command may set handlers while it runs.
        const Command c = m_commands.value(name);
        if (!login().allows(c.slot)) {
            if (c.denied)
                c.denied();
            else
                yetkisiz();
        } else if (c.run) {
            c.run();
        } else {
            qCInfo(lcShell).noquote() << "command" << name << "has no handler";
        }
    } catch (const DbError& e) {
        dialogs().error(e, this);
    } catch (const std::exception& e) {
        dialogs().error(QString::fromLocal8Bit(e.what()), this);
    }
}

void AnaForm::openReport(int number) {
    m_raporno = number;
    // Nothing opens unless registerReportWindows has set the "raporform" handler, although the
    // number is stored either way.
    if (const auto open = m_commands.value(QStringLiteral("raporform")).run) open();
}

void AnaForm::showReportPopup() {
    QFont f = m_reportMenu->font();
    f.setFamily(m_texts.menuFont);
    m_reportMenu->setFont(f);
    // The menu font is reapplied at each opening. The popup appears at the top-left corner of the
    // centre panel.
    m_reportMenu->popup(m_centrePanel->mapToGlobal(QPoint(0, 0)));
}

void AnaForm::showAbout() {
    SplashForm about(this);
    dialogs().exec(&about);
}

// Returns Failed when there is no connection or the dialog is not accepted. Otherwise
// PasswordChange::apply gets the three texts and the connection's password, and every outcome
// except Changed shows its message.
PasswordChange::Outcome AnaForm::passwordChange(bool firstLogin) {
    if (!data().db) return PasswordChange::Outcome::Failed;
    PasswordDialog dialog(this);
    // At the first login the operator has just typed the old password.
    if (firstLogin) dialog.oldEdit()->setText(login().password);
    if (dialogs().exec(&dialog) != QDialog::Accepted) return PasswordChange::Outcome::Failed;
    const PasswordChange::Result r = PasswordChange::apply(
        *data().db, m_ini, m_start->loginRecord(), dialog.oldEdit()->text(), dialog.newEdit()->text(),
        dialog.repeatEdit()->text(), m_settings.connection().password);
    switch (r.outcome) {
    case PasswordChange::Outcome::Changed:
        break;
    case PasswordChange::Outcome::WrongOldPassword:
    case PasswordChange::Outcome::Mismatch:
    case PasswordChange::Outcome::SameAsDatabase:
        dialogs().warning(PasswordChange::caption(), r.message, this);
        break;
    case PasswordChange::Outcome::Failed:
        dialogs().error(r.message, this);
        break;
    }
    return r.outcome;
}

// The dialog repeats after a wrong old password or a mismatch, and the loop ends only when the
// password changes or the change fails.
bool AnaForm::firstPasswordChange() {
    dialogs().warning(PasswordChange::caption(), Login::firstLoginText(), this);
    for (;;) {
        switch (passwordChange(true)) {
        case PasswordChange::Outcome::Changed:
            return true;
        case PasswordChange::Outcome::Failed: // cancelled, or the server refused
            return false;
        default:
            break; // told why: the dialog again
        }
    }
}

void AnaForm::programkapa() {
    // No is the default button, so Enter does not quit the program.
    if (dialogs().message(QString(), QuitQuestion, Dialogs::Icon::Warning,
                          Dialogs::Buttons(Dialogs::Yes) | Dialogs::No, Dialogs::No, this) != Dialogs::Yes)
        return;
    m_start->quit();
}

void AnaForm::showFromTray() {
    // The minimised flag is cleared and the window is made active before it is raised.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void AnaForm::releasing() {
    // The view is detached before the model is deleted, so it holds no pointer to a deleted model.
    if (m_grid) m_grid->setModel(nullptr);
    delete m_gridModel;
    m_gridModel = nullptr;
}

void AnaForm::ended(int) {
    hide();
    // The tray icon is hidden as well, so nothing of the program stays on the desktop.
    m_tray->hide();
}

void AnaForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    layoutPhotoSlots();
    // m_firstShowQueued stops several show events from queuing firstShow more than once before it
    // runs.
    if (!firstShown() && !m_firstShowQueued) {
        // After the window is on screen, inside the message loop, so that ending the program works.
        m_firstShowQueued = true;
        QMetaObject::invokeMethod(this, &AnaForm::firstShow, Qt::QueuedConnection);
    }
}

void AnaForm::layoutPhotoSlots() {
    // Fixed heights would pin the column (and the window) to its first size: the equal stretch of the
    // slots does the division; showing only makes sure the layout is current.
    if (QLayout* l = m_photoColumn->layout()) l->activate();
}

void AnaForm::closeEvent(QCloseEvent* event) {
    // While the program is ending, the close goes through.
    if (m_start->isEnding()) {
        event->accept();
        return;
    }
    // The close box hides the window to the tray; the program keeps serving devices and the live list.
    // Without a notification area a hidden window could not be reached again: minimise it instead.
    event->ignore();
    if (m_tray && m_tray->isVisible())
        hide();
    else
        showMinimized();
}

void AnaForm::firstShow() {
    // Returns early when the start already ran or the program has ended. The versioned title is
    // set only when the run reached the first-shown state.
    if (firstShown() || hasEnded()) return;
    QApplication::setWindowIcon(picture("app"));
    m_start->run();
    if (firstShown()) setWindowTitle(m_titleText);
}

// Hides the navigation bar and disables five toolbar buttons, which leaves visitors and exit
// usable. It also disables four menus and the personnel action, which covers its Dosya entry and
// its navigation button, then says the connection failed.
void AnaForm::connectionFailed() {
    m_navBar->hide();
    for (const char* name :
         {"personelbuton", "ayarlarbuton", "kapilarbuton", "araclarbuton", "raporlarbuton"})
        if (auto* b = findChild<QToolButton*>(QString::fromLatin1(name))) b->setEnabled(false);
    for (const char* name : {"AnaMenu_Ayarlar", "AnaMenu_PDKS", "AnaMenu_Tanim", "AnaMenu_Yardim"})
        if (auto* m = findChild<QMenu*>(QString::fromLatin1(name))) m->menuAction()->setEnabled(false);
    m_actions.value(QStringLiteral("personel_kartlari"))->setEnabled(false);
    dialogs().message(NoConnectionCaption, NoConnectionText, Dialogs::Icon::Warning, Dialogs::Ok, Dialogs::Ok,
                      this);
}

std::optional<LoginInput> AnaForm::askLogin(const LoginPrefill& prefill) {
    LoginDialog dialog(prefill, this);
    // nullopt means the operator cancelled the login.
    if (dialogs().exec(&dialog) != QDialog::Accepted) return std::nullopt;
    return dialog.input();
}

void AnaForm::loginFailed(const QString& text, bool errorBox) {
    // errorBox picks an error dialog over a plain warning.
    if (errorBox)
        dialogs().error(text, this);
    else
        dialogs().message(QString(), text, Dialogs::Icon::Warning, Dialogs::Ok, Dialogs::Ok, this);
}

void AnaForm::showError(const DbError& e) {
    dialogs().error(e, this);
}

void AnaForm::historyUnavailable(const QString& problem) {
    dialogs().message(QStringLiteral("UYARI"),
                      QStringLiteral("İşlem geçmişi tutulamıyor: bu konsolda yapılan değişiklikler İşlem "
                                     "Geçmişi'ne yazılmayacak. Veritabanı yöneticisine bildirin (konsolun "
                                     "veritabanı kullanıcısına TRIGGER yetkisi gerekir; docs/INSTALL.md)."),
                      Dialogs::Icon::Warning, Dialogs::Ok, Dialogs::Ok, this, problem);
}

// When the start follows movements, the refresh box is checked, which starts the timer and writes
// the setting. Without photos, the column's width goes to the centre; for example 249, 463, 185
// becomes 249, 648, 0. Its splitter handle is disabled and the column is hidden.
void AnaForm::started(bool followsMovements, bool showsPhotos) {
    if (followsMovements) m_tazelebox->setChecked(true);
    if (!showsPhotos) {
        m_mainSplitter->setSizes({m_mainSplitter->sizes().value(0),
                                  m_mainSplitter->sizes().value(1) + m_mainSplitter->sizes().value(2), 0});
        m_mainSplitter->handle(2)->setEnabled(false);
        m_photoColumn->hide();
    }
}

// Starts or stops the movement timer and saves the choice as tablotazele, so readSettings restores
// it at the next start. A failed write is only logged.
void AnaForm::tazeleChanged(bool checked) {
    if (checked)
        m_monitor->hareketTimer()->start();
    else
        m_monitor->hareketTimer()->stop();
    if (!m_ini.writeString(QStringLiteral("ayarlar"), QStringLiteral("tablotazele"),
                           checked ? QStringLiteral("1") : QStringLiteral("0")))
        qCWarning(lcShell).noquote() << "cannot write tablotazele:" << m_ini.errorString();
}

void AnaForm::clearMovements() {
    m_monitor->clearTable();
}

void AnaForm::updatePhotoSlot(int slot) {
    // Slots are counted from 0 and the widgets from 1: slot 0 fills Image1, KartnoLabel1 and the
    // other labels ending in 1. A null photo clears the picture.
    const PhotoSlot& s = m_monitor->photoSlots()[size_t(slot)];
    const int n = slot + 1;
    auto label = [&](const char* prefix) {
        return findChild<QLabel*>(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(n));
    };
    label("KartnoLabel")->setText(s.kartno);
    label("PersonelLabel")->setText(s.isim);
    label("UnvanLabel")->setText(s.unvan);
    QLabel* image = label("Image");
    if (s.photo.isNull())
        image->clear();
    else
        image->setPixmap(QPixmap::fromImage(s.photo));
}

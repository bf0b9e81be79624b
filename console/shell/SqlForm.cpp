/*
 * Implements the "SQL İşlemleri" window over one connection. It lists the server's tables, runs
 * typed statements (SELECT and SHOW open a result grid, anything else is executed and its
 * affected-row count shown) and opens a double-clicked table in a browser laid over the query
 * pages. The browser shows the table's fields and its first BrowseLimit rows, which can be edited.
 * The SqlMonitor reports every statement; while m_auditing is above zero, each reported statement
 * is written to Log.ini through audit(). The form owns its models and deletes each one before the
 * dataset it shows.
 */
#include "console/shell/SqlForm.h"

#include "console/shell/AnaForm.h"
#include "core/recording/SqlErrorLog.h"
#include "platform/db/AuditTrail.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/SqlMonitor.h"
#include "platform/db/SqlSecrets.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/DbNavigator.h"
#include "platform/ui/Dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcSqlForm, "veltrana.sqlconsole")

namespace {

// Description and pattern pairs separated by "|", as dialogs().openFile and saveFile receive them.
const QString StatementFilter = QStringLiteral("SQL sorgusu (*.sql)|*.sql|Metin Belgesi (*.txt)|*.txt");

// The kind numbers follow exportButtons: 0 Excel, 1 HTML, 2 text, and any other value XML.
// Dosyayaaktar casts the same number to GridExport::Kind.
QString exportFilter(int kind) {
    switch (kind) {
    case 0:
        return QStringLiteral("Excel Sayfası (*.xlsx)|*.xlsx");
    case 1:
        return QStringLiteral("Web Sayfası (*.htm;*.html)|*.htm;*.html");
    case 2:
        return QStringLiteral("Metin Belgesi (*.txt)|*.txt");
    default:
        return QStringLiteral("XML Verisi (*.xml)|*.xml");
    }
}

// Every grid gets rows one font line plus 6 px high and selects one whole row at a time.
QTableView* newGrid(QWidget* parent, const char* name, const QString& accessible) {
    auto* g = new QTableView(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setAccessibleName(accessible);
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    return g;
}

// A table name from the server's list, as an identifier.
QString ident(const QString& name) {
    // Each backtick is doubled and the name is wrapped in backticks, so a`b becomes `a``b`.
    QString n = name;
    n.replace(QLatin1Char('`'), QLatin1String("``"));
    return QLatin1Char('`') + n + QLatin1Char('`');
}

} // namespace

SqlForm::SqlForm(Connection& db, QString programFolder, QString userName, QWidget* parent)
    : QDialog(parent), m_db(db), m_programFolder(std::move(programFolder)), m_userName(std::move(userName)),
      m_monitor(std::make_unique<SqlMonitor>(db, 3)), m_tablolar(std::make_unique<Query>(db)) {
    setObjectName(QStringLiteral("SQLform"));
    setWindowTitle(QStringLiteral("SQL İşlemleri"));
    resize(900, 600);
    // SQLSonuc: the error text of each statement event; the window's own statements also go to the log.
    connect(m_monitor.get(), &SqlMonitor::statement, this, [this](const QString& sql, const QString& error) {
        m_lastError = error;
        if (m_auditing > 0) audit(sql, error);
    });
    buildUi();
}

// The datasets are unique_ptr members and are destroyed right after this body, while the child
// models would only go later with QDialog's children. Deleting the models here keeps any model
// from outliving its dataset.
SqlForm::~SqlForm() {
    // Models go before the datasets they show.
    delete m_sonucModel;
    delete m_alanModel;
    delete m_veriModel;
    delete m_tablolarModel;
    m_sonucModel = m_alanModel = m_veriModel = m_tablolarModel = nullptr;
}

void SqlForm::showFor(AnaForm& ana) {
    // Without a database connection the window does not open.
    if (!ana.data().db) return;
    // An existing form under the main window is reused, so each main window has at most one.
    auto* form = ana.findChild<SqlForm*>(QStringLiteral("SQLform"));
    if (!form) form = new SqlForm(*ana.data().db, ana.programFolder(), ana.login().userName, &ana);
    dialogs().exec(form);
}

Dataset* SqlForm::IslemVeriTablo() const {
    return m_veriTablo.get();
}

QString SqlForm::documentsFolder() const {
    // Creates the Documents folder under the program folder if it is missing, on each call.
    const QString folder = QDir(m_programFolder).filePath(QStringLiteral("Documents"));
    QDir().mkpath(folder);
    return folder;
}

void SqlForm::buildUi() {
    auto* layout = new QVBoxLayout(this);

    auto* bar = new QToolBar(QStringLiteral("Menu"), this);
    bar->setObjectName(QStringLiteral("Menu"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto tool = [&](const char* name, const QString& caption, QStyle::StandardPixmap icon,
                    const QKeySequence& key, void (SqlForm::*slot)()) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setAccessibleName(caption.trimmed());
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setShortcut(key);
        // The caption is trimmed for the tooltip, so "Çalıştır    " with F9 shows as "Çalıştır
        // (F9)".
        b->setToolTip(
            QStringLiteral("%1 (%2)").arg(caption.trimmed(), key.toString(QKeySequence::NativeText)));
        connect(b, &QToolButton::clicked, this, slot);
        bar->addWidget(b);
    };
    tool("acbuton", QStringLiteral("Aç"), QStyle::SP_DialogOpenButton, QKeySequence(Qt::CTRL | Qt::Key_O),
         &SqlForm::acbuttonClick);
    tool("kaydetbuton", QStringLiteral("Kaydet"), QStyle::SP_DialogSaveButton,
         QKeySequence(Qt::CTRL | Qt::Key_S), &SqlForm::kaydetbuttonClick);
    tool("yenibuton", QStringLiteral("Yeni Sorgu"), QStyle::SP_FileIcon, QKeySequence(Qt::CTRL | Qt::Key_N),
         &SqlForm::yenibuttonClick);
    tool("calistirbuton", QStringLiteral("Çalıştır    "), QStyle::SP_MediaPlay, QKeySequence(Qt::Key_F9),
         &SqlForm::RUN);
    layout->addWidget(bar);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("SQLsplitter"));
    m_tablolarGrid = newGrid(split, "tablolarGrid", QStringLiteral("Tablolar"));
    m_tablolarGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tablolarGrid->horizontalHeader()->setStretchLastSection(true);
    m_tablolarGrid->verticalHeader()->hide();
    // A double-click opens the table at the table list's current row.
    connect(m_tablolarGrid, &QTableView::doubleClicked, this, [this] { cxGridDBTableView1DblClick(); });
    split->addWidget(m_tablolarGrid);

    // The query pages, and the table browser laid over them while it is shown.
    m_stack = new QStackedWidget(split);
    m_stack->setObjectName(QStringLiteral("SQLstack"));
    m_pages = new QTabWidget(m_stack);
    m_pages->setObjectName(QStringLiteral("SQLpages"));

    auto* sorgu = new QWidget(m_pages);
    sorgu->setObjectName(QStringLiteral("Sorgu"));
    auto* sl = new QVBoxLayout(sorgu);
    m_sqlText = new QPlainTextEdit(sorgu);
    m_sqlText->setObjectName(QStringLiteral("SQLText"));
    m_sqlText->setAccessibleName(QStringLiteral("SQL cümlesi"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_sqlText->setFont(mono);
    auto* hint =
        new QLabel(QStringLiteral("Sonuç tablosunda çıkacak alan başlıklarını sırayla aşağıdaki bölüme "
                                  "yazınız. Alan isimlerini birbirinden virgül ile ayırın."),
                   sorgu);
    hint->setObjectName(QStringLiteral("AlanisimleriLabel"));
    hint->setWordWrap(true);
    m_alanlar = new QPlainTextEdit(sorgu);
    m_alanlar->setObjectName(QStringLiteral("Alanisimleri"));
    m_alanlar->setAccessibleName(QStringLiteral("Alan başlıkları"));
    m_alanlar->setMaximumHeight(80);
    hint->setBuddy(m_alanlar);
    sl->addWidget(m_sqlText, 1);
    sl->addWidget(hint);
    sl->addWidget(m_alanlar);
    m_pages->addTab(sorgu, QStringLiteral("Sorgu"));

    auto* sonuc = new QWidget(m_pages);
    sonuc->setObjectName(QStringLiteral("Sonuc"));
    auto* rl = new QVBoxLayout(sonuc);
    m_sonucGrid = newGrid(sonuc, "SonucGrid", QStringLiteral("Sonuç"));
    m_sonucGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_sonucSayi = new QLabel(sonuc);
    m_sonucSayi->setObjectName(QStringLiteral("tvsonucFooter"));
    rl->addWidget(m_sonucGrid, 1);
    rl->addWidget(m_sonucSayi);
    // A missing model passes a count of 0, so Dosyayaaktar does nothing.
    rl->addWidget(exportButtons("sonuc", [this](int kind) {
        Dosyayaaktar(m_sonucGrid, m_sonucModel ? m_sonucModel->rowCount() : 0, kind);
    }));
    m_pages->addTab(sonuc, QStringLiteral("Sonuç"));
    m_stack->addWidget(m_pages);

    m_tabloPanel = new QWidget(m_stack);
    m_tabloPanel->setObjectName(QStringLiteral("TabloPanel"));
    auto* tl = new QVBoxLayout(m_tabloPanel);
    auto* top = new QHBoxLayout;
    auto* tableLabel = new QLabel(m_tabloPanel);
    tableLabel->setObjectName(QStringLiteral("TabloAdi"));
    top->addWidget(tableLabel, 1);
    auto* kapa = new QToolButton(m_tabloPanel);
    kapa->setObjectName(QStringLiteral("KapaButon"));
    kapa->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    kapa->setAccessibleName(QStringLiteral("Kapat"));
    kapa->setToolTip(QStringLiteral("Kapat"));
    kapa->setAutoRaise(true);
    connect(kapa, &QToolButton::clicked, this, &SqlForm::KapaButonClick);
    top->addWidget(kapa);
    tl->addLayout(top);
    m_tabloPages = new QTabWidget(m_tabloPanel);
    m_tabloPages->setObjectName(QStringLiteral("TabloPages"));
    m_alanGrid = newGrid(m_tabloPages, "AlanGrid", QStringLiteral("Alanlar"));
    m_alanGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The field grid's double-click also opens the table list's current row, not a field.
    connect(m_alanGrid, &QTableView::doubleClicked, this, [this] { cxGridDBTableView1DblClick(); });
    m_tabloPages->addTab(m_alanGrid, QStringLiteral("Alanlar"));
    auto* veriler = new QWidget(m_tabloPages);
    veriler->setObjectName(QStringLiteral("Veriler"));
    auto* vl = new QVBoxLayout(veriler);
    m_veriGrid = newGrid(veriler, "VeriGrid", QStringLiteral("Veriler"));
    vl->addWidget(m_veriGrid, 1);
    using Nav = DbNavigator;
    m_veriNav = Nav::withCaptions(nullptr,
                                  {{Nav::Insert, "Ekle"},
                                   {Nav::Delete, "Sil"},
                                   {Nav::Edit, "Düzenle"},
                                   {Nav::Post, "Kaydet"},
                                   {Nav::Cancel, "İptal"},
                                   {Nav::Refresh, "Tazele (Yenile)"}},
                                  veriler, QStringLiteral("veriNav"));
    // The statements of a button go to the change history; an empty table has nothing to edit.
    m_veriNav->setBeforeAction([this](Nav::Button b) {
        // Returning false here also stops an edit of an empty table.
        if (b == Nav::Edit && m_veriTablo->isEmpty()) return false;
        // Each button's statements run inside an audited scope. Done lowers the counter even if
        // runAction throws. The action has already run here when false is returned.
        ++m_auditing;
        struct Done {
            int& n;
            ~Done() { --n; }
        } done{m_auditing};
        m_veriNav->runAction(b);
        return false;
    });
    vl->addWidget(m_veriNav);
    vl->addWidget(exportButtons("veri", [this](int kind) {
        Dosyayaaktar(m_veriGrid, m_veriModel ? m_veriModel->rowCount() : 0, kind);
    }));
    m_tabloPages->addTab(veriler, QStringLiteral("Veriler"));
    tl->addWidget(m_tabloPages, 1);
    m_stack->addWidget(m_tabloPanel);
    split->addWidget(m_stack);
    split->setStretchFactor(1, 1);
    split->setSizes({180, 700});

    m_hataText = new QPlainTextEdit(this);
    m_hataText->setObjectName(QStringLiteral("HataText"));
    m_hataText->setAccessibleName(QStringLiteral("Sonuç mesajı"));
    m_hataText->setReadOnly(true);
    m_hataText->setMaximumHeight(70);
    layout->addWidget(split, 1);
    layout->addWidget(m_hataText);
}

QWidget* SqlForm::exportButtons(const char* prefix, std::function<void(int kind)> run) {
    auto* box = new QWidget(this);
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    const std::pair<const char*, const char*> kinds[] = {{"Excel", "Excel'e Aktar"},
                                                         {"Html", "HTML'e Aktar"},
                                                         {"Text", "Text'e Aktar"},
                                                         {"Xml", "XML'e Aktar"}};
    for (int kind = 0; kind < 4; ++kind) {
        auto* b = new QPushButton(QString::fromUtf8(kinds[kind].second), box);
        b->setObjectName(QString::fromLatin1(prefix) + QString::fromLatin1(kinds[kind].first));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [run, kind] { run(kind); });
        l->addWidget(b);
    }
    l->addStretch();
    return box;
}

void SqlForm::showEvent(QShowEvent* event) {
    // The table list is rebuilt each time the window is shown, before the base class shows it.
    FormShow();
    QDialog::showEvent(event);
}

void SqlForm::FormShow() {
    // The grid lets go of the old model before it is deleted.
    m_tablolarGrid->setModel(nullptr);
    delete m_tablolarModel;
    m_tablolarModel = nullptr;
    try {
        m_tablolar->setSql(QStringLiteral("Show Tables"));
        m_tablolar->open();
        m_tablolarModel = new DatasetModel(m_tablolar.get(), this);
        // The server names the only column "Tables_in_" and the database.
        const QString column = m_tablolar->fieldCount() > 0
                                   ? m_tablolar->fieldNames().first()
                                   : QStringLiteral("Tables_in_") + m_db.params().database;
        m_tablolarModel->addColumn(column, QStringLiteral("Tablolar"));
        m_tablolarModel->setReadOnly(true);
        m_tablolarGrid->setModel(m_tablolarModel);
        m_tablolarModel->bindSelection(m_tablolarGrid->selectionModel());
    } catch (const DbError& e) {
        // If the listing fails, the list stays empty and the server's message is shown.
        m_hataText->setPlainText(e.message());
    }
    m_pages->setCurrentIndex(0);
    // The result tab stays disabled until a SELECT or SHOW succeeds.
    m_pages->setTabEnabled(1, false);
}

QString SqlForm::firstWord(const QString& statement) {
    QString text = statement.trimmed();
    // Turning spaces into line breaks makes the first non-empty piece the statement's first word,
    // so "  select * from t" gives "select".
    text.replace(QLatin1Char(' '), QLatin1Char('\n'));
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QString& line : text.split(lineBreak)) {
        const QString t = line.trimmed();
        if (!t.isEmpty()) return t;
    }
    return QString();
}

QStringList SqlForm::captionsFor(const QString& alanisimleri, const QStringList& columns) {
    QString text = alanisimleri.trimmed();
    QStringList list;
    // With "Ad,Soyad" and the columns isim, soyisim and tarih, the commas become line breaks and
    // the split gives Ad and Soyad. tarih is then taken from the columns, and captions beyond the
    // column count are dropped.
    if (!text.isEmpty()) {
        text.replace(QLatin1Char(','), QLatin1Char('\n'));
        static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
        list = text.split(lineBreak);
    }
    for (int i = int(list.size()); i < columns.size(); ++i)
        list << columns[i];
    return list.mid(0, columns.size());
}

void SqlForm::audit(const QString& sql, const QString& error) {
    // Direct changes to the database leave a trail: who ran what, and what the server said; never a password.
    QString text = SqlSecrets::mask(sql);
    // Line breaks become spaces so every field stays on one line of its log entry.
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString err = error;
    err.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    qCInfo(lcSqlForm).noquote() << m_userName << "ran:" << text << (err.isEmpty() ? QString() : " -> " + err);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    const QString entry = QStringLiteral("\n[SQL İşlemleri %1]\nKullanici=%2\nSql_Text=%3\nHata=%4\n")
                              .arg(stamp, m_userName, text, err);
    // The same Log.ini as the engine's failures: owner-only, rotated at the same size.
    const QString failure =
        SqlErrorLog::appendRotating(QDir(m_programFolder).filePath(QStringLiteral("Log.ini")), entry.toUtf8(),
                                    SqlErrorLog::instance().sizeLimit());
    // A failure to write the log is only logged as a warning; the statement has already run.
    if (!failure.isEmpty()) qCWarning(lcSqlForm).noquote() << failure;
}

void SqlForm::auditRow(Dataset& ds, const QString& what) {
    QStringList values;
    for (const QString& f : ds.fieldNames()) {
        const QVariant v = ds.value(f);
        // Secret columns are written as ***, and binary values as their size, for example "<2048
        // bayt>".
        values << f + QLatin1Char('=') +
                      (SqlSecrets::isSecretColumn(f) ? QStringLiteral("***")
                       : v.typeId() == QMetaType::QByteArray
                           ? QStringLiteral("<%1 bayt>").arg(v.toByteArray().size())
                           : v.toString());
    }
    audit(QStringLiteral("%1 tablosunda kayıt %2: %3")
              .arg(m_browsedTable, what, values.join(QStringLiteral(", "))),
          QString());
}

void SqlForm::rebuildColumns(DatasetModel* model, Dataset* ds, const QStringList& captions) {
    model->clearColumns();
    const QStringList fields = ds->fieldNames();
    // A column without a caption keeps its field name.
    for (int i = 0; i < fields.size(); ++i)
        model->addColumn(fields[i], captions.value(i, fields[i]));
}

void SqlForm::RUN() {
    m_hataText->clear();
    // Clearing the last error means only the monitor's text for this statement is shown.
    m_lastError.clear();
    m_pages->setCurrentIndex(0);
    const QString statement = m_sqlText->toPlainText();
    if (statement.trimmed().isEmpty()) return;
    // Only this statement's own events are audited while the counter is raised.
    ++m_auditing;
    const QString error = runStatement(statement);
    --m_auditing;
    // The change history of the database keeps the statement under the operator's name as well.
    if (AuditTrail* trail = AuditTrail::of(m_db); trail && trail->isRecording()) {
        const SqlResult r = trail->record(
            QString(), QVariant(), AuditTrail::Kind::Sql, {},
            SqlSecrets::mask(statement) + (error.isEmpty() ? QString() : QStringLiteral("\n-- ") + error));
        if (!r.ok) qCWarning(lcSqlForm).noquote() << "cannot record the statement in the history:" << r.error;
    }
}

QString SqlForm::runStatement(const QString& statement) {
    const QString word = firstWord(statement).toUpper();
    m_pages->setTabEnabled(1, true);
    if (word != QLatin1String("SELECT") && word != QLatin1String("SHOW")) {
        // Other statements only show a count, so the result tab is closed again.
        m_pages->setTabEnabled(1, false);
        const SqlResult r = m_db.exec(statement);
        if (r.ok) {
            m_hataText->setPlainText(QStringLiteral("%1 adet kayıt işlem gördü").arg(r.rowsAffected));
            return QString();
        }
        // The monitor's error text is preferred, with the result's own error as a fallback. The
        // text shown is also what is returned.
        m_hataText->setPlainText(m_lastError.isEmpty() ? r.error : m_lastError);
        return m_hataText->toPlainText();
    }
    // A fresh query: a failing statement leaves the previous result in the grid.
    auto islem = std::make_unique<Query>(m_db);
    islem->setSql(statement);
    try {
        islem->open();
    } catch (const DbError& e) {
        m_hataText->setPlainText(m_lastError.isEmpty() ? e.message() : m_lastError);
        return m_hataText->toPlainText();
    }
    auto* model = new DatasetModel(islem.get(), this);
    model->setReadOnly(true);
    rebuildColumns(model, islem.get(), captionsFor(m_alanlar->toPlainText(), islem->fieldNames()));
    // The grid moves to the new model before the old one is deleted. The old model is deleted
    // before the move below destroys its query.
    m_sonucGrid->setModel(model);
    delete m_sonucModel;
    m_sonucModel = model;
    m_islem = std::move(islem);
    m_sonucGrid->resizeColumnsToContents();
    m_sonucSayi->setText(QStringLiteral("Kayıt Sayısı: %1").arg(m_islem->rowCount()));
    m_pages->setCurrentIndex(1);
    m_hataText->setPlainText(QStringLiteral("%1 adet kayıt listelendi").arg(m_islem->rowCount()));
    return QString();
}

void SqlForm::cxGridDBTableView1DblClick() {
    // Nothing opens while the list is closed, empty or has no current row. Column 0 holds the
    // table name.
    if (!m_tablolar->isActive() || m_tablolar->isEmpty() || m_tablolar->currentRow() < 0) return;
    openTable(m_tablolar->value(m_tablolar->currentRow(), 0).toString());
}

void SqlForm::openTable(const QString& table) {
    if (table.isEmpty()) return;
    // The field listing and the row select are audited too, and Done lowers the counter on every
    // exit.
    ++m_auditing;
    struct Done {
        int& n;
        ~Done() { --n; }
    } done{m_auditing};
    try {
        auto fields = std::make_unique<Query>(m_db);
        fields->setSql(QStringLiteral("show fields from ") + ident(table));
        fields->open();
        // Edits are written back by the table's key: its single-column primary key, else `id`.
        QStringList keys;
        for (int r = 0; r < fields->rowCount(); ++r)
            if (fields->value(r, QStringLiteral("Key")).toString() == QLatin1String("PRI"))
                keys << fields->value(r, QStringLiteral("Field")).toString();
        auto rows = std::make_unique<Dataset>(m_db);
        // A whole passage table would not fit the window: the browser shows the first rows.
        rows->setSql(QStringLiteral("select * from %1 limit %2").arg(ident(table)).arg(BrowseLimit));
        rows->setUpdateTable(table);
        // A single primary key becomes the key field. With no primary key or a composite one, a
        // table without an id column becomes read-only.
        if (keys.size() == 1)
            rows->setKeyField(keys.first());
        else if (fields->findRow(QStringLiteral("Field"), QStringLiteral("id")) < 0)
            rows->setReadOnly(true);
        // Everything up to the swap below is built on local objects, so a DbError leaves the
        // current browser as it was and is only reported.
        rows->open();
        // Changes made in the grid are logged with the row's values (the statements carry them bound).
        rows->addHandler(Dataset::Event::AfterPost,
                         [this](Dataset& ds) { auditRow(ds, QStringLiteral("kaydedildi")); });
        // The values are logged before the delete, while the row still holds them.
        rows->addHandler(Dataset::Event::BeforeDelete,
                         [this](Dataset& ds) { auditRow(ds, QStringLiteral("siliniyor")); });

        auto* alanModel = new DatasetModel(fields.get(), this);
        alanModel->setReadOnly(true);
        rebuildColumns(alanModel, fields.get(), fields->fieldNames());
        auto* veriModel = new DatasetModel(rows.get(), this);
        rebuildColumns(veriModel, rows.get(), rows->fieldNames());
        m_alanGrid->setModel(alanModel);
        m_veriGrid->setModel(veriModel);
        veriModel->bindSelection(m_veriGrid->selectionModel());
        // The old models are deleted after the grids have the new ones, and before the moves
        // destroy the old datasets.
        delete m_alanModel;
        delete m_veriModel;
        m_alanModel = alanModel;
        m_veriModel = veriModel;
        m_alanTablo = std::move(fields);
        m_veriTablo = std::move(rows);
        m_veriNav->setDataset(m_veriTablo.get());
        m_browsedTable = table;
        if (auto* label = m_tabloPanel->findChild<QLabel*>(QStringLiteral("TabloAdi"))) label->setText(table);
        // A table with exactly BrowseLimit rows also gets this notice.
        if (m_veriTablo->rowCount() >= BrowseLimit)
            m_hataText->setPlainText(
                QStringLiteral("%1 tablosunun ilk %2 kaydı gösteriliyor.").arg(table).arg(BrowseLimit));
        m_alanGrid->resizeColumnsToContents();
        m_veriGrid->resizeColumnsToContents();
        m_stack->setCurrentWidget(m_tabloPanel);
    } catch (const DbError& e) {
        dialogs().error(e, this);
    }
}

void SqlForm::KapaButonClick() {
    m_alanGrid->setModel(nullptr);
    m_veriGrid->setModel(nullptr);
    delete m_alanModel;
    delete m_veriModel;
    m_alanModel = m_veriModel = nullptr;
    m_alanTablo.reset();
    // A pending edit is cancelled, so destroying the dataset writes nothing.
    if (m_veriTablo && m_veriTablo->isEditing()) m_veriTablo->cancel();
    m_veriTablo.reset();
    m_stack->setCurrentWidget(m_pages);
}

void SqlForm::Dosyayaaktar(QTableView* grid, int rowCount, int kind) {
    // There is nothing to export without a model or with no rows.
    if (!grid || !grid->model() || rowCount <= 0) return;
    const auto k = GridExport::Kind(kind);
    const QString chosen =
        dialogs().saveFile(QStringLiteral("Dosyaya Aktar"), documentsFolder() + QLatin1Char('/'),
                           exportFilter(kind), GridExport::extension(k), this);
    if (chosen.isEmpty()) return;
    const QString path = GridExport::withExtension(chosen, k);
    // The dialog's title is passed with the export, and the success message counts the grid's
    // rows.
    const QString error = GridExport::write(*grid->model(), path, k, windowTitle());
    if (!error.isEmpty())
        dialogs().error(
            QStringLiteral("%1 dosyasına aktarılamadı: %2").arg(QDir::toNativeSeparators(path), error), this);
    else
        GridExport::sayExported(this, grid->model()->rowCount(), path);
}

void SqlForm::acbuttonClick() {
    const QString path = dialogs().openFile(QStringLiteral("Aç"), documentsFolder(), StatementFilter, this);
    if (path.isEmpty()) return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        dialogs().error(
            QStringLiteral("%1 açılamadı: %2").arg(QDir::toNativeSeparators(path), f.errorString()), this);
        return;
    }
    // The whole file replaces the statement text.
    m_sqlText->setPlainText(IniFile::decode(f.readAll()));
}

void SqlForm::kaydetbuttonClick() {
    const QString path = dialogs().saveFile(
        QStringLiteral("Kaydet"), QDir(documentsFolder()).filePath(QStringLiteral("Yeni Sql Sorgusu.sql")),
        StatementFilter, QStringLiteral("sql"), this);
    if (path.isEmpty()) return;
    QSaveFile f(path);
    QString text = m_sqlText->toPlainText();
    // A non-empty text always ends with a line break in the file.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the old file unchanged.
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit())
        dialogs().error(
            QStringLiteral("%1 yazılamadı: %2").arg(QDir::toNativeSeparators(path), f.errorString()), this);
}

void SqlForm::yenibuttonClick() {
    // Only the statement is cleared; the captions and the last result stay.
    m_sqlText->clear();
}

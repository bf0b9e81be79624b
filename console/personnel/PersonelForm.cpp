/*
 * Builds the personnel window: a read-only list of PersonelTable with a navigator and a search box
 * on the left, and three pages on the right. The pages hold the focused person's fields, their
 * passages in GirisCikisTable and their special permissions in ozelizintable. Every navigator
 * button on the person list passes through beforeNavigator, which performs inserts and deletes
 * itself and checks a post before letting it through. prepare applies the login's rights and the
 * configurable captions, and the photo is read from personelresmi whenever the focus or the
 * focused row changes. A handler on ozelizintable checks every special-permission row before it is
 * posted and is removed in the destructor, while the lookup and PDKS buttons only emit codeCommand
 * for the owner.
 */
#include "console/personnel/PersonelForm.h"

#include "console/data/Datalar.h"
#include "console/personnel/PersonnelUi.h"
#include "console/personnel/SilinenPersonelForm.h"
#include "core/Codes.h"
#include "platform/db/DatasetFilter.h"
#include "platform/ui/Binders.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/DbNavigator.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// Failures to read a photo or to re-read the passages are logged under this category instead of
// being shown to the operator.
Q_LOGGING_CATEGORY(lcPersonelForm, "veltrana.console.personnel")

namespace {
// Caption of the warning boxes shown for a refused post or a refused picture.
const QString Warning = QStringLiteral("UYARI");
// personelresmi is a blob: the server keeps at most this many bytes and would cut a bigger picture.
constexpr int MaxPictureBytes = 65535;
// The widest values ozel_izinler holds: cihaz and adet are tinyint(4).
constexpr int MaxTinyint = 127;

// Indents the caption by four spaces and keeps at most 24 characters, so a caption longer than 20
// characters loses its end: a 25-character caption shows only its first 20.
QString labelText(const QString& caption) {
    return (QStringLiteral("    ") + caption).left(24);
}

// Pairs each code with its text in the order given, producing the value list of a choice column.
DatasetModel::ValueMap codeMap(const QList<int>& codes, const std::function<QString(int)>& text) {
    DatasetModel::ValueMap map;
    for (int c : codes)
        map.append({c, text(c)});
    return map;
}
} // namespace

// The handler is added after the pages are built, and the dataset is kept, so the destructor can
// take the same handler off the same dataset.
TPersonelForm::TPersonelForm(TDatalar& data, QWidget* parent) : QDialog(parent), m_data(data) {
    setObjectName(QStringLiteral("PersonelForm"));
    setWindowTitle(QStringLiteral("Personel İşlemleri"));
    buildUi();
    m_ozelHandler = m_data.ozelizintable.addHandler(Dataset::Event::BeforePost,
                                                    [this](Dataset&) { checkSpecialPermission(); });
    m_ozelDataset = &m_data.ozelizintable;
}

TPersonelForm::~TPersonelForm() {
    // The data module may already be gone when the program ends.
    if (m_ozelDataset) m_ozelDataset->removeHandler(m_ozelHandler);
}

// Matches a person when any one of the four fields starts with the text: "12" finds a kartno or
// DigerKartno beginning with 12, and "AY" finds an adi or soyadi beginning with AY.
DatasetFilter TPersonelForm::searchFilter(const QString& text) {
    DatasetFilter f(DatasetFilter::Join::Or);
    f.startsWith(QStringLiteral("kartno"), text);
    // A person carries a second card: it finds the person as the first does.
    f.startsWith(QStringLiteral("DigerKartno"), text);
    f.startsWith(QStringLiteral("adi"), text);
    f.startsWith(QStringLiteral("soyadi"), text);
    return f;
}

// Returns the file's bytes, or an empty array with *error set, so error must not be null; callers
// treat an empty result as a refusal. The decode check comes before the size check, so a large
// file that is not a JPEG is reported as such rather than as too big.
QByteArray TPersonelForm::readJpeg(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Resim dosyası okunamadı: %1").arg(file.errorString());
        return {};
    }
    const QByteArray bytes = file.readAll();
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "jpeg");
    QImage image;
    // The content decides, not the name: JPEG data starts with FF D8 FF.
    if (!bytes.startsWith(QByteArray("\xFF\xD8\xFF", 3)) || !reader.read(&image) || image.isNull()) {
        *error = QStringLiteral("Seçilen dosya okunabilir bir JPEG resmi değil.");
        return {};
    }
    // The limit applies to the file's bytes as stored, not to the decoded picture: a 70000-byte
    // file is refused with 70000 and 65535 in the message.
    if (bytes.size() > MaxPictureBytes) {
        *error = QStringLiteral("Resim dosyası çok büyük (%1 bayt). En fazla %2 baytlık bir JPEG resmi "
                                "seçiniz; 120x130 boyutundaki bir resim yeterlidir.")
                     .arg(bytes.size())
                     .arg(MaxPictureBytes);
        return {};
    }
    return bytes;
}

// Editors are kept by field name; an unknown field, or an editor of another kind, yields null from
// the cast.
QLineEdit* TPersonelForm::edit(const QString& field) const {
    return qobject_cast<QLineEdit*>(m_editors.value(field));
}
QComboBox* TPersonelForm::combo(const QString& field) const {
    return qobject_cast<QComboBox*>(m_editors.value(field));
}
DateBox* TPersonelForm::dateEdit(const QString& field) const {
    return qobject_cast<DateBox*>(m_editors.value(field));
}
QLabel* TPersonelForm::label(const QString& field) const {
    return m_labels.value(field);
}
// Only lookups given a command have a button, so grup_kod has none and an unknown command yields
// null.
QToolButton* TPersonelForm::codeButton(const QString& command) const {
    return m_codeButtons.value(command);
}

void TPersonelForm::buildUi() {
    Dataset* persons = &m_data.PersonelTable;
    m_model = new DatasetModel(persons, this);
    m_model->addColumn(QStringLiteral("kartno"), QStringLiteral("Kart No"));
    m_model->addColumn(QStringLiteral("adi"), QStringLiteral("Adı"));
    m_model->addColumn(QStringLiteral("soyadi"), QStringLiteral("Soyadı"));
    // The list only shows the three columns; every change to a person goes through the editors of
    // the info page.
    m_model->setReadOnly(true);
    m_grid = FormControls::grid(this, QStringLiteral("personelgrid"), m_model, PersonnelUi::ReadOnlyGrid);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    m_nav = new DbNavigator(persons,
                            {DbNavigator::First, DbNavigator::Prior, DbNavigator::Next, DbNavigator::Last,
                             DbNavigator::Insert, DbNavigator::Delete, DbNavigator::Edit, DbNavigator::Post,
                             DbNavigator::Cancel, DbNavigator::Refresh},
                            this);
    m_nav->setObjectName(QStringLiteral("personelnavigator"));
    // Each button of the person navigator is first handed to beforeNavigator, which returns false
    // where it has done the work itself or refused it.
    m_nav->setBeforeAction([this](DbNavigator::Button b) { return beforeNavigator(b); });

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(m_grid, 1);
    leftLayout->addWidget(m_nav);

    auto* searchLabel = new QLabel(QStringLiteral("      Personel Ara"), this);
    searchLabel->setObjectName(QStringLiteral("aralabel"));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("araedit"));
    m_search->setAccessibleName(QStringLiteral("Personel Ara"));
    searchLabel->setBuddy(m_search);
    // The filter is reapplied on every keystroke.
    connect(m_search, &QLineEdit::textChanged, this, &TPersonelForm::searchChanged);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("sayfalar"));
    m_pages->addTab(buildInfoPage(), QStringLiteral("Personel Bilgileri"));
    m_pages->addTab(buildGecisPage(), QStringLiteral("Geçiş Saatleri"));
    m_pages->addTab(buildOzelIzinPage(), QStringLiteral("Özel Geçiş İzinleri"));

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(m_search, 1);
    rightLayout->addLayout(searchRow);
    rightLayout->addWidget(m_pages, 1);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("personelsplitter"));
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    // The list starts at 330 pixels and the pages at 640; only the pages take extra width when the
    // window grows.
    splitter->setSizes({330, 640});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    resize(1000, 560);

    // The passages are read for the focused person when it changes; others are recorded meanwhile (this
    // console's devices, the panels), so the page reads them again when it opens and when the live list
    // shows a new passage.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == GecisPage) refreshPassages();
    });
    // Only row 0's id is compared with the one seen last. A reset that leaves it unchanged
    // re-reads nothing, and a changed one re-reads the passages only while this window is showing
    // the passages page.
    connect(&m_data.harekettable, &Dataset::reset, this, [this] {
        const QVariant newest =
            m_data.harekettable.isEmpty() ? QVariant() : m_data.harekettable.value(0, QStringLiteral("id"));
        if (newest == m_newestMovement) return;
        m_newestMovement = newest;
        if (isVisible() && m_pages->currentIndex() == GecisPage) refreshPassages();
    });
    // The photo follows the focus, a full re-read and any change to the focused row, such as a new
    // personelresmi value.
    connect(persons, &Dataset::currentChanged, this, &TPersonelForm::showPicture);
    connect(persons, &Dataset::reset, this, &TPersonelForm::showPicture);
    connect(persons, &Dataset::rowChanged, this, [this](int row) {
        if (row == m_data.PersonelTable.currentRow()) showPicture();
    });
    // While the window is still hidden, this only records that no photo was drawn; showEvent draws
    // it later.
    showPicture();
}

QWidget* TPersonelForm::buildInfoPage() {
    Dataset* persons = &m_data.PersonelTable;
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("PersonelBilgileriPage"));
    m_infoBox = new QGroupBox(QStringLiteral("Personel Bilgileri"), page);
    m_infoBox->setObjectName(QStringLiteral("personelbilgibox"));
    auto* grid = new QGridLayout(m_infoBox);
    int row = 0;
    // The helpers below share the row counter and register each editor and label under its field
    // name, which edit, combo, dateEdit, label and prepare look up later.
    auto addLabel = [&](const QString& field, const QString& caption, QWidget* editor) {
        auto* l = new QLabel(caption, m_infoBox);
        l->setObjectName(field + QStringLiteral("label"));
        l->setBuddy(editor);
        editor->setAccessibleName(caption.trimmed());
        m_labels.insert(field, l);
        grid->addWidget(l, row, 0);
    };
    // Text boxes: maximum lengths are the columns' widths, so nothing typed is cut by the server.
    auto addText = [&](const QString& field, const QString& caption, int maxLength, bool upperCase) {
        auto* e = new QLineEdit(m_infoBox);
        e->setObjectName(field + QStringLiteral("edit"));
        e->setMaxLength(maxLength);
        // The binder connects the box to the person's field and receives the upper-case setting.
        auto* binder = new LineEditBinder(e, persons, field);
        binder->setUpperCase(upperCase);
        m_editors.insert(field, e);
        addLabel(field, caption, e);
        grid->addWidget(e, row, 1, 1, 2);
        ++row;
    };
    auto addLookup = [&](const QString& field, const QString& caption, Dataset* lookup,
                         const QString& display, const QString& command, const QString& commandCaption) {
        auto* c = new QComboBox(m_infoBox);
        c->setObjectName(field + QStringLiteral("combo"));
        // The combo shows the lookup's display column and stores the lookup row's id in the
        // person's field.
        new LookupComboBinder(c, persons, field, lookup, QStringLiteral("id"), display);
        m_editors.insert(field, c);
        addLabel(field, caption, c);
        grid->addWidget(c, row, 1);
        // An empty command means no button. The button only emits codeCommand, so acting on the
        // command is left to the owner.
        if (!command.isEmpty()) {
            auto* b = new QToolButton(m_infoBox);
            b->setObjectName(command + QStringLiteral("buton"));
            b->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
            b->setText(commandCaption);
            b->setToolTip(commandCaption);
            b->setAccessibleName(commandCaption);
            connect(b, &QToolButton::clicked, this, [this, command] { emit codeCommand(command); });
            m_codeButtons.insert(command, b);
            grid->addWidget(b, row, 2);
        }
        ++row;
    };
    // Each date gets a clear button that sets a null date; for the hiring date, which is not
    // optional, a cleared date is refused later when the row is posted.
    auto addDate = [&](const QString& field, const QString& caption, bool optional) {
        DateBox* d = FormControls::dateBox(m_infoBox, field + QStringLiteral("edit"), caption.trimmed());
        d->setOptional(optional);
        new DateEditBinder(d, persons, field);
        m_editors.insert(field, d);
        addLabel(field, caption, d);
        grid->addWidget(d, row, 1);
        auto* clear = new QToolButton(m_infoBox);
        clear->setObjectName(field + QStringLiteral("temizle"));
        clear->setText(QStringLiteral("✘"));
        clear->setToolTip(QStringLiteral("Tarihi temizle"));
        clear->setAccessibleName(caption.trimmed() + QStringLiteral(" temizle"));
        connect(clear, &QToolButton::clicked, d, [d] { d->setDate(QDate()); });
        grid->addWidget(clear, row, 2);
        ++row;
    };

    addText(QStringLiteral("kartno"), QStringLiteral("    Kart No"), 16, false);
    addText(QStringLiteral("DigerKartno"), QStringLiteral("    Diğer Kart No"), 20, false);
    addText(QStringLiteral("adi"), QStringLiteral("    Adı"), 20, true);
    addText(QStringLiteral("soyadi"), QStringLiteral("    Soyadı"), 20, true);
    // These captions come from the data module; prepare writes them again, so a caption changed
    // since construction shows on the next prepare.
    addLookup(QStringLiteral("sirket_kod"), labelText(m_data.sirketAlan.baslik), &m_data.sirkettable,
              QStringLiteral("aciklama"), QStringLiteral("sirkettanim"), QStringLiteral("Şirket Tanımları"));
    addLookup(QStringLiteral("departman_kod"), labelText(m_data.departmanAlan.baslik), &m_data.departmantable,
              QStringLiteral("aciklama"), QStringLiteral("departmantanim"),
              QStringLiteral("Departman Tanımları"));
    addLookup(QStringLiteral("bolum_kod"), labelText(m_data.bolumAlan.baslik), &m_data.bolumtable,
              QStringLiteral("aciklama"), QStringLiteral("bolumtanim"), QStringLiteral("Bölüm Tanımları"));
    addText(QStringLiteral("unvani"), labelText(m_data.unvanAlan.baslik), 30, true);
    addText(QStringLiteral("PlakaNo"), labelText(m_data.plakaNoBaslik), 15, true);
    addLookup(QStringLiteral("grup_kod"), QStringLiteral("    Grubu"), &m_data.gruptable,
              QStringLiteral("grup_adi"), QString(), QString());
    addDate(QStringLiteral("giristarihi"), QStringLiteral("    İşe Giriş Tarihi"), false);
    addDate(QStringLiteral("cikistarihi"), QStringLiteral("    İşten Çıkış Tarihi"), true);
    grid->setColumnStretch(1, 1);

    // The photo, stretched into its frame.
    m_picture = new QLabel(m_infoBox);
    m_picture->setObjectName(QStringLiteral("personelresmi"));
    m_picture->setAccessibleName(QStringLiteral("Personel resmi"));
    // The frame is fixed at 120x130, the size named in the hint below and in readJpeg's message;
    // the picture is stretched to fit it.
    m_picture->setFixedSize(120, 130);
    m_picture->setFrameShape(QFrame::Box);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setScaledContents(true);
    // Right-clicking the photo offers the same load and clear actions as the buttons below it.
    m_picture->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* load = new QAction(QStringLiteral("Resim Yükle..."), m_picture);
    load->setObjectName(QStringLiteral("resimyukleitem"));
    connect(load, &QAction::triggered, this, &TPersonelForm::loadPicture);
    auto* clear = new QAction(QStringLiteral("Resmi Sil"), m_picture);
    clear->setObjectName(QStringLiteral("resimsilitem"));
    connect(clear, &QAction::triggered, this, &TPersonelForm::clearPicture);
    m_picture->addActions({load, clear});
    auto* hint = new QLabel(QStringLiteral("120x130"), m_infoBox);
    hint->setObjectName(QStringLiteral("resimboyut"));
    hint->setStyleSheet(QStringLiteral("color: grey;"));
    auto* loadButton = new QPushButton(QStringLiteral("Resim Yükle"), m_infoBox);
    loadButton->setObjectName(QStringLiteral("resimyukle"));
    loadButton->setAutoDefault(false);
    connect(loadButton, &QPushButton::clicked, this, &TPersonelForm::loadPicture);
    auto* clearButton = new QPushButton(QStringLiteral("Resmi Sil"), m_infoBox);
    clearButton->setObjectName(QStringLiteral("resimsil"));
    clearButton->setAutoDefault(false);
    connect(clearButton, &QPushButton::clicked, this, &TPersonelForm::clearPicture);
    auto* pictureColumn = new QVBoxLayout;
    pictureColumn->addWidget(m_picture);
    pictureColumn->addWidget(hint);
    pictureColumn->addWidget(loadButton);
    pictureColumn->addWidget(clearButton);
    pictureColumn->addStretch();
    // By now row is 12, one row per field, so the photo column sits in column 3 beside all twelve
    // field rows.
    grid->addLayout(pictureColumn, 0, 3, row, 1);

    m_silinen = new QPushButton(QStringLiteral("Silinen Personeller"), m_infoBox);
    m_silinen->setObjectName(QStringLiteral("silinenpersonelbuton"));
    m_silinen->setAutoDefault(false);
    connect(m_silinen, &QPushButton::clicked, this, &TPersonelForm::showSilinenPersoneller);
    m_pdksButton = new QPushButton(QStringLiteral("PDKS Eşitle"), m_infoBox);
    m_pdksButton->setObjectName(QStringLiteral("pdksesitlebuton"));
    m_pdksButton->setAutoDefault(false);
    // PDKS Eşitle only emits the personel_esitle command for the owner.
    connect(m_pdksButton, &QPushButton::clicked, this,
            [this] { emit codeCommand(QStringLiteral("personel_esitle")); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_silinen);
    buttons->addWidget(m_pdksButton);
    buttons->addStretch();
    // The two buttons take row 12, under the fields, across all four columns.
    grid->addLayout(buttons, row, 0, 1, 4);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_infoBox);
    layout->addStretch();
    return page;
}

QWidget* TPersonelForm::buildGecisPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("GecisSaatleriPage"));
    Dataset* passages = &m_data.GirisCikisTable;
    m_gecisModel = new DatasetModel(passages, this);
    const int tarih = m_gecisModel->addColumn(QStringLiteral("tarih"), QStringLiteral("Tarih"));
    const int saat = m_gecisModel->addColumn(QStringLiteral("saat"), QStringLiteral("Saat"));
    m_gecisModel->setFormatter(saat, &PersonnelUi::hourMinute);
    const int durum = m_gecisModel->addColumn(QStringLiteral("giris_izin"), QStringLiteral("Durum"));
    const int cihaz = m_gecisModel->addColumn(QStringLiteral("cihaz"), QStringLiteral("Cihaz"));
    const int yon = m_gecisModel->addColumn(QStringLiteral("giris_cikis"), QStringLiteral("Gir/Çık"));
    const int mesaj = m_gecisModel->addColumn(QStringLiteral("mesaj"), QStringLiteral("Açıklama"));
    m_gecisGrid =
        FormControls::grid(page, QStringLiteral("gecisgrid"), m_gecisModel, PersonnelUi::EditableGrid);
    m_gecisGrid->setItemDelegateForColumn(tarih, new DateDelegate(m_gecisGrid));
    m_gecisGrid->setItemDelegateForColumn(saat, new TimeDelegate(m_gecisGrid));
    // Durum shows 1 as allowed and 2 as refused; Cihaz shows the device name for the cihazno
    // stored in the row.
    FormControls::setChoiceColumn(
        m_gecisGrid, m_gecisModel, durum,
        {{1, QStringLiteral("İzin verildi ")}, {2, QStringLiteral("İzin verilmedi")}});
    FormControls::setLookupColumn(m_gecisGrid, m_gecisModel, cihaz, &m_data.cihaztable,
                                  QStringLiteral("cihazno"), QStringLiteral("cihazadi"));
    FormControls::setChoiceColumn(m_gecisGrid, m_gecisModel, yon, Codes::directionTexts());
    // Only these fifteen outcome codes are offered, each with its text from Codes::outcomeText.
    FormControls::setChoiceColumn(m_gecisGrid, m_gecisModel, mesaj,
                                  codeMap({1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16, 30},
                                          [](int c) { return Codes::outcomeText(c); }));
    // Unlike the person list, this navigator has no movement buttons.
    m_gecisNav = new DbNavigator(passages,
                                 {DbNavigator::Insert, DbNavigator::Delete, DbNavigator::Edit,
                                  DbNavigator::Post, DbNavigator::Cancel, DbNavigator::Refresh},
                                 page);
    m_gecisNav->setObjectName(QStringLiteral("gecisnavigator"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_gecisGrid, 1);
    layout->addWidget(m_gecisNav);
    return page;
}

QWidget* TPersonelForm::buildOzelIzinPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("OzelIzinPage"));
    Dataset* specials = &m_data.ozelizintable;
    m_ozelModel = new DatasetModel(specials, this);
    const int tarih = m_ozelModel->addColumn(QStringLiteral("tarih"), QStringLiteral("Tarih"));
    const int basla = m_ozelModel->addColumn(QStringLiteral("basla_saat"), QStringLiteral("Başla"));
    const int bitis = m_ozelModel->addColumn(QStringLiteral("bitis_saat"), QStringLiteral("Bitiş"));
    m_ozelModel->setFormatter(basla, &PersonnelUi::hourMinute);
    m_ozelModel->setFormatter(bitis, &PersonnelUi::hourMinute);
    const int cihaz = m_ozelModel->addColumn(QStringLiteral("cihaz"), QStringLiteral("Cihaz"));
    // The three method columns are check boxes storing 1 when checked and 0 when cleared.
    for (const auto& [field, caption] : {std::pair{"parmakiziyetki", "P.izi"}, std::pair{"kartyetki", "Kart"},
                                         std::pair{"sifreyetki", "Şifre"}})
        m_ozelModel->setCheckColumn(m_ozelModel->addColumn(QLatin1String(field), QString::fromUtf8(caption)),
                                    1, 0);
    // adet is a plain number column; checkSpecialPermission checks its range before posting.
    m_ozelModel->addColumn(QStringLiteral("adet"), QStringLiteral("Adet"));
    m_ozelGrid =
        FormControls::grid(page, QStringLiteral("ozelizingrid"), m_ozelModel, PersonnelUi::EditableGrid);
    m_ozelGrid->setItemDelegateForColumn(tarih, new DateDelegate(m_ozelGrid));
    m_ozelGrid->setItemDelegateForColumn(basla, new TimeDelegate(m_ozelGrid));
    m_ozelGrid->setItemDelegateForColumn(bitis, new TimeDelegate(m_ozelGrid));
    FormControls::setLookupColumn(m_ozelGrid, m_ozelModel, cihaz, &m_data.cihaztable,
                                  QStringLiteral("cihazno"), QStringLiteral("cihazadi"));
    m_ozelNav = new DbNavigator(specials,
                                {DbNavigator::Insert, DbNavigator::Delete, DbNavigator::Edit,
                                 DbNavigator::Post, DbNavigator::Cancel, DbNavigator::Refresh},
                                page);
    m_ozelNav->setObjectName(QStringLiteral("ozelizinnavigator"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_ozelGrid, 1);
    layout->addWidget(m_ozelNav);
    return page;
}

// Code buttons drop their text and keep only their icons, the five configurable captions are
// written again, and the info page is brought to the front. Without Mudahale the passages cannot
// be changed, and without OzelIzin the special permissions cannot: in each case the navigator is
// disabled and the model made read-only.
void TPersonelForm::prepare(const LoginRecord& login) {
    for (QToolButton* b : std::as_const(m_codeButtons))
        b->setText(QString());
    m_labels.value(QStringLiteral("sirket_kod"))->setText(labelText(m_data.sirketAlan.baslik));
    m_labels.value(QStringLiteral("departman_kod"))->setText(labelText(m_data.departmanAlan.baslik));
    m_labels.value(QStringLiteral("bolum_kod"))->setText(labelText(m_data.bolumAlan.baslik));
    m_labels.value(QStringLiteral("unvani"))->setText(labelText(m_data.unvanAlan.baslik));
    m_labels.value(QStringLiteral("PlakaNo"))->setText(labelText(m_data.plakaNoBaslik));
    m_pages->setCurrentIndex(BilgiPage);
    const bool mudahale = login.allows(Rights::Mudahale);
    m_gecisNav->setEnabled(mudahale);
    m_gecisModel->setReadOnly(!mudahale);
    const bool ozel = login.allows(Rights::OzelIzin);
    m_ozelNav->setEnabled(ozel);
    m_ozelModel->setReadOnly(!ozel);
}

// An empty box removes the filter instead of filtering on an empty start. A DbError from the
// dataset is shown, and the box keeps its text.
void TPersonelForm::searchChanged(const QString& text) {
    Dataset& persons = m_data.PersonelTable;
    try {
        if (text.isEmpty())
            persons.setFiltered(false);
        else
            persons.setFilter(searchFilter(text));
    } catch (const DbError& e) {
        dialogs().error(e, this);
    }
}

bool TPersonelForm::beforeNavigator(int button) {
    Dataset& persons = m_data.PersonelTable;
    switch (button) {
    // The info page and the card number box are brought to the front before the new row is
    // appended, so typing can start at once; false is returned because the append is done here.
    case DbNavigator::Insert:
        m_pages->setCurrentIndex(BilgiPage);
        edit(QStringLiteral("kartno"))->setFocus();
        persons.append();
        // The hiring date is the operator's to enter: a new record starts without one.
        persons.setValue(QStringLiteral("giristarihi"), QVariant());
        return false;
    case DbNavigator::Delete:
        // Nothing happens on an empty list, and the question defaults to No. After the removal,
        // both the person list and SilinenPersonelTable are re-read.
        if (persons.isEmpty()) return false;
        if (dialogs().message(QString(), QStringLiteral("Bu personeli silmek istediğinizden emin misiniz? "),
                              Dialogs::Icon::Warning, Dialogs::Buttons(Dialogs::Yes) | Dialogs::No,
                              Dialogs::No, this) != Dialogs::Yes)
            return false;
        persons.remove();
        persons.refresh();
        m_data.SilinenPersonelTable.refresh();
        return false;
    case DbNavigator::Post: {
        // A Post while nothing is being edited is let through unchanged.
        if (!persons.isEditing()) return true;
        // Spaces alone count as empty: a card number of three blanks is refused.
        if (persons.value(QStringLiteral("kartno")).toString().trimmed().isEmpty()) {
            dialogs().message(Warning, QStringLiteral("Kart numarası boş bırakılamaz"),
                              Dialogs::Icon::Warning, Dialogs::Ok, Dialogs::Ok, this);
            edit(QStringLiteral("kartno"))->setFocus();
            return false;
        }
        // A date being typed is taken over before it is checked; one that is no date is refused there.
        for (const char* field : {"giristarihi", "cikistarihi"})
            if (!dateEdit(QLatin1String(field))->acceptText()) return false;
        // The order matters: the card number is checked first, then typed dates are taken over,
        // and only then is the hiring date tested for null.
        if (persons.value(QStringLiteral("giristarihi")).isNull()) {
            dialogs().message(Warning, QStringLiteral("İşe giriş tarihi boş bırakılamaz"),
                              Dialogs::Icon::Warning, Dialogs::Ok, Dialogs::Ok, this);
            dateEdit(QStringLiteral("giristarihi"))->setFocus();
            return false;
        }
        // Returning true lets the navigator's own Post go ahead.
        return true;
    }
    default:
        return true;
    }
}

void TPersonelForm::showPicture() {
    // The photo is read from the server for the focused person; a hidden window reads none.
    m_pictureShown = isVisible();
    if (!m_pictureShown) return;
    Dataset& persons = m_data.PersonelTable;
    QImage image;
    // A photo is read only for an active list with a focused row and a personelresmi column;
    // otherwise the frame shows the no-photo text.
    if (persons.isActive() && persons.currentRow() >= 0 &&
        persons.hasField(QStringLiteral("personelresmi"))) {
        try {
            const QByteArray bytes = persons.value(QStringLiteral("personelresmi")).toByteArray();
            // Empty bytes, or bytes that do not decode as JPEG, both leave image null and end in
            // the no-photo text.
            if (!bytes.isEmpty()) image.loadFromData(bytes, "JPEG");
        } catch (const DbError& e) {
            // A failed read is only logged, so moving through the list is not interrupted by a
            // message box.
            qCWarning(lcPersonelForm).noquote() << "the photo could not be read:" << e.message();
        }
    }
    if (image.isNull()) {
        m_picture->setPixmap(QPixmap());
        m_picture->setText(QStringLiteral("Resim yok!"));
    } else {
        m_picture->setPixmap(QPixmap::fromImage(image));
    }
}

void TPersonelForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A photo skipped while hidden is drawn now, and an open passages page is re-read, since
    // passages may have been recorded while the window was hidden.
    if (!m_pictureShown) showPicture();
    if (m_pages->currentIndex() == GecisPage) refreshPassages();
}

void TPersonelForm::refreshPassages() {
    Dataset& passages = m_data.GirisCikisTable;
    // A row being typed is the operator's: it is not re-read under their hands.
    if (!passages.isActive() || passages.isEditing()) return;
    try {
        // A failed re-read is logged and not shown.
        passages.refresh();
    } catch (const DbError& e) {
        qCWarning(lcPersonelForm).noquote() << "the passages could not be read again:" << e.message();
    }
}

void TPersonelForm::loadPicture() {
    Dataset& persons = m_data.PersonelTable;
    // Nothing is loaded without an active, non-empty list, since the bytes belong to the focused
    // person.
    if (!persons.isActive() || persons.isEmpty()) return;
    const QString path =
        dialogs().openFile(QStringLiteral("Resim Seç"), QString(),
                           QStringLiteral("Jpeg Resim Dosyaları (*.jpg;*.jpeg)|*.jpg;*.jpeg"), this);
    if (path.isEmpty()) return;
    QString error;
    const QByteArray bytes = readJpeg(path, &error);
    // An empty result is always a refusal here; error then holds readJpeg's reason.
    if (bytes.isEmpty()) {
        dialogs().message(Warning, error, Dialogs::Icon::Warning, Dialogs::Ok, Dialogs::Ok, this);
        return;
    }
    try {
        // Only the focused row's field is set here; a failure from the dataset is shown to the
        // operator.
        persons.setValue(QStringLiteral("personelresmi"), bytes);
    } catch (const DbError& e) {
        dialogs().error(e, this);
    }
}

void TPersonelForm::clearPicture() {
    Dataset& persons = m_data.PersonelTable;
    if (!persons.isActive() || persons.isEmpty()) return;
    try {
        // A null value typed as QByteArray rather than an invalid QVariant, so the field is
        // cleared while keeping the blob's type.
        persons.setValue(QStringLiteral("personelresmi"), QVariant(QMetaType(QMetaType::QByteArray)));
    } catch (const DbError& e) {
        dialogs().error(e, this);
    }
}

void TPersonelForm::showSilinenPersoneller() {
    // TSilinenPersonelForm is created on the stack and freed when exec returns.
    TSilinenPersonelForm form(m_data, this);
    dialogs().exec(&form);
}

// Throws DbError with the reason before a special-permission row is posted; a null field skips its
// own check.
void TPersonelForm::checkSpecialPermission() {
    Dataset& ds = m_data.ozelizintable;
    const QVariant basla = ds.value(QStringLiteral("basla_saat"));
    const QVariant bitis = ds.value(QStringLiteral("bitis_saat"));
    // Equal times pass, and only an end before the start is refused: 09:00 to 09:00 is accepted,
    // 09:00 to 08:30 is not.
    if (!basla.isNull() && !bitis.isNull() && bitis.toTime() < basla.toTime())
        throw DbError(QStringLiteral("Bitiş saati başlangıç saatinden önce olamaz."));
    const QVariant adet = ds.value(QStringLiteral("adet"));
    // adet must lie between 0 and 127: 200 is refused, 127 is accepted.
    if (!adet.isNull() && (adet.toLongLong() < 0 || adet.toLongLong() > MaxTinyint))
        throw DbError(QStringLiteral("Adet 0 ile %1 arasında olmalıdır.").arg(MaxTinyint));
    const QVariant cihaz = ds.value(QStringLiteral("cihaz"));
    // The device number has the same range, so device 130 is refused with 127 and 130 in the
    // message.
    if (!cihaz.isNull() && (cihaz.toLongLong() < 0 || cihaz.toLongLong() > MaxTinyint))
        throw DbError(QStringLiteral("Özel izin en fazla %1 numaralı cihaza kadar verilebilir; %2 numaralı "
                                     "cihaz için kaydedilemez.")
                          .arg(MaxTinyint)
                          .arg(cihaz.toLongLong()));
}

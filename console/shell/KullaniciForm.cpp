/*
 * Edits the rows of the user dataset: a read-only grid picks the user, bound editors change name,
 * rights and checkboxes, an unbound password field supplies a new hash, and four checkable lists
 * edit the scope columns. fillLists builds the list choices from four code tables when the window
 * is shown, and loadUserLists loads the focused user's stored texts into them. A list click starts
 * an edit, sets m_editMark and keeps the resulting text in m_buffers, which beforePost writes into
 * the row. While m_editMark is set, moving to another user does not reload the lists. m_filling
 * keeps signals raised while widgets are refilled from counting as user edits.
 */
#include "console/shell/KullaniciForm.h"

#include "console/access/Rights.h"
#include "core/auth/PasswordHash.h"
#include "platform/db/Dataset.h"
#include "platform/db/DbError.h"
#include "platform/ui/Binders.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/DbNavigator.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormControls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcUsers, "veltrana.console.users")

namespace {
// The user-table column behind each list, indexed by the List enum; ListCount sizes every per-list
// array so they stay in step.
const char* const ListColumns[KullaniciForm::ListCount] = {"sirketyetki", "departmanyetki", "bolumyetki",
                                                           "grupyetki"};
// For each list, the rights slot whose checkbox is its "all" box, in List order; buildUi finds a
// slot's position here to decide whether that box gets a list beside it.
const int AllSlots[KullaniciForm::ListCount] = {Rights::TumSirket, Rights::TumDepartman, Rights::TumBolum,
                                                Rights::TumGrup};
// Used both as a radio caption and as the grid's shown text for programyetkisi 1 (and the next for
// 0), so the two always read the same.
const QString DrivesText = QStringLiteral("Bu kullanıcının açtığı program cihazları kontrol eder");
const QString OnlyProgramText = QStringLiteral("Bu kullanıcı sadece programı kontrol eder");
} // namespace

// m_users is a guarded pointer to the same user dataset, so the destructor can tell whether the
// dataset was destroyed first; buildUi runs before any handler is hooked because the handlers
// touch the widgets.
KullaniciForm::KullaniciForm(const Sources& sources, QWidget* parent)
    : QDialog(parent), m_src(sources), m_users(sources.usertable) {
    setObjectName(QStringLiteral("kullaniciform"));
    setWindowTitle(QStringLiteral("Kullanıcılar"));
    buildUi();

    Dataset* users = m_src.usertable;
    // A post the window makes writes the four lists as the window shows them; posts from elsewhere (the
    // first user at connection, the login's hash upgrade) are left as they are.
    m_handlerIds << users->addHandler(Dataset::Event::BeforePost, [this](Dataset& ds) { beforePost(ds); });
    // A finished post from this window ends its edit: afterPost clears the mark and the typed
    // password.
    m_handlerIds << users->addHandler(Dataset::Event::AfterPost, [this](Dataset& ds) { afterPost(ds); });
    // A cancelled edit throws away the buffered list changes, so the lists are reloaded from the
    // row's stored columns; the mark is cleared first so setBuffer writes nothing back.
    m_handlerIds << users->addHandler(Dataset::Event::AfterCancel, [this](Dataset&) {
        m_editMark = false;
        m_password->clear();
        loadUserLists();
    });
    connect(users, &Dataset::stateChanged, this, [this](Dataset::State s) {
        // Only the window's own edits: a post from elsewhere while it is hidden (the first user at
        // connection) would leave the mark set, and the lists would then stop following the focused user.
        if (isVisible() && (s == Dataset::State::Edit || s == Dataset::State::Insert)) m_editMark = true;
        // Runs on every state change, visible or not, so enabling always follows the current row.
        applyEnabling();
    });
    connect(users, &Dataset::currentChanged, this, &KullaniciForm::userMoved);
    // A changed value of the current row refreshes the radios and enabling only; the lists are not
    // reloaded, so pending list edits survive.
    connect(users, &Dataset::rowChanged, this, [this] {
        showRadio();
        applyEnabling();
    });
    // A reset of the dataset is handled like a move to another user.
    connect(users, &Dataset::reset, this, &KullaniciForm::userMoved);
}

// Handlers are removed only while the dataset still exists; once it is destroyed the guarded
// pointer is null and nothing is called on it.
KullaniciForm::~KullaniciForm() {
    if (m_users)
        for (int id : std::as_const(m_handlerIds))
            m_users->removeHandler(id);
}

void KullaniciForm::buildUi() {
    Dataset* users = m_src.usertable;
    m_model = new DatasetModel(users, this);
    // The grid only shows and selects; every change goes through the bound editors below.
    m_model->setReadOnly(true);
    m_model->addColumn(QStringLiteral("kullanici"), QStringLiteral("Kullanıcı Adı"));
    const int drivesCol =
        m_model->addColumn(QStringLiteral("programyetkisi"), QStringLiteral("Cihaz Kontrol Yetkisi"));
    m_model->setValueMap(drivesCol, {{1, DrivesText}, {0, OnlyProgramText}});
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("kullanicigrid"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_model->bindSelection(m_grid->selectionModel());
    FormControls::sortByHeader(m_grid);

    // Navigator without the moving buttons.
    using Nav = DbNavigator;
    auto* nav = Nav::editing(users, this);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("kullaniciedit"));
    new LineEditBinder(m_name, users, QStringLiteral("kullanici"));
    // Shows no characters and is not bound: a typed text becomes the new hash when the row is posted.
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("parolaedit"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("değiştirmek için yazın"));
    // textEdited fires only on typing, not on clear(), so clearing the field never starts an edit;
    // an edit is started only from Browse, leaving an insert in progress alone, and the typed text
    // is hashed in beforePost.
    connect(m_password, &QLineEdit::textEdited, this, [this] {
        if (m_src.usertable->state() == Dataset::State::Browse) m_src.usertable->edit();
    });
    m_yetki = new QComboBox(this);
    m_yetki->setObjectName(QStringLiteral("yetkicombo"));
    new ComboBinder(m_yetki, users, QStringLiteral("yetki"),
                    {{1, QStringLiteral("Tam Yetkili")}, {0, QStringLiteral("Yetkileri Sınırlandırılmış")}});
    // Switching the combo turns the rights group on or off along with yetki.
    connect(m_yetki, &QComboBox::currentIndexChanged, this, &KullaniciForm::applyEnabling);

    auto* top = new QFormLayout;
    top->addRow(QStringLiteral("Kullanıcı Adı"), m_name);
    top->addRow(QStringLiteral("Parola"), m_password);
    top->addRow(QStringLiteral("Program Yetkisi"), m_yetki);

    m_rightsGroup = new QGroupBox(QStringLiteral("Program kullanım yetkileri"), this);
    m_rightsGroup->setObjectName(QStringLiteral("yetkigrup"));
    auto* grid = new QGridLayout(m_rightsGroup);
    int row = 0;
    // Every slot from PersonelKartlari up to SlotCount gets a checkbox bound to its own column.
    for (int slot = Rights::PersonelKartlari; slot < Rights::SlotCount; ++slot) {
        auto* box = new QCheckBox(Rights::caption(slot), m_rightsGroup);
        box->setObjectName(Rights::column(slot) + QStringLiteral("box"));
        new CheckBoxBinder(box, users, Rights::column(slot));
        m_rightBoxes.insert(slot, box);
        // std::find gives the end when the slot is not in AllSlots, so listIndex is ListCount
        // then; e.g. Rights::TumBolum gives 2 (the Bolum list), any other slot gives 4 and a
        // full-width box.
        const int listIndex =
            int(std::find(std::begin(AllSlots), std::end(AllSlots), slot) - std::begin(AllSlots));
        if (listIndex < ListCount) {
            auto* list = new QListWidget(m_rightsGroup);
            list->setObjectName(QString::fromLatin1(ListColumns[listIndex]) + QStringLiteral("list"));
            list->setMaximumHeight(80);
            m_lists[listIndex] = list;
            m_allBoxes[listIndex] = box;
            const List which = List(listIndex);
            // itemChanged also fires while loadUserLists creates items and sets their check
            // states; m_filling drops those. An item's row equals its index in m_choices because
            // items are added in entries() order.
            connect(list, &QListWidget::itemChanged, this, [this, which, list](QListWidgetItem* item) {
                if (!m_filling) listItemChanged(which, list->row(item), item->checkState() == Qt::Checked);
            });
            // Toggling an "all" box enables or disables the list beside it.
            connect(box, &QCheckBox::toggled, this, &KullaniciForm::applyEnabling);
            grid->addWidget(box, row, 0, Qt::AlignTop);
            grid->addWidget(list, row, 1);
        } else {
            grid->addWidget(box, row, 0, 1, 2);
        }
        ++row;
    }

    auto* radioGroup = new QGroupBox(QStringLiteral("Cihaz Kontrol Yetkisi"), this);
    radioGroup->setObjectName(QStringLiteral("cihazkontrolgrup"));
    auto* radios = new QVBoxLayout(radioGroup);
    m_drives = new QRadioButton(DrivesText, radioGroup);
    m_drives->setObjectName(QStringLiteral("cihazkontrol1"));
    m_onlyProgram = new QRadioButton(OnlyProgramText, radioGroup);
    m_onlyProgram->setObjectName(QStringLiteral("cihazkontrol0"));
    radios->addWidget(m_drives);
    radios->addWidget(m_onlyProgram);
    // Ignores clicks while filling or with no row, and writes only when the value differs, so
    // clicking the already checked radio leaves the row as it is.
    auto setDrives = [this](int value) {
        if (m_filling || !m_src.usertable->isActive() || m_src.usertable->isEmpty()) return;
        if (m_src.usertable->value(QStringLiteral("programyetkisi")).toInt() != value)
            m_src.usertable->setValue(QStringLiteral("programyetkisi"), value);
    };
    // clicked fires only on a user click, never on the setChecked calls in showRadio.
    connect(m_drives, &QRadioButton::clicked, this, [setDrives] { setDrives(1); });
    connect(m_onlyProgram, &QRadioButton::clicked, this, [setDrives] { setDrives(0); });

    auto* left = new QVBoxLayout;
    left->addWidget(m_grid);
    left->addWidget(nav);
    left->addLayout(top);
    left->addWidget(radioGroup);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(m_rightsGroup, 1);
    resize(900, 600);
}

// A null or inactive code table leaves its list with no choices; the group table takes its caption
// from grup_adi, the others from aciklama, and every choice carries the row's id.
void KullaniciForm::fillLists() {
    const std::pair<Dataset*, const char*> sources[ListCount] = {{m_src.sirkettable, "aciklama"},
                                                                 {m_src.departmantable, "aciklama"},
                                                                 {m_src.bolumtable, "aciklama"},
                                                                 {m_src.gruptable, "grup_adi"}};
    for (int i = 0; i < ListCount; ++i) {
        m_choices[i].clear();
        Dataset* ds = sources[i].first;
        if (ds && ds->isActive())
            for (int r = 0; r < ds->rowCount(); ++r)
                m_choices[i].addEntry(ds->value(r, QString::fromLatin1(sources[i].second)).toString(),
                                      ds->value(r, QStringLiteral("id")).toLongLong());
    }
    // The choices have changed, so the focused user's texts are loaded into them again.
    loadUserLists();
}

void KullaniciForm::loadUserLists() {
    Dataset* users = m_src.usertable;
    // With no row each list loads an empty text.
    const bool haveRow = users->isActive() && !users->isEmpty();
    // m_filling stays set while the widgets are rebuilt, so itemChanged from new items is not
    // taken as a click.
    m_filling = true;
    for (int i = 0; i < ListCount; ++i) {
        m_choices[i].load(haveRow ? users->value(QString::fromLatin1(ListColumns[i])).toString() : QString());
        QListWidget* list = m_lists[i];
        list->clear();
        for (const ScopeChoices::Entry& e : m_choices[i].entries()) {
            auto* item = new QListWidgetItem(e.name, list);
            // No ItemIsEditable: an entry can be checked but its caption cannot be typed over.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            item->setCheckState(e.checked ? Qt::Checked : Qt::Unchecked);
            item->setToolTip(e.shortText());
        }
        // Keeps the buffer equal to what the list now shows, so a later post writes exactly that.
        setBuffer(List(i));
    }
    m_filling = false;
    showRadio();
    applyEnabling();
}

// The buffer always follows the choices; the column itself is written only during this window's
// own edit, so loading a user never changes the row.
void KullaniciForm::setBuffer(List which) {
    m_buffers[which] = m_choices[which].text();
    Dataset* users = m_src.usertable;
    if (m_editMark && users->isEditing())
        users->setValue(QString::fromLatin1(ListColumns[which]), m_buffers[which]);
}

void KullaniciForm::listItemChanged(List which, int index, bool checked) {
    Dataset* users = m_src.usertable;
    // A row of -1 or past the end, or no current user, changes nothing.
    if (index < 0 || index >= m_choices[which].size() || !users->isActive() || users->isEmpty()) return;
    try {
        if (!users->isEditing()) users->edit();
        // The mark is set before setBuffer, so setBuffer writes the column; a DbError from
        // starting the edit or writing the column is shown to the user.
        m_editMark = true;
        m_choices[which].setChecked(index, checked);
        setBuffer(which);
    } catch (const DbError& e) {
        dialogs().error(e, this);
    }
}

void KullaniciForm::userMoved() {
    // Cleared on every move, so a typed password never follows to another user.
    m_password->clear();
    // Another user focused while nothing is being edited: show that user's lists.
    if (!m_editMark)
        loadUserLists();
    else {
        showRadio();
        applyEnabling();
    }
}

// With no row v is -1, so both radios end unchecked.
void KullaniciForm::showRadio() {
    Dataset* users = m_src.usertable;
    const bool haveRow = users->isActive() && !users->isEmpty();
    const int v = haveRow ? users->value(QStringLiteral("programyetkisi")).toInt() : -1;
    const bool wasFilling = m_filling;
    m_filling = true;
    // An auto-exclusive radio cannot be unchecked by setChecked(false), so exclusivity is off
    // while both states are set and turned back on after; m_filling is saved and restored because
    // loadUserLists calls this with it already set.
    m_drives->setAutoExclusive(false);
    m_onlyProgram->setAutoExclusive(false);
    m_drives->setChecked(v == 1);
    m_onlyProgram->setChecked(v == 0);
    m_drives->setAutoExclusive(true);
    m_onlyProgram->setAutoExclusive(true);
    m_filling = wasFilling;
}

// Full rights means yetki 1; with no row the group stays enabled. E.g. yetki 0 with the TumGrup
// box checked: group enabled, the Grup list disabled, the other three enabled.
void KullaniciForm::applyEnabling() {
    Dataset* users = m_src.usertable;
    const bool haveRow = users->isActive() && !users->isEmpty();
    const bool full = haveRow && users->value(QStringLiteral("yetki")).toInt() == 1;
    // Full rights: the whole group with every box and list is off.
    m_rightsGroup->setEnabled(!full);
    for (int i = 0; i < ListCount; ++i)
        m_lists[i]->setEnabled(!full && !m_allBoxes[i]->isChecked());
}

// All four buffers overwrite the list columns on every post this window makes. An empty password
// field leaves sifre unchanged; a hash function that returns empty text makes this throw a
// DbError.
void KullaniciForm::beforePost(Dataset& ds) {
    if (!isVisible()) return;
    for (int i = 0; i < ListCount; ++i)
        ds.setValue(QString::fromLatin1(ListColumns[i]), m_buffers[i]);
    if (!m_password->text().isEmpty()) {
        const QString h = PasswordHash::hash(m_password->text());
        if (h.isEmpty()) throw DbError(QStringLiteral("Parola saklanamadı."));
        ds.setValue(QStringLiteral("sifre"), h);
    }
}

// The typed password is cleared, so the next post does not hash it again.
void KullaniciForm::afterPost(Dataset&) {
    if (!isVisible()) return;
    m_editMark = false;
    m_password->clear();
}

// The lists are rebuilt on every showing, so code-table rows added while the window was hidden
// appear.
void KullaniciForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    fillLists();
}

// The mark is cleared both before and after the cancel, so it ends false whatever the cancel's
// handlers do; the cancel reloads the lists through the AfterCancel handler, and they are then
// emptied below.
void KullaniciForm::closeDown() {
    m_editMark = false;
    if (m_users && m_users->isEditing()) m_src.usertable->cancel();
    m_editMark = false;
    m_filling = true;
    for (int i = 0; i < ListCount; ++i) {
        m_choices[i].clear();
        m_lists[i]->clear();
    }
    m_filling = false;
    m_password->clear();
}

// Accept, reject and Esc all pass through done, so closeDown runs while the window is still
// visible.
void KullaniciForm::done(int result) {
    closeDown();
    QDialog::done(result);
}

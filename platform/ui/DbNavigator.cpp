/*
 * Builds a row of tool buttons that drive a Dataset. Each click goes through press, which runs the
 * window's BeforeAction handler and then runAction, shows any DbError or std::exception in the
 * error box, and refreshes the buttons through updateButtons. setDataset reconnects updateButtons
 * to the dataset's state, current-row, reset and row signals, and updateButtons does nothing after
 * setFollowsState(false). Once the navigator is shown with a dataset, guardWindow attaches one
 * CloseGuard to its top-level window. That guard calls the static confirmClose, which walks every
 * navigator in the window and asks whether to save pending edits.
 */
#include "platform/ui/DbNavigator.h"

#include "platform/db/Dataset.h"
#include "platform/db/DbError.h"
#include "platform/ui/Dialogs.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>
#include <exception>

namespace {
// Holds, for each button, its object-name suffix, its default picture text and its default tool
// tip.
struct ButtonInfo {
    const char* name;
    const char* glyph;
    const char* hint;
};
// Row i describes Button(i), because the constructor and buttonName index this table by the enum
// value, so its order must follow the enum.
const ButtonInfo Buttons[DbNavigator::ButtonCount] = {
    {"First", "|◀", "İlk Kayıt"},   {"Prior", "◀", "Önceki Kayıt"},
    {"Next", "▶", "Sonraki Kayıt"}, {"Last", "▶|", "Son Kayıt"},
    {"Insert", "+", "Yeni Kayıt"},  {"Delete", "−", "Kaydı Sil"},
    {"Edit", "▲", "Düzenle"},       {"Post", "✔", "Kaydet"},
    {"Cancel", "✘", "İptal"},       {"Refresh", "↻", "Yenile / Tazele"},
};

// Every CloseGuard gets this object name, so guardWindow can find an existing guard among the
// window's direct children and not add a second one.
const char* const GuardName = "kayitkorumasi";

// Watches one window for Esc (a dialog closes on it) and the close box, and lets it close only when
// DbNavigator::confirmClose agrees. A window's own closing button asks confirmClose itself.
class CloseGuard : public QObject {
public:
    // The guard is parented to the watched window, so it is destroyed together with it.
    explicit CloseGuard(QWidget* window) : QObject(window), m_window(window) {
        setObjectName(QLatin1String(GuardName));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_window || !m_window->isVisible()) return false;
        if (event->type() == QEvent::KeyPress) {
            // Only a QDialog closes on Esc, so for any other window, and for any key other than
            // Cancel, the event goes on as usual.
            if (!qobject_cast<QDialog*>(m_window) ||
                !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel))
                return false;
            // Returning true swallows the key, which keeps the dialog open when confirmClose
            // refuses; when it agrees, the key reaches the dialog and the dialog closes itself.
            return !DbNavigator::confirmClose(m_window);
        }
        // Ignoring the close event and consuming it keeps the window open.
        if (event->type() == QEvent::Close && !DbNavigator::confirmClose(m_window)) {
            event->ignore();
            return true;
        }
        return false;
    }

private:
    QWidget* m_window;
};
} // namespace

// All ButtonCount buttons are created, so button(b) is never null; only the ones listed in shown
// are visible, and the rest exist hidden.
DbNavigator::DbNavigator(Dataset* dataset, const QList<Button>& shown, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (int i = 0; i < ButtonCount; ++i) {
        const Button b = Button(i);
        auto* tb = new QToolButton(this);
        tb->setObjectName(QStringLiteral("nav") + QLatin1String(Buttons[i].name));
        tb->setText(QString::fromUtf8(Buttons[i].glyph));
        tb->setMinimumWidth(26);
        tb->setVisible(shown.contains(b));
        // Clicks go through press rather than runAction, so the window's handler and the error box
        // apply to them.
        connect(tb, &QToolButton::clicked, this, [this, b] { press(b); });
        m_buttons[i] = tb;
        // setHint reads m_buttons, so the button must be stored before this call.
        setHint(b, QString::fromUtf8(Buttons[i].hint));
        layout->addWidget(tb);
    }
    layout->addStretch();
    // setDataset comes last because updateButtons touches every entry of m_buttons.
    setDataset(dataset);
}

DbNavigator::~DbNavigator() = default;

Dataset* DbNavigator::dataset() const {
    return m_dataset;
}

DbNavigator* DbNavigator::withCaptions(Dataset* dataset, std::initializer_list<Caption> captions,
                                       QWidget* parent, const QString& namePrefix) {
    QList<Button> shown;
    for (const Caption& c : captions)
        shown << c.button;
    auto* nav = new DbNavigator(dataset, shown, parent);
    // Text buttons keep the layout's usual spacing, and the row its buttons' height, as a row of buttons laid
    // straight into the window.
    nav->layout()->setSpacing(-1);
    nav->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Turning state tracking off enables every button at once, hidden ones included.
    nav->setFollowsState(false);
    for (int i = 0; i < ButtonCount; ++i)
        nav->m_buttons[i]->setObjectName(namePrefix + QLatin1String(Buttons[i].name));
    for (const Caption& c : captions)
        nav->setCaption(c.button, QString::fromUtf8(c.text), c.hint ? QString::fromUtf8(c.hint) : QString());
    return nav;
}

DbNavigator* DbNavigator::editing(Dataset* dataset, QWidget* parent) {
    return withCaptions(dataset,
                        {{Insert, "Ekle"},
                         {Delete, "Sil"},
                         {Edit, "Düzenle"},
                         {Post, "Kaydet"},
                         {Cancel, "Vazgeç"},
                         {Refresh, "Yenile"}},
                        parent);
}

QString DbNavigator::buttonName(Button b) {
    // Values out of range, ButtonCount among them, give an empty string.
    return b >= 0 && b < ButtonCount ? QLatin1String(Buttons[b].name) : QString();
}

void DbNavigator::setHint(Button b, const QString& hint) {
    m_buttons[b]->setToolTip(hint);
    m_buttons[b]->setAccessibleName(hint.trimmed());
}

void DbNavigator::setCaption(Button b, const QString& caption, const QString& hint) {
    QToolButton* tb = m_buttons[b];
    tb->setText(caption);
    // Drops the 26-pixel minimum that was set for the pictures, so the caption alone decides the
    // width.
    tb->setMinimumWidth(0);
    tb->setAccessibleName(caption);
    tb->setToolTip(hint);
}

void DbNavigator::setFollowsState(bool follows) {
    m_followsState = follows;
    if (follows) {
        updateButtons();
        return;
    }
    // After this, dataset signals still call updateButtons, but it returns at once, so the buttons
    // stay enabled.
    for (QToolButton* tb : m_buttons)
        tb->setEnabled(true);
}

void DbNavigator::setDataset(Dataset* dataset) {
    // The previous dataset's connections are dropped first, so a dataset that was swapped out no
    // longer refreshes these buttons.
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataset = dataset;
    if (dataset) {
        // An already shown navigator guards its window now; otherwise showEvent does it later.
        if (isVisible()) guardWindow();
        m_connections << connect(dataset, &Dataset::stateChanged, this, &DbNavigator::updateButtons)
                      << connect(dataset, &Dataset::currentChanged, this, &DbNavigator::updateButtons)
                      << connect(dataset, &Dataset::reset, this, &DbNavigator::updateButtons)
                      << connect(dataset, &Dataset::rowRemoved, this, &DbNavigator::updateButtons)
                      << connect(dataset, &Dataset::rowInserted, this, &DbNavigator::updateButtons);
    }
    // Also runs with a null dataset, which disables every button while the navigator follows the
    // state.
    updateButtons();
}

void DbNavigator::updateButtons() {
    if (!m_followsState) return;
    Dataset* ds = m_dataset;
    const bool active = ds && ds->isActive();
    const bool writable = active && !ds->isReadOnly();
    const bool editing = active && ds->isEditing();
    const bool rows = active && !ds->isEmpty();
    const bool up = rows && ds->currentRow() > 0;
    // With 5 rows on row 0, First and Prior are off and Next and Last are on; on row 4 it is the
    // reverse; with a single row all four are off.
    const bool down = rows && ds->currentRow() < ds->rowCount() - 1;
    m_buttons[First]->setEnabled(up);
    m_buttons[Prior]->setEnabled(up);
    m_buttons[Next]->setEnabled(down);
    m_buttons[Last]->setEnabled(down);
    m_buttons[Insert]->setEnabled(writable);
    m_buttons[Delete]->setEnabled(writable && rows);
    // Edit applies only while not already editing; Post and Cancel apply only while editing.
    m_buttons[Edit]->setEnabled(writable && rows && !editing);
    m_buttons[Post]->setEnabled(writable && editing);
    m_buttons[Cancel]->setEnabled(writable && editing);
    m_buttons[Refresh]->setEnabled(active);
}

void DbNavigator::runAction(Button b) {
    Dataset* ds = m_dataset;
    // Without a dataset every action does nothing, so the window's handler must do the work.
    if (!ds) return;
    switch (b) {
    case First:
        ds->first();
        break;
    case Prior:
        ds->prior();
        break;
    case Next:
        ds->next();
        break;
    case Last:
        ds->last();
        break;
    case Insert:
        ds->append();
        break;
    case Delete:
        // The question is asked only when there is a row; answering No removes nothing.
        if (!ds->isEmpty() &&
            dialogs().ask(QString(), QStringLiteral("Kayıt silinsin mi?"), Dialogs::Icon::Question, window()))
            ds->remove();
        break;
    case Edit:
        ds->edit();
        break;
    case Post:
        ds->post();
        break;
    case Cancel:
        ds->cancel();
        break;
    case Refresh:
        ds->refresh();
        break;
    case ButtonCount:
        break;
    }
}

void DbNavigator::press(Button b) {
    // With neither a dataset nor a handler, nothing can act.
    if (!m_dataset && !m_before) return;
    try {
        // A false from the handler returns at once, skipping both the action and the refresh at
        // the end.
        if (m_before && !m_before(b)) return;
        runAction(b);
    } catch (const DbError& e) {
        // After the error box, control falls through to the refresh, so the buttons match whatever
        // state the failed call left.
        dialogs().error(e, window());
    } catch (const std::exception& e) {
        dialogs().error(QString::fromLocal8Bit(e.what()), window());
    }
    updateButtons();
}

void DbNavigator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The guard is added at show time, when window() is the final top-level window.
    guardWindow();
}

void DbNavigator::guardWindow() {
    // Shown, the navigator sits in its final window.
    QWidget* w = window();
    // When w is the navigator itself, it has no enclosing window to guard.
    if (!m_dataset || w == this) return;
    if (!w->findChild<QObject*>(QLatin1String(GuardName), Qt::FindDirectChildrenOnly)) new CloseGuard(w);
}

// Covers every DbNavigator anywhere under the window; a dataset shared by several navigators is
// asked about only once.
bool DbNavigator::confirmClose(QWidget* window) {
    QList<Dataset*> asked;
    const QList<DbNavigator*> navigators = window->findChildren<DbNavigator*>();
    for (DbNavigator* nav : navigators) {
        // Held in a QPointer so that the checks after press notice if the dataset was destroyed
        // during the post.
        const QPointer<Dataset> ds = nav->dataset();
        if (!ds || asked.contains(ds.data()) || !ds->isEditing() || !ds->isModified()) continue;
        asked << ds.data();
        const Dialogs::Button answer = dialogs().message(
            QString(), QStringLiteral("Değişiklikler kaydedilsin mi?"), Dialogs::Icon::Question,
            Dialogs::Buttons(Dialogs::Yes) | Dialogs::No | Dialogs::Cancel, Dialogs::Yes, window);
        if (answer == Dialogs::Yes) {
            // The window's own checks apply; a refused or failed post keeps the window open.
            nav->press(Post);
            // If the record is still being edited and still modified after press, the handler
            // refused or the post failed.
            if (ds && ds->isEditing() && ds->isModified()) return false;
        } else if (answer == Dialogs::No) {
            try {
                // If cancelling fails, the error is shown and the window stays open.
                ds->cancel();
            } catch (const DbError& e) {
                dialogs().error(e, window);
                return false;
            }
        } else {
            // Vazgeç, or closing the box, gives Cancel, because escapeOf prefers Cancel; the
            // window then stays open.
            return false;
        }
    }
    // Also true when no navigator has pending changes.
    return true;
}

/*
 * Binds editor widgets to one field of a dataset's current row, in both directions. FieldBinder
 * listens for row moves, resets, state changes and changes to the current row, and calls refresh,
 * which passes the value to the subclass's show. Each subclass connects its widget's edit signal
 * to store, which sets the field and turns a DbError into an operator message. The m_updating flag
 * stops the two directions feeding each other: a widget signal raised while show runs stores
 * nothing, and a dataset signal raised while store runs refreshes nothing. Each subclass calls
 * refresh at the end of its own constructor, after its connections and list entries exist, because
 * show is virtual and cannot be reached from the base constructor.
 */
#include "platform/ui/Binders.h"

#include "platform/ui/DatasetModel.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormControls.h"
#include "platform/ui/TurkishOrder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

// The binder is the editor's child, so it is deleted with the editor. The dataset and the editor
// are held through QPointer, which is why refresh and store check them for null first.
FieldBinder::FieldBinder(QWidget* editor, Dataset* dataset, const QString& field)
    : QObject(editor), m_dataset(dataset), m_field(field), m_editor(editor) {
    connect(dataset, &Dataset::currentChanged, this, &FieldBinder::refresh);
    connect(dataset, &Dataset::reset, this, &FieldBinder::refresh);
    connect(dataset, &Dataset::stateChanged, this, &FieldBinder::refresh);
    // Only a change to the row on screen matters: a change to row 5 while row 2 is current leaves
    // the editor alone.
    connect(dataset, &Dataset::rowChanged, this, [this](int row) {
        if (m_dataset && row == m_dataset->currentRow()) refresh();
    });
}

void FieldBinder::refresh() {
    if (m_updating || !m_editor || !m_dataset) return;
    m_updating = true;
    // An inactive dataset disables the editor and shows a null value. A field name the dataset
    // lacks also shows null, which leaves the editor empty or with no selection.
    m_editor->setEnabled(m_dataset->isActive());
    const QVariant v =
        m_dataset->isActive() && m_dataset->hasField(m_field) ? m_dataset->value(m_field) : QVariant();
    show(v);
    m_updating = false;
}

// While show is filling the widget, a value echoed back by the widget's signal is answered with
// true and not written, so showing a row never puts it into edit state.
bool FieldBinder::store(const QVariant& value, QString* error) {
    if (m_updating || !m_dataset) return true;
    m_updating = true;
    QString message;
    try {
        m_dataset->setValue(m_field, value);
    } catch (const DbError& e) {
        message = e.operatorMessage();
    }
    // The flag is cleared before the error box opens so that the refresh below can run; otherwise
    // refresh would return at once and the editor would keep the refused value.
    m_updating = false;
    if (message.isEmpty()) return true;
    // With an error pointer the caller chooses when to report (LineEditBinder waits until the
    // editor is left). Without one the box appears now and refresh restores the stored value.
    if (error) {
        *error = message;
    } else {
        dialogs().error(message, m_editor);
        refresh();
    }
    return false;
}

// Line edit: every keystroke goes to the field, so a post from anywhere sees the text as typed. A text the
// field refuses (letters in a number) is reported once the editor is left.
LineEditBinder::LineEditBinder(QLineEdit* edit, Dataset* dataset, const QString& field)
    : FieldBinder(edit, dataset, field) {
    // textEdited is raised only by typing, not by setText in show, so showing a value never stores
    // it again.
    connect(edit, &QLineEdit::textEdited, this, &LineEditBinder::edited);
    connect(edit, &QLineEdit::editingFinished, this, &LineEditBinder::finished);
    refresh();
}

QLineEdit* LineEditBinder::edit() const {
    return static_cast<QLineEdit*>(m_editor.data());
}

// Each keystroke is stored, and only the latest refusal is kept. A later accepted keystroke clears
// it, so only a text still refused when the editor is left gets reported.
void LineEditBinder::edited(const QString& text) {
    const QString t = m_upper ? FormControls::keepUpperCase(edit(), text) : text;
    QString error;
    m_invalidMessage = store(t, &error) ? QString() : error;
}

void LineEditBinder::finished() {
    if (m_invalidMessage.isEmpty()) return;
    const QString message = m_invalidMessage;
    // Cleared before the box opens so the message is reported once; refresh then replaces the
    // refused text with the stored value.
    m_invalidMessage.clear();
    dialogs().error(message, m_editor);
    refresh();
}

void LineEditBinder::show(const QVariant& value) {
    const QString text = DatasetModel::defaultText(value);
    // The text is replaced only when it differs, so refreshing an unchanged value leaves the
    // cursor and selection where they are. Any refusal pending from the previous text is dropped.
    if (edit()->text() != text) edit()->setText(text);
    m_invalidMessage.clear();
}

PlainTextBinder::PlainTextBinder(QPlainTextEdit* edit, Dataset* dataset, const QString& field)
    : FieldBinder(edit, dataset, field) {
    // textChanged also fires for setPlainText in show; store returns at once then, because
    // m_updating is set.
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit] { store(edit->toPlainText()); });
    refresh();
}

void PlainTextBinder::show(const QVariant& value) {
    auto* edit = static_cast<QPlainTextEdit*>(m_editor.data());
    const QString text = value.toString();
    if (edit->toPlainText() != text) edit->setPlainText(text);
}

namespace {
// Selects the entry whose data equals the field's value; none for a null or unlisted value.
void selectByData(QComboBox* combo, const QVariant& value) {
    int found = -1;
    // The null test sits in the loop condition, so a null value skips the search and
    // setCurrentIndex(-1) clears the selection. The first matching entry wins.
    for (int i = 0; i < combo->count() && !value.isNull(); ++i)
        if (DatasetFilter::compare(combo->itemData(i), value) == 0) {
            found = i;
            break;
        }
    combo->setCurrentIndex(found);
}

} // namespace

ComboBinder::ComboBinder(QComboBox* combo, Dataset* dataset, const QString& field, const Items& items)
    : FieldBinder(combo, dataset, field) {
    combo->clear();
    for (const auto& [value, text] : items)
        combo->addItem(text, value);
    // activated is raised only by the operator's choice, not by setCurrentIndex in show, so
    // selecting the stored value writes nothing back.
    connect(combo, &QComboBox::activated, this, [this, combo](int index) {
        if (index >= 0) store(combo->itemData(index));
    });
    refresh();
}

void ComboBinder::show(const QVariant& value) {
    selectByData(static_cast<QComboBox*>(m_editor.data()), value);
}

LookupComboBinder::LookupComboBinder(QComboBox* combo, Dataset* dataset, const QString& field,
                                     Dataset* lookup, const QString& keyField, const QString& displayField)
    : FieldBinder(combo, dataset, field), m_lookup(lookup), m_keyField(keyField),
      m_displayField(displayField) {
    connect(combo, &QComboBox::activated, this, [this, combo](int index) {
        if (index >= 0) store(combo->itemData(index));
    });
    // Any reset, row change or row removal in the lookup rebuilds the whole list.
    connect(lookup, &Dataset::reset, this, &LookupComboBinder::reload);
    connect(lookup, &Dataset::rowChanged, this, &LookupComboBinder::reload);
    connect(lookup, &Dataset::rowRemoved, this, &LookupComboBinder::reload);
    reload();
}

void LookupComboBinder::reload() {
    auto* combo = static_cast<QComboBox*>(m_editor.data());
    if (!combo) return;
    // The blocker lasts to the end of reload, so clearing, refilling and the selection made by
    // refresh raise no combo signals.
    const QSignalBlocker block(combo);
    combo->clear();
    // If the lookup is inactive or lacks either field, the list stays empty and the field's value
    // selects nothing. Rows are added in the order rowsByText gives for the display field.
    if (m_lookup && m_lookup->isActive() && m_lookup->hasField(m_keyField) &&
        m_lookup->hasField(m_displayField))
        for (int r : TurkishOrder::rowsByText(*m_lookup, m_displayField))
            combo->addItem(DatasetModel::defaultText(m_lookup->value(r, m_displayField)),
                           m_lookup->value(r, m_keyField));
    refresh();
}

void LookupComboBinder::show(const QVariant& value) {
    selectByData(static_cast<QComboBox*>(m_editor.data()), value);
}

CheckBoxBinder::CheckBoxBinder(QCheckBox* box, Dataset* dataset, const QString& field,
                               const QVariant& checked, const QVariant& unchecked)
    : FieldBinder(box, dataset, field), m_checked(checked), m_unchecked(unchecked) {
    // toggled also fires for setChecked in show, where store does nothing.
    connect(box, &QCheckBox::toggled, this, [this](bool on) { store(on ? m_checked : m_unchecked); });
    refresh();
}

void CheckBoxBinder::show(const QVariant& value) {
    auto* box = static_cast<QCheckBox*>(m_editor.data());
    // Any value other than m_checked, including null, shows unticked. With the defaults, a stored
    // 2 shows unticked, and ticking then unticking it stores 0.
    box->setChecked(!value.isNull() && DatasetFilter::compare(value, m_checked) == 0);
}

DateEditBinder::DateEditBinder(DateBox* edit, Dataset* dataset, const QString& field)
    : FieldBinder(edit, dataset, field) {
    connect(edit, &DateBox::dateChanged, this, [this](const QDate& d) {
        // An invalid date is stored as a null QVariant of QDate type, not as an untyped null.
        store(d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate)));
    });
    refresh();
}

void DateEditBinder::show(const QVariant& value) {
    static_cast<DateBox*>(m_editor.data())->setDate(value.toDate());
}

TimeEditBinder::TimeEditBinder(TimeBox* edit, Dataset* dataset, const QString& field)
    : FieldBinder(edit, dataset, field) {
    connect(edit, &TimeBox::timeChanged, this, [this](const QTime& t) {
        // An invalid time stores nothing, so the field keeps its previous time.
        if (t.isValid()) store(t);
    });
    refresh();
}

void TimeEditBinder::show(const QVariant& value) {
    static_cast<TimeBox*>(m_editor.data())->setTime(value.toTime());
}

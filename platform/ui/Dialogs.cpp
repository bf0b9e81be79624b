/*
 * Implements the dialog service. instance returns the implementation set with install, or else a
 * function-static QtDialogs. The helpers warning, information, ask and error all go through the
 * virtual message, so a ScriptedDialogs sees them as message calls. QtDialogs maps the Button
 * flags onto QMessageBox standard buttons with Turkish texts, and it turns design-style filters
 * into Qt filters through qtFilter. ScriptedDialogs records each call and answers from its queues;
 * it installs itself on construction and puts back the previous implementation on destruction.
 */
#include "platform/ui/Dialogs.h"
#include "platform/db/DbError.h"
#include "platform/ui/ProgramUi.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>

// Logging category for the server texts of database errors and for scripted calls that have no
// answer.
Q_LOGGING_CATEGORY(lcDialogs, "veltrana.ui.dialogs")

namespace {
// Not owned; null means the Qt implementation is in use.
Dialogs* g_installed = nullptr;

// Picks the button that Esc or closing the box stands for: the first button of this order that is
// present. For example, Yes|No gives No, Ok alone gives Ok, and an empty set gives NoButton.
Dialogs::Button escapeOf(Dialogs::Buttons buttons) {
    // Cancel first: in a Yes/No/Cancel question, Esc keeps things as they are rather than answering No.
    for (Dialogs::Button b : {Dialogs::Cancel, Dialogs::No, Dialogs::Abort, Dialogs::Ignore, Dialogs::Ok,
                              Dialogs::Yes, Dialogs::Retry})
        if (buttons.testFlag(b)) return b;
    return Dialogs::NoButton;
}

// Counts the seven flag bits from Ok (0x1) to Ignore (0x40); for example, Yes|No|Cancel gives 3.
int buttonCount(Dialogs::Buttons buttons) {
    int n = 0;
    for (int bit = 0; bit < 7; ++bit)
        if (buttons.testFlag(Dialogs::Button(1 << bit))) ++n;
    return n;
}
} // namespace

Dialogs& Dialogs::instance() {
    if (g_installed) return *g_installed;
    // The fallback is built on first use and lives until the program exits.
    static QtDialogs qt;
    return qt;
}

void Dialogs::install(Dialogs* dialogs) {
    // Simply replaces the current one; ScriptedDialogs remembers the previous implementation
    // itself.
    g_installed = dialogs;
}

Dialogs* Dialogs::installed() {
    return g_installed;
}

Dialogs& dialogs() {
    return Dialogs::instance();
}

void Dialogs::warning(const QString& caption, const QString& text, QWidget* parent) {
    message(caption, text, Icon::Warning, Ok, Ok, parent);
}

void Dialogs::information(const QString& caption, const QString& text, QWidget* parent) {
    message(caption, text, Icon::Information, Ok, Ok, parent);
}

bool Dialogs::ask(const QString& caption, const QString& text, Icon icon, QWidget* parent) {
    // Closing the box counts as No, the escape button of Yes|No, so ask returns false.
    return message(caption, text, icon, Buttons(Yes) | No, Yes, parent) == Yes;
}

void Dialogs::error(const QString& text, QWidget* parent) {
    message(ProgramUi::title(), text, Icon::Critical, Ok, Ok, parent);
}

void Dialogs::error(const DbError& failure, QWidget* parent) {
    const QString text = failure.operatorMessage();
    const QString server = failure.message();
    qCWarning(lcDialogs).noquote() << "shown as" << text << "- the server said:" << server;
    // When the operator's sentence equals the server's text, the details are left empty and the
    // box shows no details button.
    message(ProgramUi::title(), text, Icon::Critical, Ok, Ok, parent, text == server ? QString() : server);
}

// Example: "Excel (*.xls)|*.xls;*.xlsx" has one pair; the description drops "(*.xls)", the
// patterns become "*.xls *.xlsx", and the result is "Excel (*.xls *.xlsx)".
QString Dialogs::qtFilter(const QString& designFilter) {
    const QStringList parts = designFilter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are read in description/pattern pairs, and a trailing part without a pair is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // Qt takes the patterns from the parentheses of the description, separated by blanks.
        QString description = parts[i].trimmed();
        const qsizetype paren = description.lastIndexOf(QLatin1Char('('));
        // With paren > 0, a description that starts with '(' is kept whole.
        if (paren > 0 && description.endsWith(QLatin1Char(')')))
            description = description.left(paren).trimmed();
        QString patterns = parts[i + 1].trimmed();
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(description, patterns);
    }
    // A filter with no '|' at all goes to Qt unchanged.
    if (out.isEmpty() && !designFilter.isEmpty()) out << designFilter;
    return out.join(QStringLiteral(";;"));
}

Dialogs::Button QtDialogs::message(const QString& caption, const QString& text, Icon icon, Buttons buttons,
                                   Button defaultButton, QWidget* parent, const QString& details) {
    QMessageBox box(parent);
    // setDetailedText adds the box's details button, so it is called only when there is text to
    // show.
    if (!details.isEmpty()) box.setDetailedText(details);
    // A box without a caption of its own shows the program's title; a blank keeps the window system from
    // putting the program's file name there before the title is known.
    const QString title = caption.isEmpty() ? ProgramUi::title() : caption;
    box.setWindowTitle(title.isEmpty() ? QStringLiteral(" ") : title);
    box.setText(text);
    switch (icon) {
    case Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    struct Map {
        Button ours;
        QMessageBox::StandardButton qt;
        const char* text;
    };
    // Buttons are added to the box in the order of this table.
    static const Map map[] = {
        {Ok, QMessageBox::Ok, "Tamam"},          {Cancel, QMessageBox::Cancel, "İptal"},
        {Yes, QMessageBox::Yes, "Evet"},         {No, QMessageBox::No, "Hayır"},
        {Abort, QMessageBox::Abort, "Durdur"},   {Retry, QMessageBox::Retry, "Yeniden Dene"},
        {Ignore, QMessageBox::Ignore, "Yoksay"},
    };
    // A box always gets at least an OK button.
    if (buttons == NoButton) buttons = Ok;
    for (const Map& m : map) {
        if (!buttons.testFlag(m.ours)) continue;
        QPushButton* b = box.addButton(m.qt);
        b->setText(QString::fromUtf8(m.text));
        // Beside Evet and Hayır, Cancel means "do neither".
        if (m.ours == Cancel && buttons.testFlag(Yes) && buttons.testFlag(No))
            b->setText(QStringLiteral("Vazgeç"));
        if (m.ours == defaultButton) box.setDefaultButton(b);
        // Only the button that escapeOf picks becomes the escape button, so Esc returns the same
        // answer that message falls back to.
        if (m.ours == escapeOf(buttons)) box.setEscapeButton(b);
    }
    box.exec();
    // When the box is closed, clickedButton is the escape button, so the result maps back through
    // the same table.
    const auto pressed = box.standardButton(box.clickedButton());
    for (const Map& m : map)
        if (m.qt == pressed) return m.ours;
    // A result that matches no entry falls back to the escape button.
    return escapeOf(buttons);
}

QString QtDialogs::openFile(const QString& caption, const QString& folder, const QString& filter,
                            QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, caption, folder, qtFilter(filter));
}

QString QtDialogs::saveFile(const QString& caption, const QString& proposed, const QString& filter,
                            const QString& defaultSuffix, QWidget* parent) {
    QFileDialog d(parent, caption, proposed, qtFilter(filter));
    d.setAcceptMode(QFileDialog::AcceptSave);
    // With a default suffix set, a name typed without an extension gets that suffix.
    if (!defaultSuffix.isEmpty()) d.setDefaultSuffix(defaultSuffix);
    if (!proposed.isEmpty()) d.selectFile(proposed);
    // A rejected dialog, or one with no selection, returns an empty string, which callers take as
    // cancelled.
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
    return d.selectedFiles().first();
}

int QtDialogs::exec(QDialog* dialog) {
    return dialog->exec();
}

// Remembers what was installed before, so nested scripts put each other back in order.
ScriptedDialogs::ScriptedDialogs() : m_previous(Dialogs::installed()) {
    Dialogs::install(this);
}

ScriptedDialogs::~ScriptedDialogs() {
    // Restores only while this script is still the installed one, so it never overwrites a script
    // installed after it.
    if (Dialogs::installed() == this) Dialogs::install(m_previous);
}

QString ScriptedDialogs::buttonName(Button b) {
    switch (b) {
    case Ok:
        return QStringLiteral("Ok");
    case Cancel:
        return QStringLiteral("Cancel");
    case Yes:
        return QStringLiteral("Yes");
    case No:
        return QStringLiteral("No");
    case Abort:
        return QStringLiteral("Abort");
    case Retry:
        return QStringLiteral("Retry");
    case Ignore:
        return QStringLiteral("Ignore");
    case NoButton:
        break;
    }
    // NoButton, and any value that is not a single known flag, give "None".
    return QStringLiteral("None");
}

QStringList ScriptedDialogs::messages() const {
    QStringList out;
    for (const Record& r : m_records)
        if (r.kind == Kind::Message) out << r.text;
    return out;
}

void ScriptedDialogs::clear() {
    m_records.clear();
    m_buttons.clear();
    m_files.clear();
    m_dialogs.clear();
    m_unanswered = 0;
}

Dialogs::Button ScriptedDialogs::message(const QString& caption, const QString& text, Icon icon,
                                         Buttons buttons, Button defaultButton, QWidget*,
                                         const QString& details) {
    // Uses the same default as QtDialogs, so the recorded buttons match what a real box would
    // show.
    if (buttons == NoButton) buttons = Ok;
    Record r;
    r.kind = Kind::Message;
    r.caption = caption;
    r.text = text;
    r.details = details;
    r.icon = icon;
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    Button answer;
    // A box with one button answers itself and uses no queued answer, so OK boxes need no answer()
    // call.
    if (buttonCount(buttons) == 1) {
        answer = escapeOf(buttons);
    } else if (!m_buttons.isEmpty()) {
        // The queued answer is returned even when the box lacks that button; only a warning is
        // logged.
        answer = m_buttons.takeFirst();
        if (!buttons.testFlag(answer))
            qCWarning(lcDialogs).noquote()
                << "scripted answer" << buttonName(answer) << "is not a button of" << text;
    } else {
        ++m_unanswered;
        // Falls back to the escape button, as closing a real box would.
        answer = escapeOf(buttons);
        qCWarning(lcDialogs).noquote() << "no scripted answer for:" << text;
    }
    r.answer = buttonName(answer);
    m_records << r;
    return answer;
}

// An empty queue counts as unanswered and returns an empty name, which callers read as cancelled.
QString ScriptedDialogs::nextFile() {
    if (m_files.isEmpty()) {
        ++m_unanswered;
        return {};
    }
    return m_files.takeFirst();
}

QString ScriptedDialogs::openFile(const QString& caption, const QString& folder, const QString& filter,
                                  QWidget*) {
    Record r;
    r.kind = Kind::OpenFile;
    r.caption = caption;
    // The text field holds the start folder here and the proposed name in saveFile.
    r.text = folder;
    r.filter = filter;
    r.answer = nextFile();
    m_records << r;
    return r.answer;
}

QString ScriptedDialogs::saveFile(const QString& caption, const QString& proposed, const QString& filter,
                                  const QString&, QWidget*) {
    Record r;
    r.kind = Kind::SaveFile;
    r.caption = caption;
    r.text = proposed;
    r.filter = filter;
    r.answer = nextFile();
    m_records << r;
    return r.answer;
}

int ScriptedDialogs::exec(QDialog* dialog) {
    Record r;
    r.kind = Kind::Dialog;
    r.caption = dialog->windowTitle();
    r.dialogName = dialog->objectName();
    m_records << r;
    // An index is kept rather than a reference because the handler's own boxes append to
    // m_records, which may reallocate it.
    const qsizetype at = m_records.size() - 1; // the handler may raise boxes of its own
    // With no handler queued, the dialog counts as rejected.
    int result = QDialog::Rejected;
    if (m_dialogs.isEmpty()) {
        ++m_unanswered;
        qCWarning(lcDialogs).noquote() << "no scripted answer for the window" << dialog->objectName();
    } else {
        auto handler = m_dialogs.takeFirst();
        result = handler(dialog);
    }
    // Sets the result, so callers can read dialog->result() as they would after a real exec.
    dialog->setResult(result);
    // The answer is recorded as a number, for example "1" for QDialog::Accepted.
    m_records[at].answer = QString::number(result);
    return result;
}

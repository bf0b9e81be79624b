#pragma once

#include <QFlags>
#include <QList>
#include <QString>
#include <functional>

class DbError;
class QDialog;
class QWidget;

// Every message box, question, file dialog and modal window of the programs goes through this service.
// The programs use the Qt implementation; tests install a ScriptedDialogs, which records each call and
// answers from a queue, so every flow with a question runs headless.
class Dialogs {
public:
    enum class Icon { None, Information, Warning, Critical, Question };
    enum Button {
        NoButton = 0,
        Ok = 0x1,
        Cancel = 0x2,
        Yes = 0x4,
        No = 0x8,
        Abort = 0x10,
        Retry = 0x20,
        Ignore = 0x40,
    };
    Q_DECLARE_FLAGS(Buttons, Button)

    virtual ~Dialogs() = default;

    // A message box with the given caption, icon and buttons; returns the button pressed (the escape
    // button, e.g. No or Cancel, when the box is closed). Details, when given, wait behind the box's
    // details button.
    virtual Button message(const QString& caption, const QString& text, Icon icon, Buttons buttons,
                           Button defaultButton = NoButton, QWidget* parent = nullptr,
                           const QString& details = {}) = 0;
    // File dialogs; the filter is written as the design gives it: "Excel Sayfası (*.xls)|*.xls|...".
    // An empty text means cancelled.
    virtual QString openFile(const QString& caption, const QString& folder, const QString& filter,
                             QWidget* parent = nullptr) = 0;
    virtual QString saveFile(const QString& caption, const QString& proposed, const QString& filter,
                             const QString& defaultSuffix = {}, QWidget* parent = nullptr) = 0;
    // Runs a modal window (login, pickers, print preview, a window's own dialog) and returns its result.
    virtual int exec(QDialog* dialog) = 0;

    // OK box with the warning icon.
    void warning(const QString& caption, const QString& text, QWidget* parent = nullptr);
    void information(const QString& caption, const QString& text, QWidget* parent = nullptr);
    // Yes/No question; true for Yes.
    bool ask(const QString& caption, const QString& text, Icon icon = Icon::Question,
             QWidget* parent = nullptr);
    // The standard box for a failed operation: the program's title as caption, the error icon, OK.
    void error(const QString& text, QWidget* parent = nullptr);
    // A failed statement in that box: the operator's sentence (DbError::operatorMessage), the server's text
    // behind the details button and in the log.
    void error(const DbError& failure, QWidget* parent = nullptr);

    // The service in use: the installed one, else the Qt implementation.
    static Dialogs& instance();
    // Installs an implementation (not owned); nullptr goes back to the Qt one.
    static void install(Dialogs* dialogs);
    static Dialogs* installed();

    // "Text (*.txt)|*.txt|SQL (*.sql)|*.sql" -> "Text (*.txt);;SQL (*.sql)" for Qt's dialogs.
    static QString qtFilter(const QString& designFilter);
};
Q_DECLARE_OPERATORS_FOR_FLAGS(Dialogs::Buttons)

// Shorthand for Dialogs::instance().
Dialogs& dialogs();

// The real dialogs: QMessageBox with Turkish button texts, QFileDialog, QDialog::exec.
class QtDialogs : public Dialogs {
public:
    Button message(const QString& caption, const QString& text, Icon icon, Buttons buttons,
                   Button defaultButton = NoButton, QWidget* parent = nullptr,
                   const QString& details = {}) override;
    QString openFile(const QString& caption, const QString& folder, const QString& filter,
                     QWidget* parent = nullptr) override;
    QString saveFile(const QString& caption, const QString& proposed, const QString& filter,
                     const QString& defaultSuffix = {}, QWidget* parent = nullptr) override;
    int exec(QDialog* dialog) override;
};

// For tests: installs itself for its lifetime, records every call and answers from queues in order.
// A box with a single button needs no answer. A call that finds no queued answer is counted in
// unanswered() and gets the escape button, an empty file name or a rejected dialog.
class ScriptedDialogs : public Dialogs {
public:
    enum class Kind { Message, OpenFile, SaveFile, Dialog };
    struct Record {
        Kind kind = Kind::Message;
        QString caption;
        QString text; // message text, or the proposed file / start folder
        Icon icon = Icon::None;
        Buttons buttons;
        Button defaultButton = NoButton;
        QString filter;
        QString dialogName; // object name of a modal window
        QString answer;     // what was answered, as text ("Yes", a file name, "1")
        QString details;    // a message box's details
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;

    void answer(Button button) { m_buttons.append(button); }
    void answerFile(const QString& path) { m_files.append(path); }
    // The handler gets the dialog (to fill it in) and returns its result code.
    void answerDialog(std::function<int(QDialog*)> handler) { m_dialogs.append(std::move(handler)); }

    const QList<Record>& records() const { return m_records; }
    QStringList messages() const; // texts of the message boxes, in order
    const Record& last() const { return m_records.last(); }
    int unanswered() const { return m_unanswered; }
    // Answers queued but never asked for.
    int pendingAnswers() const { return int(m_buttons.size() + m_files.size() + m_dialogs.size()); }
    void clear();

    Button message(const QString& caption, const QString& text, Icon icon, Buttons buttons,
                   Button defaultButton = NoButton, QWidget* parent = nullptr,
                   const QString& details = {}) override;
    QString openFile(const QString& caption, const QString& folder, const QString& filter,
                     QWidget* parent = nullptr) override;
    QString saveFile(const QString& caption, const QString& proposed, const QString& filter,
                     const QString& defaultSuffix = {}, QWidget* parent = nullptr) override;
    int exec(QDialog* dialog) override;

    static QString buttonName(Button b);

private:
    QString nextFile();

    Dialogs* m_previous = nullptr;
    QList<Button> m_buttons;
    QList<QString> m_files;
    QList<std::function<int(QDialog*)>> m_dialogs;
    QList<Record> m_records;
    int m_unanswered = 0;
};

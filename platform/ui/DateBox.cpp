/*
 * Implements line edits for typed values. TypedBox keeps the accepted value apart from the text
 * and leaves parsing, formatting and the refusal message to DateBox and TimeBox. Text is taken in
 * two passes. While typing, edited() takes only text that parse() reads as a whole value with
 * `finished` false, and reformats it. On Enter or on leaving the box, acceptText() parses with
 * `finished` true and either takes the value or restores the last one and shows an error message.
 * valueChanged fires only when the stored value differs, and the subclasses re-emit it as a typed
 * signal. DateBox also builds a calendar popup on first use.
 */
#include "platform/ui/DateBox.h"

#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>

// textEdited fires only for user edits, not for setText, so setValue and the reformatting below do
// not loop back through parsing.
TypedBox::TypedBox(QWidget* parent, bool emptyAllowed) : QLineEdit(parent), m_emptyAllowed(emptyAllowed) {
    connect(this, &QLineEdit::textEdited, this, &TypedBox::edited);
}

// The only place m_value changes. An equal value emits nothing.
void TypedBox::take(const QVariant& value) {
    if (value == m_value) return;
    m_value = value;
    emit valueChanged();
}

// The text is set before the value is taken, so valueChanged listeners see the new text.
void TypedBox::setValue(const QVariant& value) {
    const QString shown = format(value);
    if (text() != shown) setText(shown);
    take(value);
}

// Empty text clears the value only where empty is allowed; otherwise the last value is kept until
// acceptText restores its text. Partial text leaves the last whole value in place. A whole value
// is reformatted at once: typing "0930" into a TimeBox shows "09:30".
void TypedBox::edited(const QString& typed) {
    const QString t = typed.trimmed();
    if (t.isEmpty()) {
        if (m_emptyAllowed) take(QVariant());
        return;
    }
    const QVariant v = parse(t, false);
    if (!v.isValid()) return; // not a whole value yet
    take(v);
    const QString shown = format(v);
    if (typed != shown) setText(shown);
}

// An empty box that may not be empty gets its last value's text back and counts as accepted.
bool TypedBox::acceptText() {
    const QString t = text().trimmed();
    if (t.isEmpty()) {
        if (m_emptyAllowed)
            take(QVariant());
        else
            setText(format(m_value));
        return true;
    }
    const QVariant v = parse(t, true);
    if (v.isValid()) {
        take(v);
        const QString shown = format(v);
        if (text() != shown) setText(shown);
        return true;
    }
    // The last value comes back before the message, so a focus change the message causes finds a value.
    const QString message = refusal(t);
    setText(format(m_value));
    dialogs().error(message, this);
    return false;
}

// An accepted Enter falls through to QLineEdit and then on to the dialog. A refused one is
// swallowed here.
void TypedBox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A refused text keeps the key from the dialog's default button, which would act on the old value.
        if (!acceptText()) {
            event->accept();
            return;
        }
        break;
    // Delete empties a box that may be empty in one step. In other boxes it deletes as QLineEdit
    // does.
    case Qt::Key_Delete:
        if (m_emptyAllowed) {
            clear();
            take(QVariant());
            event->accept();
            return;
        }
        break;
    // A printable character typed without Ctrl or Alt, with no selection, over text that already
    // reads as a whole value, clears the box first. With "09:30" shown, typing "1" leaves "1", and
    // the value stays 09:30 until a whole time is typed.
    default: {
        const QString typed = event->text();
        const bool character = !typed.isEmpty() && typed.at(0).isPrint() &&
                               !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        // Typed over a whole value, a character starts a new one.
        if (character && !hasSelectedText() && parse(text().trimmed(), false).isValid()) clear();
    }
    }
    QLineEdit::keyPressEvent(event);
}

// The base handler runs first so the line edit ends its own focus state before the text is
// checked.
void TypedBox::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Not when the calendar opens, another program is switched to or the message of a refusal appears; nor
    // when a grid closes the box (it takes the value itself).
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason || !isVisible()) return;
    acceptText();
}

namespace {

// Draws a 16×16 calendar icon: a framed page, a red top band and two rows of three day squares.
QIcon calendarIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QColor ink(70, 70, 70);
    p.setPen(ink);
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(190, 50, 50));
    for (int y : {8, 11})
        for (int x : {4, 7, 10})
            p.fillRect(x, y, 2, 2, ink);
    return QIcon(pixmap);
}

// The extra 16 pixels leave room for the frame and margins around the sample text.
int textWidth(const QLineEdit* box, const QString& sample) {
    return box->fontMetrics().horizontalAdvance(sample) + 16;
}

} // namespace

// The length of 10 fits "dd.MM.yyyy". The box may be empty, and the extra 20 pixels of width leave
// room for the calendar button.
DateBox::DateBox(QWidget* parent) : TypedBox(parent, true) {
    setMaxLength(10);
    setPlaceholderText(QStringLiteral("gg.aa.yyyy"));
    QAction* open = addAction(calendarIcon(), QLineEdit::TrailingPosition);
    open->setObjectName(QStringLiteral("takvimiac"));
    open->setText(QStringLiteral("Takvimi aç"));
    open->setToolTip(QStringLiteral("Takvimi aç (F4)"));
    connect(open, &QAction::triggered, this, &DateBox::showCalendar);
    connect(this, &TypedBox::valueChanged, this, [this] { emit dateChanged(date()); });
    setMinimumWidth(textWidth(this, QStringLiteral("00.00.00000")) + 20);
}

void DateBox::setOptional(bool optional) {
    setPlaceholderText(optional ? QStringLiteral("boş") : QStringLiteral("gg.aa.yyyy"));
}

// Eight digits are read as day, month and year. Otherwise one- or two-digit day and month and a
// four-digit year are read with ".", "/" or "-" between them, and the separators may be mixed. Day
// 31 in a 30-day month makes an invalid QDate, which returns null.
QDate DateBox::parseDate(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^([0-9]{2})([0-9]{2})([0-9]{4})$"));
    static const QRegularExpression parts(QStringLiteral("^([0-9]{1,2})[./-]([0-9]{1,2})[./-]([0-9]{4})$"));
    const QString t = text.trimmed();
    QRegularExpressionMatch m = digits.match(t);
    if (!m.hasMatch()) m = parts.match(t);
    if (!m.hasMatch()) return {};
    const int year = m.captured(3).toInt();
    // A year before 1900 is a slip of the keys, not a date the system keeps.
    if (year < 1900) return {};
    const QDate d(year, m.captured(2).toInt(), m.captured(1).toInt());
    return d.isValid() ? d : QDate();
}

// A date is whole only in its full form, so `finished` makes no difference.
QVariant DateBox::parse(const QString& text, bool) const {
    const QDate d = parseDate(text);
    return d.isValid() ? QVariant(d) : QVariant();
}

QString DateBox::format(const QVariant& value) const {
    return value.isValid() ? value.toDate().toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString DateBox::refusal(const QString& text) const {
    return QStringLiteral("\"%1\" geçerli bir tarih değil. Tarihi gün, ay, yıl sırasıyla yazın: 01.12.2026 "
                          "ya da 01122026.")
        .arg(text);
}

// F4 and Alt+Down open the calendar instead of reaching the line edit.
void DateBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F4 ||
        (event->key() == Qt::Key_Down && event->modifiers() & Qt::AltModifier)) {
        showCalendar();
        event->accept();
        return;
    }
    TypedBox::keyPressEvent(event);
}

// The popup is built once, as a child of the box. Picking a day hides it, sets the date and gives
// focus back with PopupFocusReason, which focusOutEvent ignores.
void DateBox::showCalendar() {
    if (!m_popup) {
        m_popup = new QFrame(this, Qt::Popup);
        m_popup->setObjectName(QStringLiteral("takvim"));
        m_popup->setFrameShape(QFrame::StyledPanel);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setObjectName(QStringLiteral("takvimgunleri"));
        // Turkish whatever the program's locale: month and day names, the week from Monday.
        m_calendar->setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
        m_calendar->setFirstDayOfWeek(Qt::Monday);
        m_calendar->setGridVisible(true);
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        auto* layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(1, 1, 1, 1);
        layout->addWidget(m_calendar);
        auto chosen = [this](QDate d) {
            m_popup->hide();
            setDate(d);
            setFocus(Qt::PopupFocusReason);
        };
        connect(m_calendar, &QCalendarWidget::clicked, this, chosen);
        connect(m_calendar, &QCalendarWidget::activated, this, chosen);
    }
    // The calendar opens at the box's date, or today when the box is empty. It sits below the box,
    // or above it when it would pass the bottom of the screen's available area. Its left edge is
    // clamped so the popup stays inside the area horizontally.
    const QDate shown = date().isValid() ? date() : QDate::currentDate();
    m_calendar->setSelectedDate(shown);
    m_calendar->setCurrentPage(shown.year(), shown.month());
    m_popup->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        if (at.y() + m_popup->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - m_popup->width())));
    }
    m_popup->move(at);
    m_popup->show();
    m_calendar->setFocus();
}

// The box may not be empty, and a length of 5 fits "HH:mm".
TimeBox::TimeBox(QWidget* parent) : TypedBox(parent, false) {
    setMaxLength(5);
    setPlaceholderText(QStringLiteral("ss:dd"));
    connect(this, &TypedBox::valueChanged, this, [this] { emit timeChanged(time()); });
    setMinimumWidth(textWidth(this, QStringLiteral("00:000")));
}

// Seconds and milliseconds are dropped, so a set 09:30:45 equals a typed 09:30 and retyping it
// emits no valueChanged.
void TimeBox::setTime(const QTime& time) {
    setValue(time.isValid() ? QVariant(QTime(time.hour(), time.minute())) : QVariant());
}

// While typing, only "h:mm", "h.mm" and four digits count. Once finished, three digits ("930"
// gives 09:30) and a lone hour ("9" gives 09:00, with no second capture) also count. Minutes must
// be two digits, and values out of range such as "2460" make an invalid QTime, which returns null.
QTime TimeBox::parseTime(const QString& text, bool finished) {
    static const QRegularExpression parts(QStringLiteral("^([0-9]{1,2})[:.]([0-9]{2})$"));
    static const QRegularExpression four(QStringLiteral("^([0-9]{2})([0-9]{2})$"));
    static const QRegularExpression three(QStringLiteral("^([0-9])([0-9]{2})$"));
    static const QRegularExpression hour(QStringLiteral("^([0-9]{1,2})$"));
    const QString t = text.trimmed();
    QRegularExpressionMatch m = parts.match(t);
    if (!m.hasMatch()) m = four.match(t);
    if (!m.hasMatch() && finished) m = three.match(t);
    if (!m.hasMatch() && finished) m = hour.match(t);
    if (!m.hasMatch()) return {};
    const QTime time(m.captured(1).toInt(), m.lastCapturedIndex() >= 2 ? m.captured(2).toInt() : 0);
    return time.isValid() ? time : QTime();
}

QVariant TimeBox::parse(const QString& text, bool finished) const {
    const QTime t = parseTime(text, finished);
    return t.isValid() ? QVariant(t) : QVariant();
}

// A value that is not valid, as in an empty box, shows as empty text.
QString TimeBox::format(const QVariant& value) const {
    return value.isValid() ? value.toTime().toString(QStringLiteral("HH:mm")) : QString();
}

QString TimeBox::refusal(const QString& text) const {
    return QStringLiteral(
               "\"%1\" geçerli bir saat değil. Saati saat ve dakika olarak yazın: 09:30 ya da 0930.")
        .arg(text);
}

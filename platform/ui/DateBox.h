#pragma once

// The boxes every window types dates and times into: a date "dd.MM.yyyy" with a calendar, and a time of day
// "HH:mm". What is typed is taken as it is written, with or without the separators (01122026, 01.12.2026,
// 1.12.2026; 0930, 09:30). A value typed in full is the box's value at once, so a save from a tool button
// that takes no focus sees it; text that is no date or time is refused when the box is left (Enter or focus
// elsewhere) with a message, and the box shows its last value again. Typing into a box that holds a whole
// value starts a new one, as over a selected text.

#include <QDate>
#include <QLineEdit>
#include <QTime>
#include <QVariant>

class QCalendarWidget;
class QFrame;

class TypedBox : public QLineEdit {
    Q_OBJECT
public:
    // Takes the text as the box's value: true when it is a value (or empty where empty is allowed; an empty
    // box that may not be empty shows its last value again). Otherwise says why in the standard error box,
    // shows the last value again and returns false.
    bool acceptText();

signals:
    void valueChanged();

protected:
    TypedBox(QWidget* parent, bool emptyAllowed);
    // The value the text stands for, null when it stands for none. `finished`: the operator is done typing.
    virtual QVariant parse(const QString& text, bool finished) const = 0;
    virtual QString format(const QVariant& value) const = 0;
    virtual QString refusal(const QString& text) const = 0;
    QVariant value() const { return m_value; }
    // Shows the value (null: empty); valueChanged when it differs from the last one.
    void setValue(const QVariant& value);

    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void edited(const QString& text);
    void take(const QVariant& value);
    bool m_emptyAllowed;
    QVariant m_value;
};

// A date box. Empty stands for no date; whether an empty date may be saved is the window's rule. F4,
// Alt+Down or the button at its end open a calendar at the box's date (today when empty), in Turkish, the
// week starting on Monday.
class DateBox : public TypedBox {
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);

    // Null while the box is empty.
    QDate date() const { return value().toDate(); }
    // Shows the date; a null one empties the box.
    void setDate(const QDate& date) { setValue(date.isValid() ? QVariant(date) : QVariant()); }
    // A box whose empty is a value of its own (no leaving date, no end) says so: it reads "boş".
    void setOptional(bool optional);

    void showCalendar();
    // The calendar once it was opened, else null.
    QCalendarWidget* calendar() const { return m_calendar; }

    // The date the text stands for: day, month and four-digit year, with "." "/" or "-" between them or
    // written as eight digits; null when it is none.
    static QDate parseDate(const QString& text);

signals:
    void dateChanged(const QDate& date);

protected:
    QVariant parse(const QString& text, bool finished) const override;
    QString format(const QVariant& value) const override;
    QString refusal(const QString& text) const override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QFrame* m_popup = nullptr;
    QCalendarWidget* m_calendar = nullptr;
};

// A time-of-day box in hours and minutes; it is never empty once it holds a time.
class TimeBox : public TypedBox {
    Q_OBJECT
public:
    explicit TimeBox(QWidget* parent = nullptr);

    QTime time() const { return value().toTime(); }
    // Shows the time to the minute; a null one empties the box.
    void setTime(const QTime& time);

    // The time the text stands for: hours and two-digit minutes with ":" or "." between them, four digits,
    // or three digits or the hour alone once the operator is done typing; null when it is none.
    static QTime parseTime(const QString& text, bool finished = true);

signals:
    void timeChanged(const QTime& time);

protected:
    QVariant parse(const QString& text, bool finished) const override;
    QString format(const QVariant& value) const override;
    QString refusal(const QString& text) const override;
};

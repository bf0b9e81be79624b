#pragma once

#include "platform/db/Dataset.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>

class QCheckBox;
class QComboBox;
class DateBox;
class QLineEdit;
class QPlainTextEdit;
class TimeBox;
class QWidget;

// Ties an editor to a field of a dataset's current row: the editor shows the field and follows the row;
// a change in the editor sets the field (entering edit state, as typing into a data-aware editor does).
// A value the field refuses is reported in the standard error box and the editor shows the stored value
// again. Binders are children of their editor and go with it.
class FieldBinder : public QObject {
    Q_OBJECT
public:
    FieldBinder(QWidget* editor, Dataset* dataset, const QString& field);

    Dataset* dataset() const { return m_dataset; }
    QString field() const { return m_field; }
    // Shows the field again (also done on every row move and change).
    void refresh();

protected:
    virtual void show(const QVariant& value) = 0;
    // Writes a value from the editor; false when the field refused it. The refusal is shown in the
    // error box, or handed back in *error when given.
    bool store(const QVariant& value, QString* error = nullptr);
    bool updating() const { return m_updating; }

    QPointer<Dataset> m_dataset;
    QString m_field;
    QPointer<QWidget> m_editor;

private:
    bool m_updating = false;
};

class LineEditBinder : public FieldBinder {
    Q_OBJECT
public:
    LineEditBinder(QLineEdit* edit, Dataset* dataset, const QString& field);
    // Keeps the text in upper case (Turkish rules: i -> İ, ı -> I), as names are stored.
    void setUpperCase(bool on) { m_upper = on; }

protected:
    void show(const QVariant& value) override;

private:
    void edited(const QString& text);
    void finished();
    QLineEdit* edit() const;
    bool m_upper = false;
    QString m_invalidMessage;
};

class PlainTextBinder : public FieldBinder {
    Q_OBJECT
public:
    PlainTextBinder(QPlainTextEdit* edit, Dataset* dataset, const QString& field);

protected:
    void show(const QVariant& value) override;
};

// A combo of fixed choices, each a stored value and its text (1 "Tam Yetkili", 0 "Yetkileri
// Sınırlandırılmış").
class ComboBinder : public FieldBinder {
    Q_OBJECT
public:
    using Items = QList<QPair<QVariant, QString>>;
    ComboBinder(QComboBox* combo, Dataset* dataset, const QString& field, const Items& items);

protected:
    void show(const QVariant& value) override;
};

// A combo listing the rows of another dataset (display field shown, key field stored).
class LookupComboBinder : public FieldBinder {
    Q_OBJECT
public:
    LookupComboBinder(QComboBox* combo, Dataset* dataset, const QString& field, Dataset* lookup,
                      const QString& keyField, const QString& displayField);
    // Rebuilds the list from the lookup dataset (done when it is re-read).
    void reload();

protected:
    void show(const QVariant& value) override;

private:
    QPointer<Dataset> m_lookup;
    QString m_keyField;
    QString m_displayField;
};

class CheckBoxBinder : public FieldBinder {
    Q_OBJECT
public:
    CheckBoxBinder(QCheckBox* box, Dataset* dataset, const QString& field, const QVariant& checked = 1,
                   const QVariant& unchecked = 0);

protected:
    void show(const QVariant& value) override;

private:
    QVariant m_checked;
    QVariant m_unchecked;
};

// A date typed in full or chosen in the calendar goes to the field; an emptied box stores no date, and
// whether the row may be saved so stays the dataset's rule.
class DateEditBinder : public FieldBinder {
    Q_OBJECT
public:
    DateEditBinder(DateBox* edit, Dataset* dataset, const QString& field);

protected:
    void show(const QVariant& value) override;
};

class TimeEditBinder : public FieldBinder {
    Q_OBJECT
public:
    TimeEditBinder(TimeBox* edit, Dataset* dataset, const QString& field);

protected:
    void show(const QVariant& value) override;
};

#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <initializer_list>

class Dataset;
class QToolButton;

// A database navigator: a row of buttons that move a dataset and start, post, cancel, delete and re-read its
// rows. The window may run its own handler before a button's action and skip the action (the personnel list
// checks a record before posting it, asks its own question before deleting). A failure is shown in the
// standard error box; a pending edit stays pending.
//
// Two looks: picture buttons with hints that follow the dataset's state (enabled only where they apply), or
// buttons with captions (withCaptions) that stay enabled, the window's handler deciding what applies.
//
// Without a dataset the window's handler does every action and the window enables the buttons (the panel's
// device list, which is a model of its own).
//
// A shown navigator with a dataset guards its window: Esc or closing the window while a navigator's record is
// new or changed asks whether to save it first (confirmClose).
class DbNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh, ButtonCount };
    // Returns false to skip the button's own action.
    using BeforeAction = std::function<bool(Button)>;

    DbNavigator(Dataset* dataset, const QList<Button>& shown, QWidget* parent = nullptr);
    // Out of line, as dataset(): users of the header need not know Dataset.
    ~DbNavigator() override;

    struct Caption {
        Button button;
        const char* text;           // UTF-8
        const char* hint = nullptr; // UTF-8 tool tip, none without
    };
    // A navigator of the given buttons (in the navigator's order) with captions. Object names are
    // namePrefix + buttonName.
    static DbNavigator* withCaptions(Dataset* dataset, std::initializer_list<Caption> captions,
                                     QWidget* parent, const QString& namePrefix = QStringLiteral("nav"));
    // The editing row of most windows with its usual captions: "Ekle", "Sil", "Düzenle", "Kaydet", "Vazgeç",
    // "Yenile".
    static DbNavigator* editing(Dataset* dataset, QWidget* parent);

    Dataset* dataset() const;
    void setDataset(Dataset* dataset);
    QToolButton* button(Button b) const { return m_buttons[b]; }
    // The hint (tool tip) of a button; also its accessible name.
    void setHint(Button b, const QString& hint);
    // Shows the caption instead of the picture; the caption is the accessible name, the hint (if any) the
    // tool tip.
    void setCaption(Button b, const QString& caption, const QString& hint = {});
    // False: every button stays enabled whatever the dataset's state.
    void setFollowsState(bool follows);
    void setBeforeAction(BeforeAction handler) { m_before = std::move(handler); }
    // The button's own action (what pressing does after the window's handler); errors are thrown.
    void runAction(Button b);
    // Presses a button: the window's handler, then the action; errors go to the error box.
    void press(Button b);

    static QString buttonName(Button b);

    // Asks "Değişiklikler kaydedilsin mi?" for each dataset of the window's navigators that holds a new or
    // changed record. Evet posts through the navigator (the window's handler first), Hayır discards, Vazgeç
    // keeps the window open. True when the window may close.
    static bool confirmClose(QWidget* window);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateButtons();
    void guardWindow();

    QPointer<Dataset> m_dataset;
    std::array<QToolButton*, ButtonCount> m_buttons{};
    QList<QMetaObject::Connection> m_connections;
    BeforeAction m_before;
    bool m_followsState = true;
};

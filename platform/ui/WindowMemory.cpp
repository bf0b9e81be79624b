/*
 * Remembers each named window's size and the column widths of its named grids in a user INI file,
 * per operator, and keeps windows inside their screen. install puts a Watcher on the whole
 * application. A window's first Show restores what was stored, each Show or Resize not caused by
 * fitToScreen fits it to the screen, and a Hide the program requests stores it. Nothing is read or
 * written until setOperator gives a name.
 */
#include "platform/ui/WindowMemory.h"

#include "platform/ui/ProgramUi.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QTableView>
#include <QTreeView>
#include <QWidget>

namespace WindowMemory {

namespace {
QString& currentOperator() {
    static QString name;
    return name;
}

// Set on a window while this code resizes it, so the resize is not taken for a growth to undo.
const char* FittingProperty = "veltrana_fitting";
// Set on a grid whose widths came from the settings or from the operator's hand: it keeps them.
const char* KeptProperty = "veltrana_columnsKept";

QHeaderView* columnHeader(QAbstractItemView* view) {
    if (auto* t = qobject_cast<QTableView*>(view)) return t->horizontalHeader();
    if (auto* t = qobject_cast<QTreeView*>(view)) return t->header();
    return nullptr;
}

bool isArrangedWindow(QWidget* w) {
    if (!w->isWindow()) return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

// Example: operator "a/b" and window "main" give "pencereler/a_b/main", so the slash does not open
// an extra group level.
QString group(const QWidget* window) {
    // Names are kept apart from the settings' own separators.
    QString op = currentOperator();
    op.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return QStringLiteral("pencereler/%1/%2").arg(op, window->objectName());
}

// Without an operator or an object name, restore and store do nothing.
bool remembers(const QWidget* window) {
    return !currentOperator().isEmpty() && !window->objectName().isEmpty();
}

QSettings settings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Veltrana"),
                     QCoreApplication::applicationName());
}

// The v->window() test skips grids inside a child dialog, which belong to that dialog's own group.
QList<QAbstractItemView*> namedGrids(QWidget* window) {
    QList<QAbstractItemView*> out;
    for (QAbstractItemView* v : window->findChildren<QAbstractItemView*>())
        if (!v->objectName().isEmpty() && columnHeader(v) && v->window() == window) out << v;
    return out;
}

void restore(QWidget* window) {
    if (!remembers(window)) return;
    QSettings s = settings();
    s.beginGroup(group(window));
    const QSize size = s.value(QStringLiteral("size")).toSize();
    if (size.isValid()) window->resize(size);
    for (QAbstractItemView* v : namedGrids(window)) {
        const QStringList widths = s.value(QStringLiteral("columns/") + v->objectName()).toStringList();
        QHeaderView* h = columnHeader(v);
        // Widths of another set of columns (a report of another kind) are not applied.
        if (widths.isEmpty() || widths.size() != h->count()) continue;
        for (int i = 0; i < widths.size(); ++i) {
            const int w = widths[i].toInt();
            // Non-positive widths are skipped, and so are sections that stretch or fit their
            // contents.
            if (w > 0 && h->sectionResizeMode(i) == QHeaderView::Interactive) h->resizeSection(i, w);
        }
        // The grid is marked kept once the column count matches, even if no section was resized.
        v->setProperty(KeptProperty, true);
    }
}

class Watcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::Resize) return false;
        auto* w = qobject_cast<QWidget*>(object);
        if (!w || !isArrangedWindow(w)) return false;
        if (type == QEvent::Show) {
            if (w->windowTitle().isEmpty() && !ProgramUi::title().isEmpty())
                w->setWindowTitle(ProgramUi::title());
            // The arranged flag makes restore run only on a window's first Show. store also waits
            // for it, so a window never shown writes nothing.
            if (!w->property("veltrana_arranged").toBool()) {
                w->setProperty("veltrana_arranged", true);
                restore(w);
            }
            fitToScreen(w);
        } else if (type == QEvent::Resize) {
            // A window whose content grew (a group shown) is brought back inside the screen.
            if (w->isVisible() && !w->property(FittingProperty).toBool()) fitToScreen(w);
        } else if (!event->spontaneous()) {
            // Only a hide the program requests, such as closing, stores the window; a spontaneous
            // one from the window system does not.
            store(w);
        }
        return false;
    }
};
} // namespace

void install() {
    // The QPointer turns null if the watcher dies with its application, so a later install can put
    // in a new one.
    static QPointer<Watcher> watcher;
    if (watcher || !qApp) return;
    watcher = new Watcher(qApp);
    qApp->installEventFilter(watcher);
}

void setOperator(const QString& name) {
    currentOperator() = name;
}

QString operatorName() {
    return currentOperator();
}

void fitToScreen(QWidget* window) {
    QScreen* screen = window->screen();
    if (!screen) return;
    const QRect free = screen->availableGeometry();
    // The frame the window manager adds (none before the first showing).
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    const QSize room = free.size() - frame;
    QSize size = window->size().boundedTo(room);
    // The flag is up during resize and move, so their Resize events do not call fitToScreen again.
    window->setProperty(FittingProperty, true);
    if (size != window->size()) window->resize(size);
    QRect g = window->frameGeometry();
    QPoint at = g.topLeft();
    // Example: with a free area from 0,0 to 1919,1039, no frame and a 1000x800 window at
    // (1500,400), x = 1919 - 1000 + 1 = 920 and y = 1039 - 800 + 1 = 240.
    if (g.right() > free.right()) at.setX(free.right() - g.width() + 1);
    if (g.bottom() > free.bottom()) at.setY(free.bottom() - g.height() + 1);
    at.setX(qMax(at.x(), free.left()));
    at.setY(qMax(at.y(), free.top()));
    if (at != g.topLeft()) window->move(at);
    window->setProperty(FittingProperty, false);
}

void store(QWidget* window) {
    if (!remembers(window) || !window->property("veltrana_arranged").toBool()) return;
    QSettings s = settings();
    s.beginGroup(group(window));
    s.setValue(QStringLiteral("size"), window->size());
    for (QAbstractItemView* v : namedGrids(window)) {
        QHeaderView* h = columnHeader(v);
        QStringList widths;
        for (int i = 0; i < h->count(); ++i)
            widths << QString::number(h->sectionSize(i));
        if (!widths.isEmpty()) s.setValue(QStringLiteral("columns/") + v->objectName(), widths);
    }
}

bool keepsColumns(const QWidget* grid) {
    return grid->property(KeptProperty).toBool();
}

void keepColumns(QWidget* grid) {
    grid->setProperty(KeptProperty, true);
}

} // namespace WindowMemory

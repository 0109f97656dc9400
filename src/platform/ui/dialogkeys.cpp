#include "platform/ui/dialogkeys.h"

#include "platform/ui/alertview.h"
#include "platform/ui/application.h"
#include "platform/ui/keyboardfocus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

#include <functional>

namespace platform {

namespace {
const char* const kCancelProperty = "platformCancelButton";

// The marked button drawn on top: children are stacked in their order, so the last one found
// going through the tree in that order lies over all the others.
QAbstractButton* topCancelButton(QWidget* root)
{
    QAbstractButton* found = nullptr;
    const std::function<void(QWidget*)> visit = [&](QWidget* w) {
        if (!w->isVisible()) {
            return;
        }
        if (auto* b = qobject_cast<QAbstractButton*>(w);
            b && b->property(kCancelProperty).toBool() && b->isEnabled()) {
            found = b;
        }
        for (QObject* child : w->children()) {
            if (child->isWidgetType()) {
                visit(static_cast<QWidget*>(child));
            }
        }
    };
    visit(root);
    return found;
}

bool isPlain(const QKeyEvent& event)
{
    return !(event.modifiers() & ~Qt::KeypadModifier);
}
} // namespace

void DialogKeys::install()
{
    static QPointer<DialogKeys> installed;
    if (installed || !QCoreApplication::instance()) {
        return;
    }
    installed = new DialogKeys;
    installed->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installed);
    KeyboardFocus::install();
}

void DialogKeys::setCancelButton(QAbstractButton* button)
{
    if (button) {
        button->setProperty(kCancelProperty, true);
    }
}

bool DialogKeys::handle(const QKeyEvent& event)
{
    const int key = event.key();
    const bool escape = key == Qt::Key_Escape;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!(escape || enter) || !isPlain(event)) {
        return false;
    }
    const QList<AlertView*> alerts = AlertView::visibleAlerts();
    // Return presses the button that shows the focus, where it lies on top.
    if (enter) {
        if (QAbstractButton* focused = KeyboardFocus::focusedButton();
            focused && (alerts.isEmpty() || alerts.last()->isAncestorOf(focused))) {
            focused->click();
            return true;
        }
    }
    if (!alerts.isEmpty()) {
        return escape ? alerts.last()->cancel() : alerts.last()->accept();
    }
    if (!escape) {
        return false;
    }
    QWidget* root = Application::shared().keyWindow();
    if (!root) {
        root = QApplication::activeWindow();
    }
    if (!root) {
        return false;
    }
    if (QAbstractButton* button = topCancelButton(root)) {
        button->click();
        return true;
    }
    return false;
}

bool DialogKeys::eventFilter(QObject* watched, QEvent* event)
{
    // A key is acted on at its first delivery and goes no further; one nobody here wants goes on
    // to the field or button that has the focus.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        const auto& key = *static_cast<QKeyEvent*>(event);
        // A held key must not close one screen after another.
        if (!key.isAutoRepeat() && handle(key)) {
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace platform

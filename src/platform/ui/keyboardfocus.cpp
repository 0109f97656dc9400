#include "platform/ui/keyboardfocus.h"

#include "platform/ui/application.h"
#include "platform/ui/focusmark.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>

namespace platform {

namespace {

QWidget* keyWindow()
{
    QWidget* root = Application::shared().keyWindow();
    return root && root->isVisible() ? root : nullptr;
}

// Whether a key that reaches `widget` is the key window's: sent to one of its views, or to the
// window that shows it scaled.
bool reaches(QWidget* root, QObject* watched)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) {
        return false;
    }
    if (widget == root || root->isAncestorOf(widget)) {
        return true;
    }
    const QGraphicsProxyWidget* proxy = root->graphicsProxyWidget();
    auto* view = qobject_cast<QGraphicsView*>(widget);
    return proxy && view && view->scene() == proxy->scene();
}

// Whether `widget` is shown on `layer`, the screen on top of `root`: inside it, or in a view
// stacked over it (a button over the stage's picture).
bool onLayer(QWidget* root, QWidget* layer, QWidget* widget)
{
    if (!widget || !widget->isVisible() || !widget->isEnabled() || !root->isAncestorOf(widget)) {
        return false;
    }
    if (layer == root) {
        return true;
    }
    QWidget* child = widget;
    while (child->parentWidget() != root) {
        child = child->parentWidget();
    }
    const QObjectList& stack = root->children();
    return stack.indexOf(child) >= stack.indexOf(layer);
}

bool isTabStop(QWidget* root, QWidget* layer, QWidget* widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) && onLayer(root, layer, widget);
}

} // namespace

void KeyboardFocus::install()
{
    static QPointer<KeyboardFocus> installed;
    if (installed || !QCoreApplication::instance()) {
        return;
    }
    installed = new KeyboardFocus;
    installed->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installed);
}

QWidget* KeyboardFocus::topLayer(QWidget* root)
{
    QWidget* top = root;
    for (QObject* child : root->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && w->isVisible() && !w->isWindow() && w->geometry().contains(root->rect())) {
            top = w;
        }
    }
    return top;
}

QAbstractButton* KeyboardFocus::focusedButton()
{
    QWidget* root = keyWindow();
    if (!root) {
        return nullptr;
    }
    auto* button = qobject_cast<QAbstractButton*>(root->focusWidget());
    return button && button->hasFocus() && onLayer(root, topLayer(root), button) ? button : nullptr;
}

bool KeyboardFocus::tab(QWidget* root, bool forward)
{
    QWidget* layer = topLayer(root);
    QWidget* from = root->focusWidget();
    if (!from || !onLayer(root, layer, from)) {
        from = layer;
    }
    // Qt's own order, each widget once at most.
    QWidget* next = from;
    for (int steps = 0; steps < 10000; ++steps) {
        next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
        if (!next || next == from) {
            break;
        }
        if (isTabStop(root, layer, next)) {
            next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

bool KeyboardFocus::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
            showMarkOn(button);
        }
        break;
    case QEvent::FocusOut:
        if (m_mark && watched == m_mark->parent()) {
            hideMark();
        }
        break;
    case QEvent::Resize:
        if (m_mark && watched == m_mark->parent()) {
            m_mark->setGeometry(static_cast<QWidget*>(watched)->rect());
        }
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        QWidget* root = keyWindow();
        const auto& key = *static_cast<QKeyEvent*>(event);
        if (!root || !reaches(root, watched) ||
            (key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
            break;
        }
        if (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) {
            // Taken here, where the screen on top is known; the stage's window would hand it
            // on through every view of the stage, covered or not.
            if (event->type() == QEvent::KeyPress) {
                (void)tab(root, key.key() == Qt::Key_Tab && !(key.modifiers() & Qt::ShiftModifier));
            }
            return true;
        }
        if (key.key() == Qt::Key_Space) {
            // A button covered by a screen since it took the focus is not pressed unseen.
            QWidget* focused = root->focusWidget();
            if (focused && focused->hasFocus() && !onLayer(root, topLayer(root), focused)) {
                return true;
            }
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void KeyboardFocus::showMarkOn(QAbstractButton* button)
{
    if (m_mark && m_mark->parent() == button) {
        m_mark->raise();
        m_mark->show();
        return;
    }
    hideMark();
    if (!m_mark) {
        m_mark = new FocusMark;
    }
    m_mark->setParent(button);
    m_mark->setGeometry(button->rect());
    m_mark->raise();
    m_mark->show();
}

void KeyboardFocus::hideMark()
{
    if (m_mark) {
        m_mark->hide();
    }
}

} // namespace platform

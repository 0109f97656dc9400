/*
 * Filters each watched view's events and turns left-button presses, drags and releases, and
 * touch-screen points, into calls on the receiver, consuming those events. One flag records
 * whether the mouse finger is down, so moves and releases without a left press are swallowed
 * without a call. Locations are mapped into the reference view when it is a proper ancestor of the
 * view; otherwise they stay in the view's own coordinates.
 */
#include "platform/ui/touchtranslator.h"

#include <QMouseEvent>
#include <QTouchEvent>
#include <QWidget>

#include <algorithm>

namespace platform {

TouchTranslator::TouchTranslator(TouchReceiver* receiver, QObject* parent)
    : QObject(parent), m_receiver(receiver)
{
}

void TouchTranslator::watch(QWidget* view)
{
    // Null views and views already in the list are skipped, so the filter is installed at most
    // once per view through this method.
    if (!view || std::find(m_watched.begin(), m_watched.end(), view) != m_watched.end()) {
        return;
    }
    m_watched.emplace_back(view);
    view->installEventFilter(this);
}

QPointF TouchTranslator::toReference(QWidget* widget, QPointF local) const
{
    // Falls back to the local point when no reference is set, when the widget is the reference, or
    // when the widget lies outside it. Both paths round to whole pixels: (10.6, 3.2) becomes (11,
    // 3).
    if (!m_reference || widget == m_reference || !m_reference->isAncestorOf(widget)) {
        return local.toPoint();
    }
    return widget->mapTo(m_reference.data(), local.toPoint());
}

bool TouchTranslator::eventFilter(QObject* watched, QEvent* event)
{
    // Only touches and mouse events matter here. Other events also arrive while the views are
    // being destroyed, when their pointers must not be looked at any more.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        break;
    default:
        return QObject::eventFilter(watched, event);
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only views registered through watch are translated; the receiver must also be set.
    if (!widget || !m_receiver || std::find(m_watched.begin(), m_watched.end(), widget) == m_watched.end()) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Presses of other buttons are still consumed but produce no touch.
        if (e->button() == Qt::LeftButton) {
            m_mouseDown = true;
            m_receiver->touchesBegan({{kMouseTouch, toReference(widget, e->position())}});
        }
        // Returning true keeps the event from the view's own mouse handling.
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (m_mouseDown) {
            m_receiver->touchesMoved({{kMouseTouch, toReference(widget, e->position())}}, widget);
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton && m_mouseDown) {
            m_mouseDown = false;
            m_receiver->touchesEnded({{kMouseTouch, toReference(widget, e->position())}}, widget);
        }
        return true;
    }
    default: {
        auto* e = static_cast<QTouchEvent*>(event);
        std::vector<Touch> began, moved, ended;
        std::vector<int> cancelled;
        for (const QEventPoint& p : e->points()) {
            // Shifting by kFirstScreenTouch keeps screen ids clear of the mouse's: screen point 0
            // becomes 1000, never kMouseTouch's 1.
            const int id = kFirstScreenTouch + p.id();
            const QPointF at = toReference(widget, p.position());
            // On TouchCancel every point is reported as cancelled, whatever its state. Stationary
            // points produce no call.
            if (event->type() == QEvent::TouchCancel) {
                cancelled.push_back(id);
            } else if (p.state() == QEventPoint::Pressed) {
                began.push_back({id, at});
            } else if (p.state() == QEventPoint::Updated) {
                moved.push_back({id, at});
            } else if (p.state() == QEventPoint::Released) {
                ended.push_back({id, at});
            }
        }
        // The receiver may tear views down between the calls; a view that went is passed on as
        // no view rather than as a dangling one.
        QPointer<QWidget> guard(widget);
        if (!began.empty()) {
            m_receiver->touchesBegan(began);
        }
        if (!moved.empty()) {
            m_receiver->touchesMoved(moved, guard.data());
        }
        if (!ended.empty()) {
            m_receiver->touchesEnded(ended, guard.data());
        }
        if (!cancelled.empty()) {
            m_receiver->touchesCancelled(cancelled);
        }
        return true;
    }
    }
}

} // namespace platform

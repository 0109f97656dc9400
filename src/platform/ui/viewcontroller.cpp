/*
 * Builds a screen's view lazily through the overridable loadView and chains modal screens. Each
 * controller holds at most one modal child, and the child points back at its presenter, both
 * through guarded pointers. Presenting reparents the child's view over the whole key window (or
 * this screen's window), with the appear callbacks around it. Dismissing unwinds any deeper modal
 * first, then hides the view.
 */
#include "platform/ui/viewcontroller.h"

#include "platform/foundation/trace.h"
#include "platform/ui/alertview.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"

#include <QWidget>

namespace platform {

ViewController::ViewController(QObject* parent) : QObject(parent) {}

ViewController::~ViewController()
{
    // The back pointer is cleared only if it still names this controller as presenter.
    if (m_modal && m_modal->m_presenter == this) {
        m_modal->m_presenter = nullptr;
    }
    // The controller owns its view. A view already destroyed leaves the guarded pointer null, and
    // deleting null does nothing.
    delete m_view.data();
}

QWidget* ViewController::view()
{
    // m_loading stops a loadView that calls view() itself from recursing; such a call gets
    // whatever has been set so far, possibly null. viewDidLoad runs once per load, after the flag
    // is cleared.
    if (!m_view && !m_loading) {
        m_loading = true;
        loadView();
        m_loading = false;
        viewDidLoad();
    }
    return m_view;
}

void ViewController::setView(QWidget* view)
{
    m_view = view;
    // The view takes the controller's object name only when it has none of its own.
    if (view && view->objectName().isEmpty()) {
        view->setObjectName(objectName());
    }
}

void ViewController::loadView()
{
    auto* w = new QWidget;
    w->resize(Device::screenSize());
    setView(w);
}

void ViewController::unloadView()
{
    if (!m_view) {
        return;
    }
    delete m_view.data();
    m_view = nullptr;
    viewDidUnload();
}

bool ViewController::shouldAutorotateToInterfaceOrientation(int orientation) const
{
    return orientation == 3 || orientation == 4;
}

void ViewController::presentModalViewController(ViewController* controller, bool animated)
{
    // A second presentation while a modal is shown is ignored rather than stacked.
    if (!controller || m_modal) {
        return;
    }
    m_modal = controller;
    controller->m_presenter = this;
    QWidget* window = Application::shared().keyWindow();
    if (!window && view()) {
        window = view()->window();
    }
    // viewWillAppear runs before view(), so it may run before the view has been loaded.
    controller->viewWillAppear(animated);
    QWidget* v = controller->view();
    if (v && window) {
        v->setParent(window);
        v->setGeometry(window->rect());
        v->show();
        v->raise();
        // Alerts are raised again so they stay above the newly shown screen.
        AlertView::raiseVisibleAlerts();
    }
    Trace::event(QStringLiteral("screen-shown"), controller->objectName());
    controller->viewDidAppear(animated);
}

void ViewController::dismissModalViewControllerAnimated(bool animated)
{
    // Asked of the presented screen itself, it is passed to the presenter, as on the phone.
    if (!m_modal && m_presenter) {
        m_presenter->dismissModalViewControllerAnimated(animated);
        return;
    }
    ViewController* modal = m_modal;
    if (!modal) {
        return;
    }
    // A modal that presents a modal of its own is dismissed innermost first.
    if (modal->m_modal) {
        modal->dismissModalViewControllerAnimated(animated);
    }
    modal->viewWillDisappear(animated);
    if (QWidget* v = modal->m_view) {
        v->hide();
    }
    // By the time viewDidDisappear runs, both links are cleared and modalViewController() returns
    // null.
    m_modal = nullptr;
    modal->m_presenter = nullptr;
    Trace::event(QStringLiteral("screen-closed"), modal->objectName());
    modal->viewDidDisappear(animated);
}

} // namespace platform

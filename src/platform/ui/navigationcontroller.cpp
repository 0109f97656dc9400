/*
 * Keeps a stack of screens as guarded pointers and, once its view is loaded, mirrors them into a
 * QStackedWidget showing the last one. Push and pop call the screens' appear and disappear hooks
 * around switching the stack's current widget. topmostViewController starts from a navigation
 * controller's top screen and follows the modal chain.
 */
#include "platform/ui/navigationcontroller.h"

#include "platform/ui/device.h"

#include <QStackedWidget>

namespace platform {

NavigationController::NavigationController(ViewController* root, QObject* parent) : ViewController(parent)
{
    setObjectName(QStringLiteral("navController"));
    if (root) {
        m_controllers.append(root);
        root->m_navigation = this;
    }
}

void NavigationController::loadView()
{
    auto* s = new QStackedWidget;
    s->resize(Device::screenSize());
    setView(s);
    // Screens pushed before the view loaded join the stack here; destroyed ones are skipped.
    for (auto& c : m_controllers) {
        if (c && c->view()) {
            s->addWidget(c->view());
        }
    }
    if (!m_controllers.isEmpty() && m_controllers.last()) {
        s->setCurrentWidget(m_controllers.last()->view());
    }
}

QStackedWidget* NavigationController::stack()
{
    // Holds because loadView() always sets a QStackedWidget as the view.
    return static_cast<QStackedWidget*>(view());
}

void NavigationController::pushViewController(ViewController* controller, bool animated)
{
    if (!controller) {
        return;
    }
    if (ViewController* top = topViewController()) {
        top->viewWillDisappear(animated);
    }
    m_controllers.append(controller);
    controller->m_navigation = this;
    // Before the view loads only the list grows; loadView() adds the widget later.
    if (isViewLoaded()) {
        controller->viewWillAppear(animated);
        stack()->addWidget(controller->view());
        stack()->setCurrentWidget(controller->view());
        controller->viewDidAppear(animated);
    }
}

ViewController* NavigationController::popViewControllerAnimated(bool animated)
{
    // The root screen is never popped: with one screen or none this returns null.
    if (m_controllers.size() <= 1) {
        return nullptr;
    }
    ViewController* top = m_controllers.takeLast();
    if (top) {
        top->viewWillDisappear(animated);
        if (isViewLoaded() && top->isViewLoaded()) {
            stack()->removeWidget(top->view());
        }
        top->m_navigation = nullptr;
        top->viewDidDisappear(animated);
    }
    if (ViewController* now = topViewController(); now && isViewLoaded()) {
        stack()->setCurrentWidget(now->view());
    }
    return top;
}

ViewController* NavigationController::topViewController() const
{
    // The last entry may be a screen since destroyed, which gives null.
    return m_controllers.isEmpty() ? nullptr : m_controllers.last().data();
}

QList<ViewController*> NavigationController::viewControllers() const
{
    QList<ViewController*> out;
    for (const auto& c : m_controllers) {
        if (c) {
            out.append(c);
        }
    }
    return out;
}

ViewController* topmostViewController(ViewController* root)
{
    ViewController* top = root;
    // A plain screen, not a navigation controller, starts the modal walk itself.
    if (auto* n = qobject_cast<NavigationController*>(root); n && n->topViewController()) {
        top = n->topViewController();
    }
    while (top && top->modalViewController()) {
        top = top->modalViewController();
    }
    return top;
}

} // namespace platform

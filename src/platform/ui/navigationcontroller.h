#pragma once

#include "platform/ui/viewcontroller.h"

#include <QList>
#include <QPointer>

class QStackedWidget;

namespace platform {

// A stack of screens, the top one visible. The program always hides the bar; only the stack
// and its top screen matter.
class NavigationController : public ViewController
{
    Q_OBJECT

  public:
    explicit NavigationController(ViewController* root, QObject* parent = nullptr);

    void pushViewController(ViewController* controller, bool animated);
    ViewController* popViewControllerAnimated(bool animated);
    [[nodiscard]] ViewController* topViewController() const;
    [[nodiscard]] QList<ViewController*> viewControllers() const;

    void setNavigationBarHidden(bool hidden) { m_barHidden = hidden; }
    [[nodiscard]] bool isNavigationBarHidden() const { return m_barHidden; }
    void setBarStyle(int style) { m_barStyle = style; }
    [[nodiscard]] int barStyle() const { return m_barStyle; }

    void loadView() override;

  private:
    QStackedWidget* stack();
    QList<QPointer<ViewController>> m_controllers;
    bool m_barHidden = false;
    int m_barStyle = 0;
};

// The screen at the top: the navigation controller's top screen, then, as long as it presents
// a modal screen, that one.
[[nodiscard]] ViewController* topmostViewController(ViewController* root);

} // namespace platform

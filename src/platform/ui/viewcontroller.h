#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace platform {

class NavigationController;

// One screen: a view built on first use, the appearance callbacks, and modal presentation of
// another screen over it. Modal screens cover the whole window; presenting and dismissing are
// traced as "screen-shown" and "screen-closed" with the screen's object name.
class ViewController : public QObject
{
    Q_OBJECT

  public:
    explicit ViewController(QObject* parent = nullptr);
    ~ViewController() override;

    QWidget* view();
    [[nodiscard]] bool isViewLoaded() const { return !m_view.isNull(); }
    // Releases the view (what a memory warning does to a screen that is not visible).
    void unloadView();

    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewDidUnload() {}
    virtual void viewWillAppear(bool) {}
    virtual void viewDidAppear(bool) {}
    virtual void viewWillDisappear(bool) {}
    virtual void viewDidDisappear(bool) {}

    // Landscape only (interface orientations 3 and 4), for every screen of the program.
    [[nodiscard]] virtual bool shouldAutorotateToInterfaceOrientation(int orientation) const;

    void presentModalViewController(ViewController* controller, bool animated);
    void dismissModalViewControllerAnimated(bool animated);
    [[nodiscard]] ViewController* modalViewController() const { return m_modal; }
    [[nodiscard]] ViewController* parentViewController() const { return m_presenter; }
    [[nodiscard]] NavigationController* navigationController() const { return m_navigation; }

  protected:
    void setView(QWidget* view);

  private:
    friend class NavigationController;
    QPointer<QWidget> m_view;
    QPointer<ViewController> m_modal;
    QPointer<ViewController> m_presenter;
    NavigationController* m_navigation = nullptr;
    bool m_loading = false;
};

} // namespace platform

/*
 * Registers an opener with StageServices for each of the six screens around the stage. Most
 * openers build their screen, present it modally over the presenter and attach a close object as
 * its delegate. When the screen reports its close, that object dismisses and deletes the screen,
 * then runs the service's closed callback. Each close object is a QObject child of the presenter,
 * or of the grid for the apps grid, so it goes with its owner if the screen never closes. An
 * opener answers false when it has nothing to show.
 */
#include "stage/stagescreens.h"

#include "gallery/mediapreviewviewcontroller.h"
#include "ksx/ksxappsgridviewcontroller.h"
#include "ksx/ksxnews.h"
#include "promo/kestrixaboutviewcontroller.h"
#include "promo/newslettercontroller.h"
#include "stage/stageservices.h"

#include <QPointer>

namespace {

using Closed = std::function<void()>;

// Each screen's closing hands the stage back once: the screen leaves, then the glue hears.
template <class Screen>
void finish(platform::ViewController* presenter, QPointer<Screen> screen, const Closed& closed)
{
    // Dismisses only while this screen is still the presenter's modal one, so a screen that was
    // already dismissed or replaced leaves the presenter's current modal alone.
    if (presenter && presenter->modalViewController() == screen)
        presenter->dismissModalViewControllerAnimated(true);
    // The QPointer is null if the screen is already gone, so nothing is deleted twice.
    if (screen)
        screen->deleteLater();
    // The callback runs after the dismissal, so it sees the stage without the screen.
    closed();
}

// What hears a screen close. It belongs to the stage that presented the screen, so that a
// program ended with the screen still up takes it along; a screen that closes deletes it.
class ScreenClose : public QObject
{
  public:
    ScreenClose(platform::ViewController* presenter, Closed closed)
        : QObject(presenter), m_presenter(presenter), m_closed(std::move(closed))
    {
    }

  protected:
    QPointer<platform::ViewController> m_presenter;
    Closed m_closed;
};

class GalleryClose : public ScreenClose, public MediaPreviewDelegate
{
  public:
    using ScreenClose::ScreenClose;
    void closeMediaView() override
    {
        finish(m_presenter.data(), screen, m_closed);
        // The object deletes itself, so finish must be the last use of its members.
        delete this;
    }
    QPointer<MediaPreviewViewController> screen;
};

// Lives as long as its grid: a grid that the news splash takes away never reports its close,
// and this goes with it.
class GridClose : public QObject, public KsxAppsGridViewControllerDelegate
{
  public:
    // Parented to the grid, not the presenter, so deleting the grid deletes this delegate too.
    GridClose(KsxAppsGridViewController* screen, Closed closed) : QObject(screen), m_closed(std::move(closed))
    {
    }
    void appGridDidClose() override
    {
        // The grid has dismissed itself already.
        parent()->deleteLater();
        // Emptying m_closed makes a second report do nothing. The grid is queued for deletion
        // before the callback runs.
        if (auto closed = std::exchange(m_closed, {}))
            closed();
    }

  private:
    Closed m_closed;
};

class AboutClose : public ScreenClose, public KestrixAboutDelegate
{
  public:
    using ScreenClose::ScreenClose;
    void closeKestrixAbout() override
    {
        finish(m_presenter.data(), screen, m_closed);
        delete this;
    }
    QPointer<KestrixAboutViewController> screen;
};

class NewsletterClose : public ScreenClose, public NewsletterHost
{
  public:
    using ScreenClose::ScreenClose;
    void didCloseNewsletterSubscription() override
    {
        // The newsletter dialog is not presented here, so there is nothing to dismiss: only the
        // callback runs.
        m_closed();
        delete this;
    }
};

} // namespace

void StageScreens::install()
{
    using Service = StageServices::Service;
    StageServices::setOpener(Service::Gallery, [](platform::ViewController* presenter, Closed closed) {
        auto* close = new GalleryClose(presenter, std::move(closed));
        auto* screen = new MediaPreviewViewController(close, presenter);
        // Set after construction, because the screen needs the delegate first and finish needs the
        // screen to dismiss it.
        close->screen = screen;
        presenter->presentModalViewController(screen, true);
        return true;
    });
    StageServices::setOpener(Service::AppsGrid, [](platform::ViewController* presenter, Closed closed) {
        // Nothing is built and no GridClose exists when the grid has no items.
        if (!KsxAppsGridViewController::hasItemsToDisplay())
            return false;
        auto* screen = new KsxAppsGridViewController(presenter);
        screen->setDelegate(new GridClose(screen, std::move(closed)));
        presenter->presentModalViewController(screen, true);
        return true;
    });
    StageServices::setOpener(Service::About, [](platform::ViewController* presenter, Closed closed) {
        auto* close = new AboutClose(presenter, std::move(closed));
        auto* screen = new KestrixAboutViewController(presenter);
        screen->setDelegate(close);
        close->screen = screen;
        presenter->presentModalViewController(screen, true);
        return true;
    });
    StageServices::setOpener(Service::NewsSplash, [](platform::ViewController* presenter, Closed closed) {
        KsxNews* news = KsxNews::sharedNews();
        if (!news->hasPendingNewsToShow())
            return false;
        // The news manager presents and reports the close itself; its answer becomes the opener's.
        return news->showPendingNews(presenter, std::move(closed));
    });
    StageServices::setOpener(Service::PromoAlert, [](platform::ViewController*, Closed closed) {
        // The presenter is unused: the alert decides for itself whether to show.
        return KsxNews::sharedNews()->checkIfInAppNewsAlertToShow(std::move(closed));
    });
    StageServices::setOpener(Service::Newsletter, [](platform::ViewController* presenter, Closed closed) {
        auto* host = new NewsletterClose(presenter, std::move(closed));
        // When the check answers true nothing is shown, so the host is deleted and the opener
        // reports nothing to show. Otherwise the host lives, owned by the presenter, until the
        // dialog reports its close.
        if (NewsletterController::sharedNewsletter().checkIfUserHasSubscribedToNewsletter(host)) {
            delete host;
            return false;
        }
        return true;
    });
}

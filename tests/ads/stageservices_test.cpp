// The stage's glue to its services: every screen pauses the stage and gives it back, the banner
// slot, the full-screen ad clock and the stored social-network login.

#include "adstestsupport.h"
#include "ads/ksxfullscreenadcontroller.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/foundation/userdefaults.h"
#include "platform/services/analyticssink.h"
#include "platform/ui/viewcontroller.h"
#include "stage/stageservices.h"

#include <QWidget>

#include <optional>

namespace {

using Service = StageServices::Service;
using Answer = platform::SimulatedAdScript::Answer;

// The six services every test starts and ends without an opener; the no-screen test expects one
// "service-unavailable" trace entry for each, six in all.
const std::vector<Service> kServices{Service::AppsGrid,   Service::NewsSplash, Service::Newsletter,
                                     Service::PromoAlert, Service::About,      Service::Gallery};

// Builds a StageServices over a 1024 x 768 view controller whose stage callbacks only record: each
// pause or resume is appended to calls and mirrored in paused, and isRecording answers from
// recording.
class Glue : public AdsTest
{
  protected:
    // The full-screen clock and walk not yet started, as in a new process.
    platform::ScopedShared<StageServices::FullScreenStarts> fullScreenStarts;

    // Openers are cleared and a new full-screen controller is emplaced before StageServices is
    // constructed from the stage, so every service starts without a screen and the glue meets a
    // fresh controller.
    void SetUp() override
    {
        AdsTest::SetUp();
        for (Service s : kServices) {
            StageServices::setOpener(s, {});
        }
        fullScreenAds.emplace(std::make_unique<KsxFullScreenAdController>());
        controller = std::make_unique<platform::ViewController>();
        controller->view()->resize(1024, 768);
        StageServices::Stage stage;
        stage.controller = controller.get();
        stage.animationsPaused = [this] { return paused; };
        // The bool is ignored: every pause call sets paused and appends "pause", so a test can
        // count pauses exactly.
        stage.pauseAnimations = [this](bool) {
            paused = true;
            calls << "pause";
        };
        stage.resumeAnimations = [this] {
            paused = false;
            calls << "resume";
        };
        stage.isRecording = [this] { return recording; };
        services = std::make_unique<StageServices>(stage);
    }
    // The glue goes first, before the full-screen controller and the view controller whose view
    // holds the banner slot; openers are cleared again so none set here reaches a later test.
    void TearDown() override
    {
        services.reset();
        fullScreenAds.reset();
        controller.reset();
        for (Service s : kServices) {
            StageServices::setOpener(s, {});
        }
        AdsTest::TearDown();
    }

    std::unique_ptr<platform::ViewController> controller;
    std::optional<platform::ScopedShared<KsxFullScreenAdController>> fullScreenAds;
    std::unique_ptr<StageServices> services;
    bool paused = false;
    bool recording = false;
    QStringList calls;
};

// Without an opener, open returns false, but the stage is still paused and resumed, in that order,
// and is left running with the service not open.
TEST_F(Glue, AServiceWithoutAScreenLogsAndGivesTheStageBackAtOnce)
{
    for (Service s : kServices) {
        calls.clear();
        EXPECT_FALSE(services->open(s)) << StageServices::name(s).toStdString();
        EXPECT_EQ(calls, (QStringList{"pause", "resume"})) << StageServices::name(s).toStdString();
        EXPECT_FALSE(paused);
        EXPECT_FALSE(services->isOpen(s));
    }
    EXPECT_EQ(tracedNames("service-unavailable").size(), int(kServices.size()));
}

// The opener receives the stage's own controller and a close callback; a second open while the
// screen is up still returns true but does not pause again.
TEST_F(Glue, AScreenKeepsTheStagePausedUntilItClosesOnce)
{
    std::function<void()> close;
    StageServices::setOpener(Service::About,
                             [&](platform::ViewController* presenter, std::function<void()> closed) {
                                 EXPECT_EQ(presenter, controller.get());
                                 close = std::move(closed);
                                 return true;
                             });
    EXPECT_TRUE(services->open(Service::About));
    EXPECT_TRUE(paused);
    EXPECT_TRUE(services->isOpen(Service::About));
    // A second press while it is up opens nothing more.
    EXPECT_TRUE(services->open(Service::About));
    EXPECT_EQ(calls, QStringList{"pause"});
    // Close is called twice on purpose: only the first one resumes, so calls ends with a single
    // "resume" and one "service-closed" entry.
    close();
    close();
    EXPECT_EQ(calls, (QStringList{"pause", "resume"}));
    EXPECT_FALSE(services->isOpen(Service::About));
    EXPECT_EQ(tracedNames("service-shown"), QStringList{"about"});
    EXPECT_EQ(tracedNames("service-closed"), QStringList{"about"});
}

// An opener that returns false makes open return false and runs the close steps given to open once
// (built goes 0 to 1). The stage is left paused, with no "resume" recorded.
TEST_F(Glue, AScreenWithNothingToShowCountsAsClosedAndItsOwnCloseStepsRun)
{
    StageServices::setOpener(Service::AppsGrid,
                             [](platform::ViewController*, std::function<void()>) { return false; });
    int built = 0;
    EXPECT_FALSE(services->open(Service::AppsGrid, [&] { ++built; }));
    EXPECT_EQ(built, 1);
    EXPECT_EQ(calls, QStringList{"pause"});
}

// Once the glue is destroyed, the close callback it handed out resumes nothing, and calls keeps
// only "pause".
TEST_F(Glue, TheScreenGoingAwayAfterTheGlueDoesNotReachIt)
{
    std::function<void()> close;
    StageServices::setOpener(Service::Gallery, [&](platform::ViewController*, std::function<void()> closed) {
        close = std::move(closed);
        return true;
    });
    services->open(Service::Gallery);
    services.reset();
    close();
    EXPECT_EQ(calls, QStringList{"pause"});
}

TEST_F(Glue, TheBannerSlotHidesAndShowsAndKeepsItsFrame)
{
    // The slot is a child of the controller's view. After 0.2 s the default banner "ksxdefault"
    // shows. Hiding the slot also pauses the ad controller, and showing it again brings a second
    // "banner-shown".
    writeDefaultBanners();
    services->initAdsWithProviders(QStringList{});
    QWidget* slot = services->adParentView();
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->parentWidget(), controller->view());
    advance(0.2);
    EXPECT_EQ(services->adController()->currentAdKey(), "ksxdefault");
    EXPECT_FALSE(slot->isHidden());
    services->showAds(false);
    EXPECT_TRUE(slot->isHidden());
    EXPECT_TRUE(services->adController()->adsPaused());
    services->showAds(true);
    EXPECT_FALSE(slot->isHidden());
    advance(0.2);
    EXPECT_EQ(tracedNames("banner-shown").size(), 2);
    slot->setGeometry(0, 300, 10, 10);
    // The slot was moved to (0, 300, 10, 10); resetting puts it back at x 10, y 0, 748 wide and
    // 110 high.
    services->resetBannerFrame();
    EXPECT_EQ(slot->geometry(), QRect(10, 0, 748, 110));
    services->removeAds();
    EXPECT_EQ(services->adParentView(), nullptr);
}

// The script fills every request after 1 s. At 2 s no ad is due yet. The second unforced init
// keeps the first clock, so 2.0 + 38.5 = 40.5 s is past the 40 s mark. A true answer resets
// fullScreenAdsTime to 0. Presenting pauses the stage, and it resumes 5.1 s later. A forced init
// restarts the clock, yet 41 s on no second ad comes and shown stays at one.
TEST_F(Glue, AFullScreenAdComesOnceAfter40sAndPausesTheStageWhileUp)
{
    script("*", Answer::Fill, 1.0);
    QStringList shown;
    platform::AnalyticsSink::shared().setListener([&](const QString& name, const QVariantMap& args) {
        if (name == "FullPageAdShown") {
            shown << args.value("provider").toString();
        }
    });
    services->fullScreenAdInit(false);
    services->loadNewFullScreenAdOnStartup(QStringList{"chartboost"});
    advance(2.0);
    EXPECT_FALSE(services->showFullScreenAd());
    // The clock started once in the process: a second start without force changes nothing.
    services->fullScreenAdInit(false);
    advance(38.5);
    EXPECT_TRUE(services->showFullScreenAd());
    EXPECT_EQ(services->fullScreenAdsTime(), 0);
    services->presentFullScreenAd();
    EXPECT_EQ(shown, QStringList{"chartboost"});
    EXPECT_EQ(calls, QStringList{"pause"});
    advance(5.1);
    EXPECT_EQ(calls, (QStringList{"pause", "resume"}));
    services->fullScreenAdInit(true);
    advance(41.0);
    EXPECT_FALSE(services->showFullScreenAd());
    services->presentFullScreenAd();
    EXPECT_EQ(shown.size(), 1);
}

// A failed load means no ad is ready after 41 s. Setting recording also answers false, and the
// clock is not reset: fullScreenAdsTime stays above 0.
TEST_F(Glue, NoFullScreenAdWhileRecordingOrWithoutAReadyOne)
{
    script("*", Answer::Fail, 1.0);
    services->fullScreenAdInit(false);
    services->loadNewFullScreenAdOnStartup(QStringList{"admob"});
    advance(41.0);
    EXPECT_FALSE(services->showFullScreenAd());
    recording = true;
    EXPECT_FALSE(services->showFullScreenAd());
    EXPECT_GT(services->fullScreenAdsTime(), 0);
}

TEST_F(Glue, TheSocialLoginIsStoredAndRestored)
{
    {
        SocialLoginSession login;
        EXPECT_TRUE(login.accessToken().isEmpty());
        EXPECT_FALSE(login.expirationDate());
        login.setAccessToken("TOKEN");
        login.setExpirationDate(QDateTime(QDate(2027, 3, 4), QTime(17, 5, 6)));
        login.loginSucceeded();
    }
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey(SocialLoginSession::kAccessTokenKey), "TOKEN");
    const QString stored =
        platform::UserDefaults::standard().stringForKey(SocialLoginSession::kExpirationDateKey);
    // The stored text starts with the date and a 12-hour time, 05 for 17:05:06, and reading it
    // back still gives 17:05:06.
    EXPECT_TRUE(stored.startsWith("2027-03-04 05:05:06")) << stored.toStdString();
    SocialLoginSession restored;
    EXPECT_EQ(restored.accessToken(), "TOKEN");
    ASSERT_TRUE(restored.expirationDate());
    EXPECT_EQ(*restored.expirationDate(), QDateTime(QDate(2027, 3, 4), QTime(17, 5, 6)));

    // An expiry that does not parse leaves no date; the token is still restored.
    platform::UserDefaults::standard().setString(SocialLoginSession::kExpirationDateKey, "next tuesday");
    SocialLoginSession broken;
    EXPECT_EQ(broken.accessToken(), "TOKEN");
    EXPECT_FALSE(broken.expirationDate());
}

} // namespace

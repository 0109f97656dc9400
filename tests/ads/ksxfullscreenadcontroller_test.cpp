// The full-screen ad walk and presentation, against scripted simulated networks.

#include "ads/ksxadmanager.h"
#include "ads/ksxfullscreenadcontroller.h"
#include "adstestsupport.h"
#include "platform/ads/simulatedinterstitial.h"
#include "platform/ads/simulatedquerynetwork.h"
#include "platform/services/analyticssink.h"
#include "platform/ui/device.h"

#include <QWidget>

namespace {

using Answer = platform::SimulatedAdScript::Answer;

// Records the delegate's calls in the order they arrive, so a test can compare the whole
// pause/resume sequence rather than just a count.
class Stage : public KsxFullScreenAdControllerDelegate
{
  public:
    void pauseForFullScreenAdDisplay() override { calls << "pause"; }
    void resumeAnimations() override { calls << "resume"; }
    QStringList calls;
};

// Each test starts with a fresh KsxAdManager, a 1024x768 host window and a controller wired to
// both, and collects the provider named by every "FullPageAdShown" analytics event.
class FullScreenAds : public AdsTest
{
  protected:
    // Mobclix not yet started, as in a new process.
    std::optional<platform::ScopedShared<KsxAdManager>> m_adManager;

    void SetUp() override
    {
        AdsTest::SetUp();
        m_adManager.emplace();
        // Only "FullPageAdShown" events are kept, so shownEvents lists the networks whose ad was
        // actually put on screen, in order.
        platform::AnalyticsSink::shared().setListener([this](const QString& name, const QVariantMap& args) {
            if (name == "FullPageAdShown") {
                shownEvents << args.value("provider").toString();
            }
        });
        window = std::make_unique<QWidget>();
        window->resize(1024, 768);
        ads = std::make_unique<KsxFullScreenAdController>();
        ads->setDelegate(&stage);
        ads->setHostView(window.get());
    }
    void TearDown() override
    {
        // The controller is destroyed first, while the window it was given as its host still
        // exists.
        ads.reset();
        window.reset();
        AdsTest::TearDown();
    }
    // The list must be set before the walk starts, because the walk goes through the providers set
    // last.
    void walk(const QStringList& list)
    {
        ads->setNewAdProviders(list);
        ads->startNewAdLoadingSeqence();
    }
    // Networks that received any load, request, fetch or connect call. removeDuplicates keeps the
    // first occurrence, so the list shows the order in which networks were first asked.
    [[nodiscard]] QStringList requested() const
    {
        QStringList out;
        for (const auto& c : platform::SimulatedAdScript::shared().calls()) {
            if (c.operation.contains("load") || c.operation.contains("request") ||
                c.operation.contains("fetch") || c.operation == "connect") {
                out << c.network;
            }
        }
        out.removeDuplicates();
        return out;
    }

    Stage stage;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<KsxFullScreenAdController> ads;
    QStringList shownEvents;
};

TEST_F(FullScreenAds, TheWalkStopsAtTheFirstNetworkWithAnAd)
{
    script("inmobi", Answer::Silent);
    script("admob", Answer::Fail, 2.0);
    script("chartboost", Answer::Fill, 1.0);
    walk({"iad", "inmobi", "kestrix:http://x/", "admob", "chartboost", "mobclix2"});
    // The silent InMobi holds the walk for 15 s: it is still current at 14.9 s and has been left
    // at 15.1 s. AdMob fails 2 s later, and Chartboost fills 1 s after that, about 18.1 s in,
    // which is before the 18.6 s mark.
    EXPECT_EQ(ads->currentProviderId(), 2);
    advance(14.9);
    EXPECT_EQ(ads->currentProviderId(), 2);
    advance(0.2);
    EXPECT_EQ(ads->currentProviderId(), 7);
    advance(3.5);
    EXPECT_EQ(ads->currentProviderId(), 10);
    EXPECT_TRUE(ads->isAdLoaded());
    // The offered interstitial is kept, not shown, and Mobclix is never asked.
    EXPECT_TRUE(ads->hasChartBoostView());
    EXPECT_FALSE(ads->chartBoost()->isModalUp());
    // Networks the walk passes without asking are absent from this list, and mobclix2 comes after
    // the filled Chartboost, so it is never reached.
    EXPECT_EQ(requested(), (QStringList{"inmobi", "admob", "chartboost"}));
    EXPECT_TRUE(stage.calls.isEmpty());
}

TEST_F(FullScreenAds, PresentAsksInListOrderAndShowsAtMostOne)
{
    script("*", Answer::Fill, 1.0);
    walk({"admob", "inmobi"});
    advance(1.5);
    // AdMob loaded and ended the walk; InMobi gets its own ad by being walked separately.
    ads->setNewAdProviders(QStringList{"inmobi"});
    ads->startNewAdLoadingSeqence();
    advance(1.5);
    ads->setNewAdProviders(QStringList{"admob", "inmobi"});

    // With false, the call finds an ad but shows nothing: no analytics event and no pause.
    EXPECT_TRUE(ads->presentFullScreenAd(false));
    EXPECT_TRUE(shownEvents.isEmpty());
    EXPECT_TRUE(stage.calls.isEmpty());

    EXPECT_TRUE(ads->presentFullScreenAd(true));
    EXPECT_EQ(shownEvents, QStringList{"admob"});
    EXPECT_EQ(stage.calls, QStringList{"pause"});
    EXPECT_TRUE(ads->adsPaused());
    // While it is up nothing else is offered.
    EXPECT_FALSE(ads->presentFullScreenAd(true));
    EXPECT_EQ(tracedNames("screen-shown"), QStringList{"simulated AdMob interstitial"});

    // The simulated interstitial closes within 5.1 s of virtual time, and the delegate is resumed.
    advance(5.1);
    EXPECT_EQ(stage.calls, (QStringList{"pause", "resume"}));
    EXPECT_FALSE(ads->adsPaused());
    // AdMob's ad was used up; InMobi's is still there.
    EXPECT_TRUE(ads->presentFullScreenAd(true));
    EXPECT_EQ(shownEvents, (QStringList{"admob", "inmobi"}));
}

TEST_F(FullScreenAds, EachNetworkLogsItsOwnName)
{
    script("*", Answer::Fill, 0.5);
    const std::vector<std::pair<QString, QString>> cases{{"mobclix2", "mobclix"},
                                                         {"millenialmedia", "millennialmedia"},
                                                         {"chartboost", "chartboost"},
                                                         {"flurryclips", "flurryclips"}};
    for (const auto& [key, logged] : cases) {
        // Each case gets a new controller, so an ad left over from the previous network cannot
        // answer this walk.
        ads = std::make_unique<KsxFullScreenAdController>();
        ads->setDelegate(&stage);
        ads->setHostView(window.get());
        shownEvents.clear();
        walk({key});
        advance(1.0);
        ASSERT_TRUE(ads->presentFullScreenAd(true)) << key.toStdString();
        EXPECT_EQ(shownEvents, QStringList{logged}) << key.toStdString();
        advance(5.1);
        EXPECT_FALSE(ads->adsPaused()) << key.toStdString();
    }
    // Each of the four cases pauses and resumes exactly once.
    EXPECT_EQ(stage.calls.count("pause"), 4);
    EXPECT_EQ(stage.calls.count("resume"), 4);
}

TEST_F(FullScreenAds, ALateReportIsIgnoredByTheWalkButTheAdCanStillBeShown)
{
    // AdMob answers at 20 s, after the walk has given it up at 15 s; at 21.1 s the late fill has
    // not marked the controller loaded.
    script("admob", Answer::Late, 20.0);
    script("inmobi", Answer::Silent);
    walk({"admob", "inmobi"});
    advance(15.1);
    EXPECT_EQ(ads->currentProviderId(), 2);
    advance(6.0);
    EXPECT_FALSE(ads->isAdLoaded());
    EXPECT_EQ(ads->currentProviderId(), 2);
    EXPECT_TRUE(ads->presentFullScreenAd(false));
}

TEST_F(FullScreenAds, FeedNetworkIsPhoneOnlyAndConnectsOncePerProcess)
{
    script("faad", Answer::Fill, 1.0);
    walk({"faad"});
    // On the default device kind, faad is not walked: no provider becomes current and no faad
    // object exists.
    EXPECT_FALSE(ads->currentProviderId());
    EXPECT_EQ(ads->faad(), nullptr);
    EXPECT_FALSE(ads->presentFullScreenAd(false));

    platform::Device::setKind(platform::DeviceKind::Phone);
    walk({"faad"});
    advance(1.5);
    EXPECT_TRUE(ads->areFAADAdsAvailable());
    EXPECT_TRUE(ads->isAdLoaded());
    // Once the phone's feed holds an ad, a further walk starts nothing, and the feed has still
    // been connected only once.
    walk({"faad"});
    EXPECT_FALSE(ads->currentProviderId());
    EXPECT_EQ(platform::SimulatedAdScript::shared().operations("faad", "feed").count("connect"), 1);

    EXPECT_TRUE(ads->presentFullScreenAd(true));
    EXPECT_EQ(shownEvents, QStringList{"faad"});
    EXPECT_EQ(stage.calls, QStringList{"pause"});
    advance(5.1);
    EXPECT_EQ(stage.calls, (QStringList{"pause", "resume"}));
}

TEST_F(FullScreenAds, AnEmptyOrMissingListEndsAtOnce)
{
    walk({});
    EXPECT_FALSE(ads->currentProviderId());
    EXPECT_FALSE(ads->presentFullScreenAd(true));
    // A missing list clears the providers, just as an empty one does.
    ads->setNewAdProviders(std::nullopt);
    EXPECT_TRUE(ads->adProviders().isEmpty());
    EXPECT_TRUE(shownEvents.isEmpty());
    EXPECT_TRUE(platform::SimulatedAdScript::shared().calls().isEmpty());
}

TEST_F(FullScreenAds, ReportsNeverComeFromInsideTheRequest)
{
    // A zero delay is still answered only once virtual time moves.
    script("*", Answer::Fill, 0.0);
    walk({"admob"});
    // Even a zero delay answers on a later turn, after the controller knows what it asked.
    EXPECT_FALSE(ads->isAdLoaded());
    advance(0.01);
    EXPECT_TRUE(ads->isAdLoaded());
}

} // namespace

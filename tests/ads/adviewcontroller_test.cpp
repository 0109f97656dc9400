// The banner rotation on the virtual clock, against scripted simulated networks.

#include "ads/adviewcontroller.h"
#include "ads/kestrixadview.h"
#include "ads/ksxadmanager.h"
#include "adstestsupport.h"
#include "platform/ads/simulatedbannerview.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QWidget>

#include <memory>

namespace {

using Answer = platform::SimulatedAdScript::Answer;

// Records in order each pause and resume the controller asks of its delegate, so tests can check
// the pair around full-screen screens.
class Host : public AdViewControllerDelegate
{
  public:
    void pauseForFullScreenAdDisplay() override { calls << "pause"; }
    void resumeAnimations() override { calls << "resume"; }
    QStringList calls;
};

// Builds a 1024x768 stage holding a 748x110 slot at x 10 and writes the default 728x90 banners;
// each test then creates the controller with its own provider list.
class BannerRotation : public AdsTest
{
  protected:
    // Mobclix not yet started, as in a new process.
    std::optional<platform::ScopedShared<KsxAdManager>> m_adManager;

    void SetUp() override
    {
        AdsTest::SetUp();
        m_adManager.emplace();
        writeDefaultBanners();
        stage = std::make_unique<QWidget>();
        stage->resize(1024, 768);
        slot = new QWidget(stage.get());
        slot->setGeometry(10, 0, 748, 110);
    }
    void TearDown() override
    {
        // The controller goes first because its parent view, the slot, is a child of the stage and
        // is deleted with it.
        ads.reset();
        stage.reset();
        AdsTest::TearDown();
    }
    void create(const std::optional<QStringList>& providers)
    {
        // host is declared before ads, so the delegate pointer stays valid for the controller's
        // whole life.
        ads = std::make_unique<AdViewController>(&host, providers);
        ads->setAdParentView(slot);
    }
    // Empty unless the controller says an ad should show, so a key that is only being asked for
    // does not count as on show.
    [[nodiscard]] QString shown() const { return ads->shouldShowAd() ? ads->currentAdKey() : QString(); }

    Host host;
    std::unique_ptr<QWidget> stage;
    QWidget* slot = nullptr;
    std::unique_ptr<AdViewController> ads;
};

// Timeline: silent InMobi times out at 10 s, AdMob fails at 12 s and Mobclix fills at 13.5 s; the
// 60 s refresh then counts from 13.5 s, so it is checked just before and just after 73.5 s.
TEST_F(BannerRotation, WalksInOrderSkipsFailuresAndTimeOutsAndRestartsAfterTheRefresh)
{
    script("inmobi", Answer::Silent);
    script("admob", Answer::Fail, 2.0);
    script("mobclix", Answer::Fill, 1.5);
    create(QStringList{"iad", "inmobi", "admob", "mobclix2", "millenialmedia"});

    // iad produces nothing: InMobi is asked at once and given 10 s.
    EXPECT_EQ(ads->currentAdKey(), "inmobi");
    // 9.9 s is just under the 10 s time-out, and the next 0.2 s crosses it.
    advance(9.9);
    EXPECT_EQ(ads->currentAdKey(), "inmobi");
    EXPECT_FALSE(ads->isAdLoaded());
    advance(0.2);
    EXPECT_EQ(ads->currentAdKey(), "admob");
    // AdMob fails after 2 s, Mobclix fills 1.5 s later.
    advance(2.0);
    EXPECT_EQ(ads->currentAdKey(), "mobclix2");
    advance(1.5);
    EXPECT_EQ(shown(), "mobclix2");
    EXPECT_EQ(tracedNames("banner-shown"), QStringList{"mobclix2"});
    EXPECT_EQ(tracedNames("banner-timeout"), QStringList{"inmobi"});
    EXPECT_EQ(ads->currentAd()->parentWidget(), slot);
    EXPECT_FALSE(slot->isHidden());

    // 60 s after the banner, the walk starts again from the top.
    advance(59.8);
    // At 59.8 s after the fill the walk has not restarted; 0.2 s more reaches the 60 s mark.
    EXPECT_EQ(ads->currentAdKey(), "mobclix2");
    advance(0.2);
    EXPECT_EQ(ads->currentAdKey(), "inmobi");
    // The banner on show stays in the slot while the new walk waits.
    EXPECT_EQ(slot->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

TEST_F(BannerRotation, TheDefaultHouseAdIsTheLastResortAndAnExhaustedWalkRetriesAfterTheRefreshDelay)
{
    script("*", Answer::Fail, 0.5);
    create(QStringList{"inmobi", "admob"});
    // With every network failing after 0.5 s, InMobi fails at 0.5 s and AdMob at 1.0 s, so the
    // appended ksxdefault is being asked by then and shows within 0.2 s.
    EXPECT_EQ(ads->adProviders(), (QStringList{"inmobi", "admob", "ksxdefault"}));
    advance(1.0);
    EXPECT_EQ(ads->currentAdKey(), "ksxdefault");
    advance(0.2);
    EXPECT_EQ(shown(), "ksxdefault");
    EXPECT_FALSE(ads->houseAdView()->adImage().isNull());

    // Without the default pictures too, every provider fails: the slot keeps the last banner
    // and the walk comes back after 60 s.
    QFile::remove(bundleDir() + "/Quibs-revenge-728x90.png");
    QFile::remove(bundleDir() + "/Quibs-revenge2-728x90.png");
    advance(60.0);
    // The count of InMobi reload requests marks walks: one here, and two once a further 60 s has
    // passed after the exhausted walk.
    const auto calls = platform::SimulatedAdScript::shared().operations("inmobi", "banner");
    EXPECT_EQ(calls.count("reload request"), 1);
    advance(2.0);
    // The house ad view from the earlier walk still counts as loaded and stays in the slot, though
    // its pictures are gone.
    EXPECT_TRUE(ads->houseAdView()->isAdLoaded());
    EXPECT_EQ(ads->houseAdView()->parentWidget(), slot);
    advance(60.0);
    EXPECT_EQ(platform::SimulatedAdScript::shared().operations("inmobi", "banner").count("reload request"),
              2);
}

TEST_F(BannerRotation, LateAndRepeatedReportsChangeNothing)
{
    // InMobi answers at 12 s, but the walk has already timed it out at 10 s and moved to AdMob,
    // which fills at 11 s.
    script("inmobi", Answer::Late, 12.0);
    script("admob", Answer::Fill, 1.0);
    create(QStringList{"inmobi", "admob"});
    advance(10.05);
    EXPECT_EQ(ads->currentAdKey(), "admob");
    // InMobi answers at 12 s, after its time-out and after AdMob filled at 11 s.
    advance(3.0);
    EXPECT_EQ(shown(), "admob");
    EXPECT_EQ(tracedNames("banner-shown"), QStringList{"admob"});
    // The timed-out InMobi view sits in no widget tree, so its late answer cannot put it in the
    // slot.
    EXPECT_EQ(ads->networkView(AdProvider::kInMobi)->parentWidget(), nullptr);

    // A second loaded report of the view on show does not show it again or re-arm anything.
    ads->adProviderDidLoadAd(ads->currentAd());
    EXPECT_EQ(tracedNames("banner-shown"), QStringList{"admob"});
}

TEST_F(BannerRotation, ABannerAlreadyInTheSlotIsNotAnimatedAgain)
{
    // The same AdMob view is shown again by the refresh 60 s after the first show, and its y stays
    // 0 both times.
    script("admob", Answer::Fill, 1.0);
    create(QStringList{"admob"});
    advance(1.5);
    ASSERT_EQ(shown(), "admob");
    QWidget* ad = ads->currentAd();
    EXPECT_EQ(ad->y(), 0);
    advance(61.0);
    EXPECT_EQ(tracedNames("banner-shown"), (QStringList{"admob", "admob"}));
    EXPECT_EQ(ad->y(), 0);
}

// Runs the pause sources one after another on one controller: app resign and become-active, host
// pause by setAdsPaused, and showAds; counts of reload requests and banner-shown lines show
// whether a walk ran.
TEST_F(BannerRotation, PauseMatrix)
{
    script("inmobi", Answer::Fill, 5.0);
    create(QStringList{"inmobi"});
    // A become-active before any resign does not start a second walk.
    ads->appWillBecameActive();
    EXPECT_EQ(platform::SimulatedAdScript::shared().operations("inmobi", "banner").count("reload request"),
              0);

    // Resign during a pending request cancels its time-out and ignores its report; become-active
    // restarts from the first provider.
    advance(1.0);
    ads->appWillResignActive();
    // 20 s is past both InMobi's 5 s fill and its 10 s time-out, so neither a load nor a time-out
    // is acted on.
    advance(20.0);
    EXPECT_FALSE(ads->isAdLoaded());
    EXPECT_TRUE(tracedNames("banner-timeout").isEmpty());
    ads->appWillBecameActive();
    EXPECT_FALSE(ads->adsPaused());
    EXPECT_EQ(platform::SimulatedAdScript::shared().operations("inmobi", "banner").count("reload request"),
              1);
    // 5.5 s covers InMobi's scripted 5 s fill.
    advance(5.5);
    EXPECT_EQ(shown(), "inmobi");

    // Host pause, then resign, then become-active: still paused.
    ads->setAdsPaused(true);
    ads->appWillResignActive();
    ads->appWillBecameActive();
    EXPECT_TRUE(ads->adsPaused());
    // 120 s would span two refreshes, yet no new banner-shown appears while the host pause holds.
    advance(120.0);
    EXPECT_EQ(tracedNames("banner-shown").size(), 1);

    // showAds: NO then YES restarts the walk even though the ads were paused before.
    ads->showAds(false);
    ads->showAds(true);
    EXPECT_FALSE(ads->adsPaused());
    advance(5.5);
    EXPECT_EQ(tracedNames("banner-shown").size(), 2);
}

TEST_F(BannerRotation, ANetworksModalScreenPausesTheHostAndTheWalkRestartsAfterIt)
{
    // The controller passes a network's full-screen pause and resume on to the host. After the
    // resume it asks the first provider again, which fills 1 s later.
    script("admob", Answer::Fill, 1.0);
    create(QStringList{"admob", "inmobi"});
    advance(1.5);
    ASSERT_EQ(shown(), "admob");
    ads->pauseForFullScreenAdDisplay();
    EXPECT_EQ(host.calls, QStringList{"pause"});
    // 100 s while paused is well past the 60 s refresh, and still no second banner appears.
    advance(100.0);
    EXPECT_EQ(tracedNames("banner-shown").size(), 1);
    ads->resumeAfterFullScreenAdDisplay();
    EXPECT_EQ(host.calls, (QStringList{"pause", "resume"}));
    EXPECT_EQ(ads->currentAdKey(), "admob");
    advance(1.5);
    EXPECT_EQ(tracedNames("banner-shown").size(), 2);
}

TEST_F(BannerRotation, ClickOnASimulatedBannerOpensItsScreenAroundAPause)
{
    script("admob", Answer::Fill, 1.0);
    create(QStringList{"admob"});
    stage->show();
    advance(1.5);
    auto* view = ads->networkView(AdProvider::kAdMob);
    ASSERT_TRUE(view);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The press opens the landing page at once, which pauses both the host and the ads before any
    // time passes.
    QApplication::sendEvent(view, &press);
    EXPECT_EQ(host.calls, QStringList{"pause"});
    EXPECT_TRUE(ads->adsPaused());
    EXPECT_EQ(tracedNames("screen-shown"), QStringList{"simulated AdMob banner landing page"});
    // The screen closes itself after the scripted 5 s.
    advance(5.1);
    EXPECT_EQ(host.calls, (QStringList{"pause", "resume"}));
    EXPECT_FALSE(ads->adsPaused());
}

TEST_F(BannerRotation, ProviderListsTakeEffectAtTheNextWalk)
{
    script("*", Answer::Fill, 1.0);
    // With no list given, the built-in order is used. A new list set during a walk leaves that
    // walk on InMobi and takes effect at the next walk, 60 s after the show.
    create(std::nullopt);
    EXPECT_EQ(ads->adProviders(), (QStringList{"iad", "inmobi", "admob", "millenialmedia", "ksxdefault"}));
    ads->setNewAdProviders(QStringList{"admob"});
    EXPECT_EQ(ads->currentAdKey(), "inmobi");
    advance(1.5);
    EXPECT_EQ(shown(), "inmobi");
    advance(61.0);
    EXPECT_EQ(shown(), "admob");

    ads->setNewAdProviders(QStringList{});
    // An empty list still leaves ksxdefault, which is appended here as it is to the other lists.
    EXPECT_EQ(ads->adProviders(), QStringList{"ksxdefault"});
}

TEST_F(BannerRotation, YouMiNeedsTelephonyCountsItsFirstAdOnlyAndRefreshesAfter55s)
{
    script("youmi", Answer::Fill, 1.0);
    create(QStringList{"youmi"});
    // No telephony: the walk goes on to the default banner.
    EXPECT_EQ(ads->currentAdKey(), "ksxdefault");
    // The first controller is destroyed before telephony is switched on, so the second one is
    // built with telephony on.
    ads.reset();

    platform::SimulatedAdScript::shared().setTelephony(true);
    create(QStringList{"youmi"});
    EXPECT_EQ(ads->currentAdKey(), "youmi");
    advance(1.1);
    EXPECT_EQ(shown(), "youmi");
    // The banner shows at about 1 s, so 1.1 + 54.8 = 55.9 s is just under the 55 s refresh; 0.2 s
    // more crosses it.
    advance(54.8);
    EXPECT_EQ(tracedNames("banner-shown").size(), 1);
    // At 55 s the walk asks again: the view has its ad already, and counts as loaded at once.
    advance(0.2);
    EXPECT_EQ(tracedNames("banner-shown").size(), 2);
    // A start count of one shows the YouMi view is kept and reused across walks.
    EXPECT_EQ(platform::SimulatedAdScript::shared().operations("youmi", "banner").count("start"), 1);
}

TEST_F(BannerRotation, ResigningWhileTheYouMiBannerIsShownLeavesNoDanglingAd)
{
    platform::SimulatedAdScript::shared().setTelephony(true);
    script("youmi", Answer::Fill, 1.0);
    create(QStringList{"youmi"});
    advance(1.1);
    ASSERT_EQ(shown(), "youmi");
    // After the resign clears the shown ad, reattaching the slot and calling showAds(true) starts
    // a new walk, which fills within the scripted 1 s.
    ads->appWillResignActive();
    EXPECT_EQ(ads->currentAd(), nullptr);
    EXPECT_FALSE(ads->shouldShowAd());
    ads->setAdParentView(slot);
    ads->showAds(true);
    advance(2.0);
    EXPECT_EQ(shown(), "youmi");
}

TEST_F(BannerRotation, TheHiddenFlagHidesTheSlotWhateverIsShown)
{
    script("admob", Answer::Fill, 1.0);
    create(QStringList{"admob"});
    // The flag is set before the banner loads and still hides the slot once AdMob shows; clearing
    // it shows the slot at once.
    ads->setAdViewHiddenFlag(true);
    advance(1.5);
    ASSERT_EQ(shown(), "admob");
    EXPECT_TRUE(slot->isHidden());
    ads->setAdViewHiddenFlag(false);
    EXPECT_FALSE(slot->isHidden());
}

TEST_F(BannerRotation, SlotFramesAndWhatTheNetworksAreGiven)
{
    script("*", Answer::Fail, 0.1);
    create(QStringList{"inmobi", "millenialmedia", "mobclix2", "admob"});
    advance(1.0);
    // Both frames are centred on the 1024-wide stage: the 728-wide network view gets x = (1024 -
    // 728) / 2 = 148, and the 748-wide slot frame for nullptr gets (1024 - 748) / 2 = 138.
    EXPECT_EQ(ads->getParentViewFrameForAd(ads->networkView(AdProvider::kInMobi)), QRect(148, 0, 728, 90));
    EXPECT_EQ(ads->getParentViewFrameForAd(nullptr), QRect(138, 0, 748, 110));
    // calls() lists the simulated network calls in order with their parameters; the first create
    // for inmobi holds what its view was built with.
    const auto& calls = platform::SimulatedAdScript::shared().calls();
    const auto inmobi = std::find_if(calls.begin(), calls.end(), [](const auto& c) {
        return c.network == "inmobi" && c.operation == "create";
    });
    ASSERT_NE(inmobi, calls.end());
    EXPECT_EQ(inmobi->parameters.value("sizeCode").toInt(), 11);
    EXPECT_EQ(inmobi->parameters.value("frame").toString(), "0,0,728x90");
    EXPECT_EQ(inmobi->parameters.value("refreshInterval").toInt(), -1);
    EXPECT_EQ(platform::SimulatedAdScript::shared().operations("millennialmedia", "banner"),
              (QStringList{"create", "load", "refresh timer off", "may use accelerometer"}));
    EXPECT_EQ(platform::SimulatedAdScript::shared().operations("mobclix", "package"), QStringList{"start"});
}

TEST_F(BannerRotation, DestructionDetachesEveryViewSoLateReportsGoNowhere)
{
    script("admob", Answer::Fill, 5.0);
    create(QStringList{"admob"});
    // The controller is destroyed before AdMob's 5 s fill, so that fill reaches no controller and
    // no banner-shown is traced.
    ads.reset();
    advance(10.0);
    EXPECT_TRUE(tracedNames("banner-shown").isEmpty());
}

} // namespace

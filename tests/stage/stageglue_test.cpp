// The stage's glue to the services around it, on the news desk with the program's own art and a
// grid cached by an earlier launch: when the news splash may cover the stage (not during the
// intro, in place of the grid, never lost to another screen), the newsletter question or the
// promo alert after a fight, the about button's rotation, the gallery button's setting, and
// what the stage tells the news manager.

#include "ksx/ksxappsgridviewcontroller.h"
#include "ksx/ksxappsgriditem.h"
#include "ksx/ksxfilelib.h"
#include "ksx/ksxnews.h"
#include "ksx/ksxnewsviewcontroller.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/propertylist.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/foundation/trace.h"
#include "platform/foundation/userdefaults.h"
#include "platform/media/fake/fakemailcomposer.h"
#include "platform/ui/alertview.h"
#include "platform/ui/application.h"
#include "platform/ui/imagebutton.h"
#include "promo/kestrixaboutviewcontroller.h"
#include "promo/newslettercontroller.h"
#include "stage/buttontransition.h"
#include "stage/echopalappdelegate.h"
#include "stage/stageservices.h"
#include "stage/vellumcastviewcontroller.h"
#include "support/launchfixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr double kIntro = 5.0; // the program's intro: 50 frames
// A grid document without apps: no grid screen after the intro.
const QJsonObject kNoGrid{{"appGroups", QJsonValue::Null}};

QJsonObject sampleGrid()
{
    QFile file(QStringLiteral(VELLUMCAST_SOURCE_DIR "/tools/maker-api/sample-grid.json"));
    file.open(QIODevice::ReadOnly);
    // Every address on a closed port: nothing here may reach a server.
    const QByteArray text = file.readAll().replace("127.0.0.1:18080", "127.0.0.1:1");
    return QJsonDocument::fromJson(text).object();
}

// A grid screen that takes its time to come up, as an animated presentation does: it has
// appeared only once the test says so.
class SlowGrid : public KsxAppsGridViewController
{
  public:
    using KsxAppsGridViewController::KsxAppsGridViewController;
    void viewDidAppear(bool) override {}
    void finishAppearing() { KsxAppsGridViewController::viewDidAppear(true); }
};

class StageGlueTest : public LaunchTest
{
  protected:
    void SetUp() override
    {
        LaunchTest::SetUp();
        trace.clear();
        newsletterScope.emplace(std::make_unique<NewsletterController>());
        platform::Paths::setBundle(QStringLiteral(VELLUMCAST_BIN_DIR "/bundle"));
        const double origin = now();
        platform::Trace::setSink([this, origin](const QString& kind, const QString& name) {
            trace.push_back({now() - origin, kind, name});
        });
    }
    void TearDown() override
    {
        platform::Trace::setSink({});
        // Screens that closed go before the stage they were shown over, as in the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        LaunchTest::TearDown();
        newsletterScope.reset();
    }
    // The grid an earlier launch cached, fresh: the launch reads it and asks no server.
    void cacheGrid(const QJsonObject& changes = {})
    {
        QJsonObject grid = sampleGrid();
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            if (it.value().isNull()) {
                grid.remove(it.key());
            } else {
                grid.insert(it.key(), it.value());
            }
        }
        const QString path = KsxAppsGrid::dataFilePath();
        write(path, QJsonDocument(grid).toJson());
        write(platform::Paths::documentsPath("bversion.txt"), KsxAppsGridItem::getAppVersion().toUtf8());
        ASSERT_TRUE(KsxFileLib::setFileModificationDate(path, KsxFileLib::fromReferenceSeconds(now())));
    }
    // A splash an earlier launch stored with its picture, waiting to be shown.
    static void storeSplash()
    {
        const QVariantMap news{{"title", "New app out now"},
                               {"description", "Free this week."},
                               {"url", "http://127.0.0.1:1/store/app?id=7"},
                               {"appId", "ksxgamma"},
                               {"timestamp", "1700000000"}};
        ASSERT_TRUE(platform::PropertyList::writeFile(KsxNews::dataSplashFilePath(), news).has_value());
        QImage picture(194, 194, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        ASSERT_TRUE(picture.save(KsxNews::dataSplashImagePath(), "PNG"));
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Launches and answers the missing microphone's alert.
    void start()
    {
        launch();
        advance(0.5);
        for (platform::AlertView* alert : platform::AlertView::visibleAlerts()) {
            alert->dismissWithClickedButtonIndex(0);
        }
        vc = qobject_cast<VellumcastViewController*>(delegate->getMainViewController());
        ASSERT_NE(vc, nullptr);
    }
    [[nodiscard]] std::vector<double> times(const QString& kind, const QString& name, double from = 0) const
    {
        std::vector<double> out;
        for (const auto& e : trace) {
            if (e.t >= from && e.kind == kind && e.name == name) {
                out.push_back(e.t);
            }
        }
        return out;
    }
    [[nodiscard]] bool introPlays() const
    {
        return vc->currAnimation() == vc->animIntro().get() && !vc->animIntro()->animationPaused();
    }
    [[nodiscard]] KsxNewsViewController* splash() const
    {
        return qobject_cast<KsxNewsViewController*>(vc->modalViewController());
    }

    struct Event
    {
        double t;
        QString kind;
        QString name;
    };
    std::vector<Event> trace;
    VellumcastViewController* vc = nullptr;
    platform::FakeMailComposer mail;
    platform::ScopedShared<platform::MailComposer> mailScope{mail};
    // The question's "once in this run" belongs to each test's run.
    std::optional<platform::ScopedShared<NewsletterController>> newsletterScope;
};

// --- the news splash

TEST_F(StageGlueTest, ASplashWhosePictureArrivesDuringTheIntroWaitsForItsEnd)
{
    cacheGrid(kNoGrid);
    storeSplash();
    start();
    ASSERT_TRUE(introPlays());
    // The picture's arrival: the news manager says the splash is ready.
    vc->KestrixNewsNewSplashScreenReady();
    advance(1.0);
    EXPECT_TRUE(introPlays());
    EXPECT_TRUE(times("service-shown", "news splash").empty());
    EXPECT_EQ(vc->modalViewController(), nullptr);

    advance(kIntro);
    const auto shown = times("screen-shown", "NewsSplash");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_GE(shown[0], times("animation-finish", "app_intro").at(0));
    ASSERT_NE(splash(), nullptr);
    EXPECT_TRUE(vc->animationsPaused());

    splash()->clickCloseButton();
    advance(0.1);
    EXPECT_FALSE(vc->animationsPaused());
    EXPECT_FALSE(vc->services().isOpen(StageServices::Service::NewsSplash));
}

TEST_F(StageGlueTest, ASplashReadyWhileTheGridIsUpTakesItsPlaceAndGivesTheStageBack)
{
    cacheGrid();
    start();
    advance(kIntro + 0.5);
    // A cached grid comes up after the intro.
    auto* grid = qobject_cast<KsxAppsGridViewController*>(vc->modalViewController());
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(vc->services().isOpen(StageServices::Service::AppsGrid));
    QPointer<KsxAppsGridViewController> gridAlive(grid);

    storeSplash();
    vc->KestrixNewsNewSplashScreenReady();
    advance(0.6);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gridAlive.isNull()) << "the grid is released";
    EXPECT_FALSE(vc->services().isOpen(StageServices::Service::AppsGrid));
    ASSERT_NE(splash(), nullptr);
    EXPECT_TRUE(vc->animationsPaused());

    splash()->clickCloseButton();
    advance(0.1);
    EXPECT_EQ(vc->modalViewController(), nullptr);
    EXPECT_FALSE(vc->animationsPaused());
    EXPECT_FALSE(vc->services().isOpen(StageServices::Service::NewsSplash));
    EXPECT_FALSE(QFile::exists(KsxNews::dataSplashFilePath())) << "answered, so gone";
}

TEST_F(StageGlueTest, ASplashReadyWhileTheGridIsComingUpShowsInsteadOfIt)
{
    cacheGrid();
    start();
    advance(kIntro + 0.5);
    qobject_cast<KsxAppsGridViewController*>(vc->modalViewController())->touchClose();
    advance(0.1);
    ASSERT_FALSE(vc->animationsPaused());
    // The grid button: the grid comes 0.2 s later.
    vc->showGrid();
    storeSplash();
    vc->KestrixNewsNewSplashScreenReady();
    advance(1.0);
    ASSERT_NE(splash(), nullptr);
    EXPECT_EQ(times("screen-shown", "AppsGrid", kIntro + 0.6).size(), 0u);
}

TEST_F(StageGlueTest, ASplashReadyWhileTheGridIsStillAppearingWaitsForItThenTakesItsPlace)
{
    cacheGrid();
    start();
    advance(kIntro + 0.5);
    qobject_cast<KsxAppsGridViewController*>(vc->modalViewController())->touchClose();
    advance(0.1);
    ASSERT_EQ(vc->modalViewController(), nullptr);
    auto* grid = new SlowGrid(vc);
    QPointer<SlowGrid> gridAlive(grid);
    vc->presentModalViewController(grid, true);
    ASSERT_FALSE(grid->didAppear());

    storeSplash();
    vc->KestrixNewsNewSplashScreenReady();
    // Half a second and more: the grid is still coming up, so it stays and the splash waits.
    advance(1.2);
    EXPECT_EQ(vc->modalViewController(), grid);
    EXPECT_TRUE(times("screen-shown", "NewsSplash").empty());

    // The check comes back every half second: the next one finds the grid up, and the splash
    // comes half a second after that.
    grid->finishAppearing();
    advance(1.1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(splash(), nullptr) << "the splash takes the grid's place once it has appeared";
    EXPECT_TRUE(gridAlive.isNull()) << "the grid is released";
    EXPECT_EQ(times("screen-shown", "NewsSplash").size(), 1u);
    EXPECT_TRUE(vc->animationsPaused());
}

TEST_F(StageGlueTest, ASplashThatAnotherScreenKeptOffIsNotCountedAsShownNorLeftOpen)
{
    cacheGrid(kNoGrid);
    start();
    advance(kIntro + 0.5);
    storeSplash();
    vc->KestrixNewsNewSplashScreenReady();
    // Within the splash's half second the about screen comes up.
    vc->showAbout();
    advance(0.6);
    EXPECT_EQ(vc->modalViewController()->objectName(), "About");
    EXPECT_FALSE(vc->services().isOpen(StageServices::Service::NewsSplash));
    EXPECT_FALSE(KsxNews::sharedNews()->didShowNewsDialog());
    EXPECT_TRUE(vc->animationsPaused()) << "the about screen still covers the stage";

    qobject_cast<KestrixAboutViewController*>(vc->modalViewController())->closeView();
    advance(0.1);
    EXPECT_FALSE(vc->animationsPaused());
    // The splash is still there to be offered.
    vc->KestrixNewsNewSplashScreenReady();
    advance(0.6);
    EXPECT_NE(splash(), nullptr);
}

TEST_F(StageGlueTest, TheSingleSignOnReturnAndThePushFlagReachTheNewsManager)
{
    cacheGrid(kNoGrid);
    storeSplash();
    start();
    KsxNews* news = KsxNews::sharedNews();
    delegate->setIsSingleSignOnStart(true);
    EXPECT_FALSE(news->hasPendingNewsToShow());
    delegate->setIsSingleSignOnStart(false);
    EXPECT_TRUE(news->hasPendingNewsToShow());

    delegate->setDidReceivePushNotification(true);
    vc->clearDidReceivePushNotification();
    EXPECT_FALSE(delegate->didReceivePushNotification());

    // The rewards bubble's end clears the push flag and asks for the splash.
    advance(kIntro + 1.0);
    ASSERT_NE(splash(), nullptr);
    splash()->clickCloseButton();
    advance(0.1);
    delegate->setDidReceivePushNotification(true);
    vc->didHideRewardsBubble();
    EXPECT_FALSE(delegate->didReceivePushNotification());
    EXPECT_TRUE(vc->isViewVisibleForRewards());
}

// --- after a fight

TEST_F(StageGlueTest, AfterTheNewsletterQuestionNoLaterFightPutsUpThePromoAlert)
{
    cacheGrid(kNoGrid);
    start();
    advance(kIntro + 0.5);
    ASSERT_TRUE(vc->showNewsletterOrNewsAlert());
    auto alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->message(), "Subscribe to Chumline Newsletter?");
    alerts[0]->dismissWithClickedButtonIndex(0);
    advance(0.1);
    EXPECT_FALSE(vc->animationsPaused());

    // Two fights later in the same run: neither the question again nor the promo alert.
    for (int fight = 0; fight < 2; ++fight) {
        vc->startFighting();
        advance(20.0);
    }
    EXPECT_TRUE(platform::AlertView::visibleAlerts().isEmpty());
    EXPECT_TRUE(times("alert-shown", "Watch our new promo clip?").empty());
    EXPECT_EQ(times("alert-shown", "Subscribe to Chumline Newsletter?").size(), 1u);
    EXPECT_FALSE(vc->animationsPaused());
}

TEST_F(StageGlueTest, WithoutTheQuestionTheFirstFightBringsThePromoAlertOnceAndTheSecondNothing)
{
    // The newsletter was answered at an earlier launch.
    ASSERT_TRUE(platform::PropertyList::writeFile(platform::Paths::documentsPath("letter.txt"),
                                                  QVariantMap{{"askCount", 2}, {"code", "tkn0"}})
                    .has_value());
    cacheGrid(kNoGrid);
    start();
    advance(kIntro + 0.5);
    vc->startFighting();
    advance(20.0);
    auto alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->message(), "Watch our new promo clip?");
    EXPECT_TRUE(vc->animationsPaused());
    alerts[0]->dismissWithClickedButtonIndex(0);
    advance(0.1);
    EXPECT_FALSE(vc->animationsPaused());

    vc->startFighting();
    advance(20.0);
    EXPECT_TRUE(platform::AlertView::visibleAlerts().isEmpty());
    EXPECT_EQ(times("alert-shown", "Watch our new promo clip?").size(), 1u);
}

// --- the about button

TEST_F(StageGlueTest, AboutButtonRotatesOnceThroughTheSocialPicturesTheGridNames)
{
    struct Case
    {
        const char* name;
        QJsonValue facebook;
        QJsonValue twitter;
        std::vector<double> gaps; // between the flips, the first from the rotation's start
    };
    const Case cases[] = {
        {"no links", QJsonValue::Null, QJsonValue::Null, {}},
        {"Facebook only", "http://www.example.com/fb/%@", QJsonValue::Null, {10.5, 1.5, 10.5, 1.5}},
        {"both",
         "http://www.example.com/fb/%@",
         "http://www.example.com/tw",
         {10.5, 1.5, 10.5, 1.5, 10.5, 1.5, 10.5, 1.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        cacheGrid({{"appGroups", QJsonValue::Null}, {"aboutFBUrl", c.facebook}, {"aboutTWUrl", c.twitter}});
        start();
        const double started = 0;
        advance(60.0, 0.05);
        const auto flips = times("button-flip", "aboutbtn");
        ASSERT_EQ(flips.size(), c.gaps.size());
        double at = started;
        for (std::size_t i = 0; i < flips.size(); ++i) {
            EXPECT_NEAR(flips[i] - at, c.gaps[i], 0.06) << "flip " << i;
            at = flips[i];
        }
        auto* about = vc->view()->findChild<platform::ImageButton*>("aboutButton");
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->image(), QImage(platform::Paths::bundlePath("Info2Ipad.png")));
    }
}

TEST_F(StageGlueTest, TheAboutButtonTurnsOverToItsNextPictureHalfWayThroughItsFlip)
{
    cacheGrid({{"appGroups", QJsonValue::Null}, {"aboutTWUrl", QJsonValue::Null}});
    start();
    auto* about = vc->view()->findChild<platform::ImageButton*>("aboutButton");
    ASSERT_NE(about, nullptr);
    const QImage info(platform::Paths::bundlePath("Info2Ipad.png"));
    const QImage facebook(platform::Paths::bundlePath("facebookT25Ipad.png"));
    advance(10.5 - 0.5 + 0.15);
    ASSERT_EQ(times("button-flip", "aboutbtn").size(), 1u);
    EXPECT_LT(ButtonTransition::flipScale(about), 0.9);
    EXPECT_EQ(about->image(), info) << "the first half still shows the old picture";
    advance(0.35);
    EXPECT_EQ(about->image(), facebook);
    EXPECT_EQ(ButtonTransition::flipScale(about), 1.0) << "the flip is over";
}

TEST_F(StageGlueTest, APauseEndsTheRotationForTheRestOfTheRun)
{
    cacheGrid(kNoGrid);
    start();
    advance(11.0);
    ASSERT_EQ(times("button-flip", "aboutbtn").size(), 1u);
    vc->pauseAnimations();
    advance(5.0);
    vc->resumeAnimations();
    advance(40.0);
    EXPECT_EQ(times("button-flip", "aboutbtn").size(), 1u);
    auto* about = vc->view()->findChild<platform::ImageButton*>("aboutButton");
    EXPECT_EQ(about->image(), QImage(platform::Paths::bundlePath("Info2Ipad.png")));
}

// --- the gallery button and the idle timer

TEST_F(StageGlueTest, TheGalleryButtonFollowsTheRecordedVideosSetting)
{
    for (const QVariant& setting : {QVariant(), QVariant(true), QVariant(false)}) {
        SCOPED_TRACE(setting.isValid() ? setting.toString().toStdString() : "absent");
        TearDown();
        SetUp();
        if (setting.isValid()) {
            platform::UserDefaults::standard().setBool("user_recorded_videos", setting.toBool());
        }
        cacheGrid(kNoGrid);
        start();
        advance(kIntro + 0.5);
        auto* button = vc->view()->findChild<QWidget*>("btnMedia");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->isVisible(), !setting.isValid() || setting.toBool());
    }
}

TEST_F(StageGlueTest, AResumedStageLetsTheDeviceSleep)
{
    cacheGrid(kNoGrid);
    start();
    advance(kIntro + 0.5);
    vc->pauseAnimations();
    platform::Application::shared().setIdleTimerDisabled(true);
    vc->resumeAnimations();
    EXPECT_FALSE(platform::Application::shared().isIdleTimerDisabled());
}

} // namespace

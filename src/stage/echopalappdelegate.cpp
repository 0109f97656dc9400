#include "stage/echopalappdelegate.h"

#include "ads/adviewcontroller.h"
#include "ads/ksxflurryids.h"
#include "ads/ksxfullscreenadcontroller.h"
#include "ads/ksxvideoadcontroller.h"
#include "engine/soundanimation.h"
#include "ksx/ksxanalitics.h"
#include "ksx/ksxappsgriditem.h"
#include "ksx/ksxappsgridinstalls.h"
#include "ksx/ksxquorvel.h"
#include "platform/foundation/filereader.h"
#include "platform/foundation/log.h"
#include "platform/foundation/keyedarchive.h"
#include "platform/foundation/notificationcenter.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/propertylist.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/foundation/userdefaults.h"
#include "platform/services/analyticssink.h"
#include "platform/ui/alertview.h"
#include "platform/ui/device.h"
#include "platform/ui/navigationcontroller.h"
#include "gallery/medialist.h"
#include "stage/stagescreens.h"
#include "promo/appsgridnews.h"
#include "promo/kestrixnews.h"
#include "promo/networkactivityindicator.h"
#include "recording/recordingexportjob.h"
#include "recording/sharemainview.h"
#include "stage/echopalviewcontroller.h"
#include "stage/reachabilityobserver.h"
#include "stage/vellumcastviewcontroller.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <optional>

struct EchopalAppDelegate::SharedObjects
{
    std::optional<platform::ScopedShared<KsxNews>> news;
    std::optional<platform::ScopedShared<KsxAppsGrid>> grid;
    std::optional<platform::ScopedShared<KsxAppsGridInstalls>> installs;
    std::optional<platform::ScopedShared<KsxAnalitics>> analitics;
    // Goes with the program, while the scheduler its delayed calls use is still there.
    std::optional<platform::ScopedShared<KsxFullScreenAdController>> fullScreenAds;
};

namespace {
const QString kDisplayResFile = QStringLiteral("displayRes.txt");
// The display type and the bundle version are a few characters each.
constexpr qint64 kSmallRecordLimit = 256;
const QString kClearLoginData = QStringLiteral("clear_login_data");
} // namespace

EchopalAppDelegate::EchopalAppDelegate() : m_shared(std::make_unique<SharedObjects>())
{
    // The program's delegate is the one made last, until it goes.
    platform::SharedInstance<EchopalAppDelegate>::exchange(this);
    m_mainViewFactory = [] { return std::make_unique<VellumcastViewController>(); };
}

EchopalAppDelegate::~EchopalAppDelegate()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (KestrixNews* news = KestrixNews::sharedNews()) {
        news->setDelegate(nullptr);
    }
    // The screens go first, while the window their views lie in is still there: a screen's
    // teardown may touch its own widgets, and the screens it presents (the apps grid, the share
    // screen) go with it. Then the container and the window, with whatever is left in it.
    m_viewController.reset();
    m_navController.reset();
    m_window.reset();
    if (platform::SharedInstance<EchopalAppDelegate>::get() == this) {
        platform::SharedInstance<EchopalAppDelegate>::exchange(nullptr);
    }
}

EchopalAppDelegate* EchopalAppDelegate::getDelegate()
{
    return platform::SharedInstance<EchopalAppDelegate>::get();
}

void EchopalAppDelegate::setMainViewFactory(std::function<std::unique_ptr<EchopalViewController>()> factory)
{
    m_mainViewFactory = std::move(factory);
}

bool EchopalAppDelegate::didFinishLaunching(const QVariantMap& options)
{
    auto& app = platform::Application::shared();
    app.setStatusBarOrientation(4);
    if (m_redirectOutput) {
        // Printed diagnostics go nowhere from here on; the log file under Caches keeps ours.
        std::freopen("/dev/null", "w+", stderr);
        std::freopen("/dev/null", "w+", stdout);
    }
    // What an export that never finished left behind, under the rule of the saves' leftovers: the
    // export of a copy on this home that holds it, which this one does not, may be under way.
    if (platform::Application::holdsHome()) {
        RecordingExportJob::removeUnfinishedExport();
    }
    if (KsxQuorvel::getLibVersion() != QLatin1String("1.4.6")) {
        qFatal("the maker's library reports version %s, not 1.4.6", qPrintable(KsxQuorvel::getLibVersion()));
    }
    // Whatever is already installed (a test's) is used as it is.
    if (!KestrixNews::sharedNews()) {
        m_shared->news.emplace(std::make_unique<KestrixNews>());
    }
    if (!AppsGridNews::sharedAppsGridNews()) {
        m_shared->grid.emplace(std::make_unique<AppsGridNews>());
    }
    if (!KsxAppsGridInstalls::sharedInstalls()) {
        m_shared->installs.emplace(std::make_unique<KsxAppsGridInstalls>());
    }
    if (!KsxFullScreenAdController::sharedController()) {
        m_shared->fullScreenAds.emplace(std::make_unique<KsxFullScreenAdController>());
    }
    // The grid carries the gallery's lists: every parse (the cached document and each fresh one)
    // rebuilds them.
    AppsGridNews::setVideoListsReceiver(
        [](const QJsonValue& videoLists) { MediaList::sharedMediaList().updateListWithJson(videoLists); });
    // ... and the address of the TV's video-ad list.
    AppsGridNews::setVideoAdProvidersReceiver([](const QJsonValue& providers) {
        KsxVideoAdController::sharedController()->setAdProviders(providers);
    });
    m_shared->analitics.emplace(std::make_unique<KsxAnalitics>());
    StageScreens::install();

    handlePushNotificationsAtLaunch(options);
    checkIfDisplayTypeChanged();
    NetworkActivityIndicator::init();
    loadSharingData();
    KestrixNews::sharedNews()->checkForNewsIfNeeded(nullptr);
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kKsxGridHasBeenLoaded, [this](const platform::Notification&) { onGridHasBeenLoaded(); });
    AppsGridNews::sharedAppsGridNews()->startUpGridLoadSequence();
    app.setStatusBarHidden(true);
    m_reachObserver = std::make_unique<ReachabilityObserver>();

    auto& analytics = platform::AnalyticsSink::shared();
    analytics.setSessionReportsOnCloseEnabled(false);
    analytics.setSessionReportsOnPauseEnabled(false);
    analytics.startSession(KsxFlurryIds::getFlurryId());
    AdViewController::initAds();

    if (shouldResetSettings()) {
        resetAllSettings();
    }
    m_didStartViaOpenUrl = false;
    if (!options.isEmpty()) {
        const QVariant url = options.value(platform::Application::kLaunchOptionsURLKey);
        m_didStartViaOpenUrl = url.isValid() && !url.toUrl().isEmpty();
        if (m_didStartViaOpenUrl) {
            handleUrl(url.toUrl());
        }
    }
    initMainView();
    KestrixNews::sharedNews()->setDelegate(m_viewController.get());
    m_viewController->setDidStartViaOpenURL(m_didStartViaOpenUrl);

    // Loading the navigation controller's view loads the stage's view, which builds the stage.
    QWidget* root = m_navController->view();
    root->setParent(m_window.get());
    root->setGeometry(m_window->rect());
    m_window->show();
    // Alerts put up while the stage was built stay above it.
    for (platform::AlertView* alert : platform::AlertView::visibleAlerts()) {
        alert->raise();
    }

    // Only the return from the social network's login, with its round trip still pending,
    // skips the launch event. A pending flag without a launch URL is a login that never came
    // back, and must not silence every later launch.
    if (m_isSingleSignOnStart) {
        return true;
    }
    const QString via = m_didReceivePushNotification ? QStringLiteral("notification")
                        : m_didStartViaOpenUrl       ? QStringLiteral("grid")
                                                     : QStringLiteral("homescreen");
    KsxAnalitics::event(QStringLiteral("AppLaunched"), {{QStringLiteral("launchedVia"), via}});
    return true;
}

void EchopalAppDelegate::initMainView()
{
    (void)KsxAnalitics::sharedKsxAnalitics();
    m_viewController = m_mainViewFactory();
    m_navController = std::make_unique<platform::NavigationController>(m_viewController.get());
    m_navController->setNavigationBarHidden(true);
    m_navController->setBarStyle(2);

    m_window = std::make_unique<QWidget>();
    m_window->setObjectName(QStringLiteral("window"));
    m_window->setWindowTitle(QStringLiteral("Vellumcast"));
    m_window->setFixedSize(platform::Device::screenSize());
    platform::Application::shared().watchWindow(m_window.get());
}

void EchopalAppDelegate::handlePushNotificationsAtLaunch(const QVariantMap& options)
{
    auto& app = platform::Application::shared();
    m_didReceivePushNotification =
        options.contains(platform::Application::kLaunchOptionsRemoteNotificationKey) ||
        app.applicationIconBadgeNumber() != 0;
    app.setApplicationIconBadgeNumber(0);
    if (m_didReceivePushNotification) {
        KestrixNews::sharedNews()->setWaitLongerAtStartup(true);
        pushForceGridNewsRefresh();
    }
}

void EchopalAppDelegate::pushForceGridNewsRefresh()
{
    AppsGridNews::invalidateLastCheckDate();
    KestrixNews::invalidateLastCheckDate();
}

void EchopalAppDelegate::checkIfDisplayTypeChanged()
{
    const QString current = AppsGridNews::getDisplayResolutionStr();
    const QString path = platform::Paths::documentsPath(kDisplayResFile);
    // Only a small regular file is read: anything else left at the path counts as a change.
    const auto previous = platform::readRegularFile(path, kSmallRecordLimit);
    if (previous && QString::fromUtf8(*previous) == current) {
        return;
    }
    if (previous || QFileInfo(path).isSymLink() || QFileInfo::exists(path)) {
        pushForceGridNewsRefresh();
    }
    if (!platform::writeFileAtomically(path, current.toUtf8())) {
        platform::logWarning(QStringLiteral("could not record the display type in %1").arg(path));
    }
}

void EchopalAppDelegate::loadSharingData()
{
    const QString path = SharingSessionData::archivePath();
    if (auto stored = SharingSessionData::unarchive()) {
        m_sharingSessionData = *stored;
        platform::NotificationCenter::defaultCenter().addObserver(
            this, platform::Application::kWillTerminateNotification,
            [this](const platform::Notification&) { applicationWillTerminate(); });
        return;
    }
    if (QFile::exists(path)) {
        // A damaged archive is set aside rather than read again at every launch.
        platform::logWarning(
            QStringLiteral("the share session in %1 could not be read; starting empty").arg(path));
        QFile::remove(path + QStringLiteral(".bad"));
        QFile::rename(path, path + QStringLiteral(".bad"));
    }
    m_sharingSessionData = SharingSessionData();
}

void EchopalAppDelegate::saveSharingData()
{
    (void)m_sharingSessionData.archive();
}

void EchopalAppDelegate::handleUrl(const QUrl& url)
{
    m_isSingleSignOnStart = m_sharingSessionData.isSingleSignOnActive;
    m_startUrl = url;
}

void EchopalAppDelegate::onGridHasBeenLoaded()
{
    if (!m_gridHasBeenLoaded && AppsGridNews::sharedAppsGridNews()->arePushNotificationsEnabled()) {
        registerForPushNotifications();
    }
    if (m_viewController) {
        m_viewController->gridHasBeenLoaded();
    }
    checkGCRewardsStatus();
    m_gridHasBeenLoaded = true;
}

void EchopalAppDelegate::registerForPushNotifications()
{
    platform::Application::shared().registerForRemoteNotificationTypes(7);
}

void EchopalAppDelegate::didRegisterForRemoteNotifications(const QByteArray& token)
{
    AppsGridNews::sharedAppsGridNews()->registerForPushWithProvider(token);
    if (AppsGridNews::isFirstPushNotificationRegistrationResponse()) {
        KsxAnalitics::logPushNotificationsSubscription(QStringLiteral("yes"));
    }
}

void EchopalAppDelegate::didFailToRegisterForRemoteNotifications(const QString&)
{
    if (AppsGridNews::isFirstPushNotificationRegistrationResponse()) {
        KsxAnalitics::logPushNotificationsSubscription(QStringLiteral("no"));
    }
}

void EchopalAppDelegate::didReceiveRemoteNotification(const QVariantMap&)
{
    m_didReceivePushNotification = true;
    pushForceGridNewsRefresh();
}

bool EchopalAppDelegate::handleOpenURL(const QUrl&)
{
    return true;
}

void EchopalAppDelegate::applicationWillTerminate()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    saveSharingData();
    if (KsxAnalitics* analytics = KsxAnalitics::sharedKsxAnalitics()) {
        analytics->logAppStats();
    }
}

void EchopalAppDelegate::applicationDidReceiveMemoryWarning()
{
    SoundAnimation::clearStaticContent();
}

bool EchopalAppDelegate::shouldAutorotateToInterfaceOrientation(int orientation) const
{
    return orientation == 3 || orientation == 4;
}

platform::ViewController* EchopalAppDelegate::topViewController() const
{
    if (!m_navController) {
        return m_viewController.get();
    }
    return platform::topmostViewController(m_navController.get());
}

bool EchopalAppDelegate::shouldResetSettings() const
{
    return platform::UserDefaults::standard().boolForKey(kClearLoginData);
}

void EchopalAppDelegate::resetAllSettings()
{
    ShareMainView::logoutFromAllSites();
    platform::UserDefaults::standard().setBool(kClearLoginData, false);
    platform::UserDefaults::standard().synchronize();
}

void EchopalAppDelegate::checkIfBundleVersionChanged()
{
    const QString path = platform::Paths::documentsPath(QStringLiteral("bversion.txt"));
    const QString version = KsxAppsGridItem::getAppVersion();
    const auto previous = platform::readRegularFile(path, kSmallRecordLimit);
    if (previous && QString::fromUtf8(*previous) == version) {
        return;
    }
    pushForceGridNewsRefresh();
    deleteGridFile();
    (void)platform::writeFileAtomically(path, version.toUtf8());
}

void EchopalAppDelegate::deleteGridFile()
{
    QFile::remove(AppsGridNews::dataFilePath());
}

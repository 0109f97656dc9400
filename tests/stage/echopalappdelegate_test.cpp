/*
 * Drives the app delegate through full launches on the LaunchTest fixture and checks what each
 * launch logs, writes and leaves behind in the documents folder, the user defaults and the shared
 * objects. Helpers at the top write the files a launch reads: a sharing session archive, a fresh
 * grid cache and an export's work files. Tests with several cases call TearDown and then SetUp
 * between cases, so each case starts from a fresh fixture. launch() and advance() come from the
 * fixture and move the program's clock.
 */
#include "ksx/ksxanalitics.h"
#include "ksx/ksxappsgridinstalls.h"
#include "ksx/ksxappsgriditem.h"
#include "ksx/ksxfilelib.h"
#include "ksx/ksxnews.h"
#include "platform/foundation/keyedarchive.h"
#include "platform/foundation/notificationcenter.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/singleinstance.h"
#include "promo/appsgridnews.h"
#include "promo/kestrixnews.h"
#include "recording/recordingexportjob.h"
#include "stage/echopalappdelegate.h"
#include "stage/echopalviewcontroller.h"
#include "support/launchfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <optional>

using platform::Application;

namespace {
// Missing parent folders are created first. If the open fails, the ASSERT fails the test and
// returns from this helper without writing.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file reads as an empty array, so a comparison with the expected
    // content fails instead of throwing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What an export under way writes: the movie it is making and the frames it composes.
const QString kMovieUnderWay = QStringLiteral("AR_Video.partial.mp4");
const QString kFrameUnderWay = QStringLiteral("0001.png");

// Leaves one partial movie and one frame where an export under way keeps them.
void leaveExportUnderWay()
{
    writeFile(RecordingExportJob::documentsPathAR(kMovieUnderWay), "half a movie");
    writeFile(RecordingExportJob::layersPathAR(kFrameUnderWay), "a frame");
}

// Archives a session under the key the launch reads. Passing true marks a single sign-on as
// active, which the launch table treats as a pending login.
void writeSession(bool singleSignOnActive)
{
    SharingSessionData d;
    d.isSingleSignOnActive = singleSignOnActive;
    d.shareType = ShareTypeYouTubeLinkToFacebook;
    d.videoPath = "/movies/show.mp4";
    ASSERT_TRUE(platform::KeyedArchive::archive(platform::Paths::documentsPath("sharingSettings.plist"),
                                                {{"sharingDataKey", d.encode()}}));
}
} // namespace

class AppDelegateTest : public LaunchTest
{
};

// How each kind of launch is logged: push, badge, URL and a pending single sign-on.
TEST_F(AppDelegateTest, LaunchTable)
{
    struct Case
    {
        const char* name;
        bool pushKey;
        int badge;
        bool url;
        bool ssoPending;
        const char* expected; // nullptr: no launch event
        bool ssoStart;
    };
    // Push comes from either the notification key or a nonzero badge, and a URL alone gives
    // "grid". A URL together with a pending flag is the return from the login: no launch event,
    // and isSingleSignOnStart is true.
    const Case cases[] = {
        {"plain", false, 0, false, false, "homescreen", false},
        {"push", true, 0, false, false, "notification", false},
        {"push and URL", true, 0, true, false, "notification", false},
        {"badge only", false, 3, false, false, "notification", false},
        {"URL", false, 0, true, false, "grid", false},
        {"return from the login", false, 0, true, true, nullptr, true},
        // A login that never came back leaves the flag set; later launches still count.
        {"stale pending flag", false, 0, false, true, "homescreen", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting the fixture means no case sees the previous case's files, badge or delegate.
        TearDown();
        SetUp();
        if (c.ssoPending) {
            writeSession(true);
        }
        Application::shared().setApplicationIconBadgeNumber(c.badge);
        QVariantMap options;
        if (c.pushKey) {
            options.insert(Application::kLaunchOptionsRemoteNotificationKey, QVariantMap{{"aps", "x"}});
        }
        if (c.url) {
            options.insert(Application::kLaunchOptionsURLKey, QUrl("fb123://authorize?code=1"));
        }
        // The count is read before the launch, so the check below counts only the invalidations
        // this launch caused.
        const int invalidationsBefore = KsxNews::invalidationCount();
        launch(options);
        if (c.expected) {
            ASSERT_TRUE(eventNames().contains("AppLaunched"));
            EXPECT_EQ(lastArgs("AppLaunched").value("launchedVia").toString(), c.expected);
        } else {
            EXPECT_FALSE(eventNames().contains("AppLaunched"));
        }
        EXPECT_EQ(delegate->isSingleSignOnStart(), c.ssoStart);
        const bool push = c.pushKey || c.badge != 0;
        EXPECT_EQ(delegate->didReceivePushNotification(), push);
        // Every launch is expected to clear the badge, whatever its value was before.
        EXPECT_EQ(Application::shared().applicationIconBadgeNumber(), 0);
        EXPECT_EQ(KestrixNews::sharedNews()->waitLongerAtStartup(), push);
        // Each push launch causes exactly one invalidation. For example, "badge only" with badge 3
        // expects a difference of 1, and the cases without push expect 0.
        EXPECT_EQ(KsxNews::invalidationCount() - invalidationsBefore, push ? 1 : 0);
        EXPECT_EQ(delegate->didStartViaOpenUrl(), c.url);
    }
}

TEST_F(AppDelegateTest, DisplayTypeFileRecordsTheFirstLaunchAndForcesARefreshOnChange)
{
    const QString path = platform::Paths::documentsPath("displayRes.txt");
    int before = KsxNews::invalidationCount();
    launch();
    // The first launch on the default device kind writes "1024" and forces no refresh.
    EXPECT_EQ(readFile(path), "1024");
    EXPECT_EQ(KsxNews::invalidationCount(), before);

    // The same type again: nothing forced, the file untouched.
    const QDateTime written = QFileInfo(path).lastModified();
    TearDown();
    SetUp();
    writeFile(path, "1024");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Setting the time an hour back lets the checks below tell an untouched file from a
        // rewritten one by its modification time.
        f.setFileTime(written.addSecs(-3600), QFileDevice::FileModificationTime);
    }
    const QDateTime old = QFileInfo(path).lastModified();
    before = KsxNews::invalidationCount();
    launch();
    EXPECT_EQ(QFileInfo(path).lastModified(), old);
    EXPECT_EQ(KsxNews::invalidationCount(), before);

    // A phone now: the grid and the news are fetched anew and the file says so.
    TearDown();
    SetUp();
    writeFile(path, "1024");
    // With the device kind changed, the stored value no longer matches. The launch must rewrite
    // the file with "480" and cause exactly one invalidation.
    platform::Device::setKind(platform::DeviceKind::Phone);
    before = KsxNews::invalidationCount();
    launch();
    EXPECT_EQ(readFile(path), "480");
    EXPECT_EQ(KsxNews::invalidationCount(), before + 1);
}

TEST_F(AppDelegateTest, DamagedShareSessionGivesAnEmptySession)
{
    const QString path = platform::Paths::documentsPath("sharingSettings.plist");
    writeSession(false);
    const QByteArray good = readFile(path);
    // The generator is seeded, so the random bytes are the same on every run.
    QByteArray random(2048, '\0');
    QRandomGenerator gen(3);
    for (auto& c : random) {
        c = char(gen.bounded(256));
    }
    // The four cases are the first third of a good archive, random bytes, an empty file, and a
    // well-formed plist whose session entry is a string instead of a map. Each must give an empty
    // session, and the launch event must still be logged.
    const QByteArray damaged[] = {
        good.left(good.size() / 3), random, QByteArray(),
        "<?xml version=\"1.0\"?><plist><dict><key>sharingDataKey</key><string>x</string></dict></plist>"};
    for (const QByteArray& bytes : damaged) {
        TearDown();
        SetUp();
        writeFile(path, bytes);
        launch();
        EXPECT_EQ(delegate->sharingSessionData().shareType, ShareTypeNone);
        EXPECT_FALSE(delegate->sharingSessionData().isSingleSignOnActive);
        EXPECT_TRUE(eventNames().contains("AppLaunched"));
    }
}

TEST_F(AppDelegateTest, ShareSessionSurvivesTermination)
{
    writeSession(false);
    launch();
    EXPECT_EQ(delegate->sharingSessionData().shareType, ShareTypeYouTubeLinkToFacebook);
    EXPECT_EQ(delegate->sharingSessionData().videoPath, "/movies/show.mp4");
    EXPECT_TRUE(delegate->sharingSessionData().imagePath.isNull());
    // The session is edited through the delegate's accessor and the app is then terminated.
    // Reading the archive afterwards shows that termination wrote the edit back.
    delegate->sharingSessionData().ytTitle = "Evening news";
    Application::shared().terminate();
    const auto root =
        platform::KeyedArchive::unarchive(platform::Paths::documentsPath("sharingSettings.plist"));
    ASSERT_TRUE(root.has_value());
    const SharingSessionData back = SharingSessionData::decode(root->value("sharingDataKey").toMap());
    EXPECT_EQ(back.ytTitle, "Evening news");
    EXPECT_EQ(back.shareType, ShareTypeYouTubeLinkToFacebook);
}

TEST_F(AppDelegateTest, ClearLoginDataLogsOutOnceAndTurnsItselfOff)
{
    auto& defaults = platform::UserDefaults::standard();
    // The flag asks the launch to clear the stored login. The test expects the flag reset to
    // false, the token key removed and the credentials file deleted.
    defaults.setBool("clear_login_data", true);
    defaults.setString("facebook-accessToken", "token");
    writeFile(platform::Paths::documentsPath("kCredentialsFilename"), "secret");
    launch();
    EXPECT_FALSE(defaults.boolForKey("clear_login_data"));
    EXPECT_FALSE(defaults.contains("facebook-accessToken"));
    EXPECT_FALSE(QFile::exists(platform::Paths::documentsPath("kCredentialsFilename")));
}

// A cached grid, fresh on the program's clock, so the launch reads it and announces it at once
// without asking the (closed) host. With "pnp" it enables push registration.
void writeFreshGrid(double now, bool withPush)
{
    const QString path = platform::Paths::documentsPath("Grid2.json");
    writeFile(path, withPush ? R"({"pnp": "http://127.0.0.1:1/rest/Chumline/v1/push/register/"})" : "{}");
    // A changed bundle version would delete the cache before the launch reads it.
    writeFile(platform::Paths::documentsPath("bversion.txt"), KsxAppsGridItem::getAppVersion().toUtf8());
    // Dating the file to the program's current clock time makes the cache count as fresh on that
    // clock.
    ASSERT_TRUE(KsxFileLib::setFileModificationDate(path, KsxFileLib::fromReferenceSeconds(now)));
}

TEST_F(AppDelegateTest, GridLoadedRegistersForPushOnceAndTellsTheStageEveryTime)
{
    for (const bool withPush : {true, false}) {
        SCOPED_TRACE(withPush ? "the document names a push address" : "no push address");
        TearDown();
        SetUp();
        // The counters are reset in each case, so each case counts only its own launch's
        // registrations.
        push.registrations = 0;
        push.lastTypes = 0;
        writeFreshGrid(now(), withPush);
        launch();
        advance(0.5);
        ASSERT_TRUE(delegate->gridHasBeenLoaded());
        ASSERT_EQ(AppsGridNews::sharedAppsGridNews()->arePushNotificationsEnabled(), withPush);
        EXPECT_EQ(push.registrations, withPush ? 1 : 0);
        // Registration is expected once, with types 7, and only when the grid names a push
        // address.
        EXPECT_EQ(push.lastTypes, withPush ? 7 : 0);

        const int viaLaunch = delegate->getMainViewController()->gridLoadedCount();
        // Two more posts must each reach the main view controller without registering again.
        // Registration happens once per launch, while the stage hears every grid notification.
        platform::NotificationCenter::defaultCenter().post(kKsxGridHasBeenLoaded);
        platform::NotificationCenter::defaultCenter().post(kKsxGridHasBeenLoaded);
        EXPECT_EQ(delegate->getMainViewController()->gridLoadedCount(), viaLaunch + 2);
        EXPECT_EQ(push.registrations, withPush ? 1 : 0);
    }
}

TEST_F(AppDelegateTest, OnlyLandscapeOrientations)
{
    launch();
    for (int o = 0; o <= 5; ++o) {
        // Of the orientations 0 to 5, only 3 and 4 may be accepted, by the delegate and by the
        // main view controller alike.
        EXPECT_EQ(delegate->shouldAutorotateToInterfaceOrientation(o), o == 3 || o == 4) << o;
        EXPECT_EQ(delegate->getMainViewController()->shouldAutorotateToInterfaceOrientation(o),
                  o == 3 || o == 4);
    }
}

TEST_F(AppDelegateTest, TopViewControllerFollowsModalScreens)
{
    launch();
    EXPECT_EQ(delegate->topViewController(), delegate->getMainViewController());
    platform::ViewController modal;
    modal.setObjectName("modal");
    // The presented modal must become the top controller, and after its dismissal the main view
    // controller is the top again.
    delegate->getMainViewController()->presentModalViewController(&modal, false);
    EXPECT_EQ(delegate->topViewController(), &modal);
    modal.dismissModalViewControllerAnimated(false);
    EXPECT_EQ(delegate->topViewController(), delegate->getMainViewController());
}

// The launch creates the maker's library's shared objects and they end with the delegate, so that
// nothing outlives the screens' owner and a later launch starts from fresh ones. A grid installed
// before the launch is the one the launch uses, and it stays.
TEST_F(AppDelegateTest, SharedObjectsOfTheLaunchEndWithTheDelegate)
{
    const auto installed = [] {
        return std::vector<bool>{
            AppsGridNews::sharedAppsGridNews() != nullptr, KestrixNews::sharedNews() != nullptr,
            KsxAppsGridInstalls::sharedInstalls() != nullptr, KsxAnalitics::sharedKsxAnalitics() != nullptr};
    };
    EXPECT_EQ(installed(), std::vector<bool>(4, false));
    launch();
    EXPECT_EQ(installed(), std::vector<bool>(4, true));
    TearDown();
    EXPECT_EQ(installed(), std::vector<bool>(4, false));

    SetUp();
    {
        // The grid installed here belongs to own's scope. The launch must use it, and TearDown
        // must leave it in place.
        platform::ScopedShared<KsxAppsGrid> own(std::make_unique<AppsGridNews>());
        launch();
        EXPECT_EQ(KsxAppsGrid::sharedAppsGrid(), &*own);
        TearDown();
        EXPECT_EQ(KsxAppsGrid::sharedAppsGrid(), &*own);
    }
    // Setting up again leaves the fixture in the state its own final TearDown expects.
    SetUp();
}

TEST_F(AppDelegateTest, MissingBundleStillLaunches)
{
    // The bundle path points at a folder that does not exist. Ten seconds of clock later, the
    // launch event and the window must still be there.
    platform::Paths::setBundle(homeDir() + "/no-such-bundle");
    launch();
    advance(10.0);
    EXPECT_TRUE(eventNames().contains("AppLaunched"));
    EXPECT_NE(delegate->window(), nullptr);
}

// A launch without the home's lock leaves the export's work files alone: they may be the export
// of the copy that holds the home, under way. The copy that holds it takes them for what a
// killed export left, and clears them, as it clears the saves' leftovers.
TEST_F(AppDelegateTest, OnlyTheCopyThatHoldsTheHomeClearsTheExportsWorkFilesAtLaunch)
{
    for (const bool holds : {false, true}) {
        SCOPED_TRACE(holds ? "holding the home" : "without the home's lock");
        // The lock is claimed only when holds is true. The optional keeps it alive until the end
        // of that iteration.
        std::optional<platform::SingleInstance> instance;
        if (holds) {
            QDir().mkpath(platform::Paths::preferences());
            instance.emplace(platform::Paths::preferences());
            ASSERT_EQ(instance->claim(), platform::SingleInstance::Claim::Owner);
        }
        leaveExportUnderWay();
        launch();
        // The checks follow finishDeletingFolders(), so they see the result of any deletion the
        // launch began.
        RecordingExportJob::finishDeletingFolders();
        EXPECT_EQ(QFileInfo::exists(RecordingExportJob::documentsPathAR(kMovieUnderWay)), !holds);
        EXPECT_EQ(QFileInfo::exists(RecordingExportJob::layersPathAR(kFrameUnderWay)), !holds);
        // Without the lock the layers folder must still exist; the holder of the lock removes the
        // folder itself, not only the frame.
        EXPECT_EQ(QFileInfo::exists(RecordingExportJob::layersPathAR()), !holds);
        TearDown();
        SetUp();
    }
}

// The share screen's social-network target against the scripted client: login, the comment
// form, the upload-limit check, the upload with its progress, the fan check, the feed post of a
// video-service link, and every error the client can report.

#include "ksx/ksxappsgrid.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/foundation/userdefaults.h"
#include "platform/media/fake/fakemailcomposer.h"
#include "platform/services/analyticssink.h"
#include "platform/social/fake/fakesocialclient.h"
#include "platform/ui/alertview.h"
#include "platform/ui/application.h"
#include "recording/sharemainview.h"
#include "recording/sharemainviewdelegate.h"
#include "recording/sharing/facebookbeforeuploadview.h"
#include "recording/sharing/facebookupload.h"
#include "recording/sharing/facebookuploadfinished.h"
#include "recording/sharing/fake/fakemovieexport.h"
#include "recording/sharing/ksxprogressbar.h"
#include "recording/sharing/sharebutton.h"
#include "recording/sharing/shareclosebutton.h"
#include "recording/sharing/sharelabel.h"
#include "recording/sharingsessiondata.h"
#include "sharescreentest.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QUrl>

#include <memory>

using platform::FakeSocialClient;
using platform::SocialClient;
using platform::SocialError;

namespace {

// The video service's result view, recorded instead of shown.
class ProbedShareMainView : public ShareMainView
{
  public:
    // Names of the two overridden hooks, appended in the order they run. Tests read the first
    // entry, the last entry or whether an entry is present, so they can tell which way the flow
    // went without a real result view appearing.
    QStringList steps;

  protected:
    // Logs the step instead of showing the video service's result view. A
    // "justShowYouTubeFinished" entry is how the login-failure and feed-dialog tests recognise a
    // return to that result rather than to the share menu.
    void justShowYouTubeFinished() override { steps << "justShowYouTubeFinished"; }
    void removeYouTubeUploadFinished() override { steps << "removeYouTubeUploadFinished"; }
};

// What the stage does with the login reports it receives: after a success the screen logs in
// again (and finds the session valid), after a failure the screen hears why.
struct StageLogin : platform::SocialReceiver
{
    // A QPointer, so a screen that a test deletes through screen.data() leaves this null. A login
    // report arriving later then only updates the counters.
    QPointer<ShareMainView> screen;
    int logins = 0;
    int failures = 0;
    // Counts the success and then drives the screen as the stage does. The progress background is
    // removed, and facebookLogin is called a second time. That second call finds the session valid
    // and goes on to the comment form, which toForm waits for.
    void socialDidLogin() override
    {
        ++logins;
        if (screen) {
            screen->removeFacebookBackground();
            screen->facebookLogin();
        }
    }
    // Passes the client's SocialError on unchanged. The login-failure test expects the screen to
    // turn it into the "Not logged in" alert, with its text following the fixed opening sentence.
    void socialDidNotLogin(const SocialError& why) override
    {
        ++failures;
        if (screen) {
            screen->facebookLoginDidNotComplete(why);
        }
    }
};

// Name of the REST call that checks the upload limit; the same string is also sent as its
// actionType parameter. Tests compare the client's last call against it to tell whether the flow
// stopped at the check or went on to "me/videos".
const QString kLimits = "facebook.video.getUploadLimits";

} // namespace

// Share-screen fixture whose movie is 2000 bytes of 'v'. The upload test expects exactly these
// bytes in the "video.mp4" parameter, and the limit cases put the accept/refuse boundary at 2000.
class FacebookShareTest : public ShareScreenTest
{
  protected:
    // The movie's byte count is what the upload limit is held against. A size of 1999 is refused
    // and 2000 is accepted, which traces back to this 2000.
    FacebookShareTest() : ShareScreenTest(QByteArray(2000, 'v')) {}

    // Order matters here: the base fixture comes first, then the fake client is installed as the
    // shared SocialClient, then a fresh apps grid. Next comes a default http like link with an
    // empty promotion. Last, the stage is made the client's session delegate, so login reports
    // reach StageLogin.
    void SetUp() override
    {
        ShareScreenTest::SetUp();
        // Keeps the fake client installed as the shared instance until the scope is reset in
        // TearDown.
        clientScope.emplace(client);
        gridScope.emplace(std::make_unique<KsxAppsGrid>());
        setGrid("http://like.example/page", "");
        client.setSessionDelegate(&stage);
    }
    // Closes the screen while the grid and client are still installed, then removes them in the
    // reverse order of SetUp.
    void TearDown() override
    {
        closeScreen();
        gridScope.reset();
        clientScope.reset();
        ShareScreenTest::TearDown();
    }

    void setGrid(const QString& likeLink, const QString& promo)
    {
        QJsonObject doc{{"promoText", promo}};
        if (!likeLink.isNull()) {
            doc.insert("fbl", likeLink);
        }
        (*gridScope)->updateAppsGridWithJSONDict(doc, true);
    }

    // Creates the screen and gives it its type and the recording delegate. It points both the
    // fixture's screen and the stage's screen at it, then presents it without animation. Tests
    // that end a case early delete it through screen.data() and flush DeferredDelete events.
    ProbedShareMainView* open(ShareType type)
    {
        auto* s = new ProbedShareMainView;
        s->setShareType(type);
        s->setDelegate(&delegate);
        screen = s;
        stage.screen = s;
        presenter.presentModalViewController(s, false);
        return s;
    }

    // A movie share up to the comment form, logged in through the stage.
    ProbedShareMainView* toForm()
    {
        // With the client's login left at Grant, opening the movie share logs in. StageLogin then
        // logs in again, and the comment form appears; waitUntil spins until it exists.
        auto* s = open(ShareMainView::ShareTypeFacebookVideo);
        waitUntil([s] { return s->facebookBeforeUploadView() != nullptr; });
        return s;
    }
    // ... and on to the upload, with the limit check answered.
    ProbedShareMainView* toUpload(const QString& comment = {})
    {
        // The comment is typed before the share button is clicked, since the click removes the
        // form and starts the limit check.
        auto* s = toForm();
        s->facebookBeforeUploadView()->descriptionView()->setPlainText(comment);
        s->facebookBeforeUploadView()->shareButton()->click();
        // Answers the limit check with 1 << 30 = 1073741824 bytes, far above the 2000-byte movie.
        // The next call is therefore the "me/videos" upload, and lastCall() in the callers refers
        // to it.
        client.load(QVariantMap{{"size", qint64(1) << 30}});
        return s;
    }
    // Both helpers reach through facebookBackground(), so they are only usable while the progress
    // panel exists.
    double bar() const { return screen->facebookBackground()->progressViewFacebookUpload()->progress(); }
    QString label() const { return screen->facebookBackground()->facebookProgressLabel()->text(); }

    FakeSocialClient client;
    StageLogin stage;
    // Held in optionals so SetUp can install them after the base fixture is ready, and TearDown
    // can remove them at a chosen point.
    std::optional<platform::ScopedShared<SocialClient>> clientScope;
    std::optional<platform::ScopedShared<KsxAppsGrid>> gridScope;
    RecordingShareDelegate delegate;
};

// A login left waiting on the browser can be given up from its "Working..." panel: the wait ends
// and the share menu comes back, so the show can still be shared another way.
TEST_F(FacebookShareTest, TheLoginWaitHasAWayOutBackToTheShareMenu)
{
    // Pending makes authorize record the call but give no answer until grantLogin, refuseLogin or
    // failLogin is called.
    client.setLogin(FakeSocialClient::Login::Pending);
    auto* s = open(ShareMainView::ShareTypeFacebookVideo);
    waitUntil([this] { return client.authorizeCount() == 1; });
    ASSERT_NE(s->facebookBackground(), nullptr);
    EXPECT_EQ(label(), "Working...");
    // The cancel button must be visible inside the panel even though no upload has started yet.
    QAbstractButton* cancel = s->facebookBackground()->facebookCancelUploadButton();
    ASSERT_TRUE(cancel->isVisibleTo(s->facebookBackground()));
    cancel->click();
    // Cancelling ends the pending login in the client and removes the progress panel; the share
    // menu follows.
    EXPECT_FALSE(client.isLoginPending());
    EXPECT_EQ(s->facebookBackground(), nullptr);
    waitUntil([this] { return delegate.menus() == 1; });
    // An answer that comes after all is heard by nobody, and nothing is uploaded.
    client.grantLogin();
    advance(5);
    EXPECT_EQ(stage.logins, 0);
    EXPECT_EQ(delegate.menus(), 1);
    EXPECT_EQ(client.lastCall(), nullptr);
}

TEST_F(FacebookShareTest, AMovieGoesUpAfterLoginCommentAndLimitCheckThenTheFanIsAsked)
{
    // The promotion starts with a space. The expected description further down is the comment
    // directly followed by this text.
    setGrid("http://like.example/page", " Made with Vellumcast");
    client.setLogin(FakeSocialClient::Login::Pending);
    auto* s = open(ShareMainView::ShareTypeFacebookVideo);
    waitUntil([this] { return client.authorizeCount() == 1; });
    // The exact permission list requested at authorize, compared in order.
    EXPECT_EQ(client.permissions(),
              (QStringList{"publish_stream", "manage_notifications", "user_photos", "user_videos"}));
    // The share is marked as waiting for its login until the login came back.
    EXPECT_TRUE(SharingSessionData::unarchive()->isSingleSignOnActive);
    EXPECT_NE(s->facebookBackground(), nullptr);
    client.grantLogin();
    waitUntil([s] { return s->facebookBeforeUploadView() != nullptr; });
    EXPECT_EQ(stage.logins, 1);
    EXPECT_FALSE(SharingSessionData::unarchive()->isSingleSignOnActive);
    // By the time the form shows, the delegate has been asked to pause exactly once.
    EXPECT_EQ(delegate.pauses, 1);
    EXPECT_EQ(s->facebookBeforeUploadView()->labelDescription()->text(), "Add your comment:");
    EXPECT_TRUE(s->facebookBeforeUploadView()->descriptionView()->toPlainText().isEmpty());

    s->facebookBeforeUploadView()->descriptionView()->setPlainText("Look at them!");
    s->facebookBeforeUploadView()->shareButton()->click();
    EXPECT_EQ(s->facebookBeforeUploadView(), nullptr);
    // The idle timer stays off from the share click on, for the length of the upload flow.
    EXPECT_TRUE(platform::Application::shared().isIdleTimerDisabled());
    const auto* limits = client.lastCall();
    ASSERT_NE(limits, nullptr);
    EXPECT_EQ(limits->call.kind, platform::SocialCall::Kind::Rest);
    EXPECT_EQ(limits->call.name, kLimits);
    EXPECT_EQ(limits->httpMethod, "POST");
    EXPECT_EQ(limits->call.params, (QVariantMap{{"actionType", kLimits}}));
    EXPECT_EQ(label(), "Checking user upload limit...");
    // The expected values fit a bar in which the limit check fills the first tenth. 50/100 × 0.1 =
    // 0.05 here; the upload then starts at 0.1, and 500/1000 gives 0.1 + 0.5 × 0.9 = 0.55.
    client.progress(50, 100);
    EXPECT_DOUBLE_EQ(bar(), 0.05);

    // A size of 2000 equals the movie's 2000 bytes, so it is not refused and the upload follows.
    client.load(QVariantMap{{"size", 2000}});
    const auto* upload = client.lastCall();
    EXPECT_EQ(upload->call.kind, platform::SocialCall::Kind::Graph);
    EXPECT_EQ(upload->call.name, "me/videos");
    EXPECT_EQ(upload->call.params.value("title"), "Vellumcast");
    EXPECT_EQ(upload->call.params.value("description"), "Look at them! Made with Vellumcast");
    EXPECT_EQ(upload->call.params.value("video.mp4").toByteArray(), QByteArray(2000, 'v'));
    EXPECT_EQ(upload->call.params.value("contentType"), "video/mp4");
    EXPECT_EQ(upload->call.params.value("actionType"), "video.upload");
    EXPECT_EQ(label(), "Uploading video...");
    EXPECT_DOUBLE_EQ(bar(), 0.1);
    client.progress(500, 1000);
    EXPECT_DOUBLE_EQ(bar(), 0.55);

    // The returned id is placed into the video page URL. The panel goes away, and the fan check is
    // the next call.
    client.load(QVariantMap{{"id", "4711"}});
    EXPECT_EQ(s->facebookVideoUrl(), "https://www.facebook.com/video/video.php?v=4711");
    EXPECT_EQ(s->facebookBackground(), nullptr);
    const auto* fan = client.lastCall();
    EXPECT_EQ(fan->call.name, "pages.isFan");
    EXPECT_EQ(fan->call.params,
              (QVariantMap{{"page_id", ShareMainView::kFacebookPageId}, {"actionType", "pages.isFan"}}));
    // An isFan answer of 0 means not a fan. That leads to the result view, one ShareMenuCompleted
    // event and the become-fan alert.
    client.load(QVariant(0));
    ASSERT_NE(s->facebookUploadFinished(), nullptr);
    EXPECT_NE(s->facebookUploadFinished()->buttonSendViaEmail(), nullptr);
    EXPECT_EQ(count("ShareMenuCompleted"), 1);
    EXPECT_EQ(events.last().second, (QVariantMap{{"video", "facebook"}}));
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message(), "Become a fan on Facebook?");
    EXPECT_EQ(alert()->tag(), ShareMainView::kAlertBecomeFan);
    // Button 1 of the fan alert opens the grid's like link as it stands.
    alert()->dismissWithClickedButtonIndex(1);
    EXPECT_EQ(opened, QStringList{"http://like.example/page"});

    // The link goes by mail; closing the result closes the screen for good.
    s->facebookUploadFinished()->buttonSendViaEmail()->click();
    ASSERT_EQ(composer.messages().size(), 1);
    EXPECT_TRUE(composer.messages().first().body.contains("https://www.facebook.com/video/video.php?v=4711"));
    s->facebookUploadFinished()->buttonClose()->click();
    EXPECT_EQ(delegate.closed, 1);
}

TEST_F(FacebookShareTest, TheUploadLimitIsHeldAgainstTheMovieLength)
{
    // The limit answer always includes "length" 1200, yet size 2000 passes. So only "size" is held
    // against the 2000-byte movie. Numeric strings are read as numbers; a missing or non-numeric
    // size refuses nothing.
    const struct
    {
        QVariant size;
        bool refused;
    } cases[] = {
        {1999, true},    {2000, false},       {"2000", false},
        {"1999", true},  {QVariant(), false}, // no "size" in the answer: nothing to hold the movie against
        {"lots", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size.toString().toStdString());
        // A fresh delegate for each case, so menus() counts only this case's return to the share
        // menu.
        delegate = RecordingShareDelegate();
        auto* s = toForm();
        s->facebookBeforeUploadView()->shareButton()->click();
        QVariantMap answer{{"length", 1200}};
        if (c.size.isValid()) {
            answer.insert("size", c.size);
        }
        client.load(answer);
        // A refusal leaves the limit check as the last call; an acceptance issues the upload.
        EXPECT_EQ(client.lastCall()->call.name, c.refused ? kLimits : QString("me/videos"));
        if (c.refused) {
            ASSERT_NE(alert(), nullptr);
            EXPECT_EQ(alert()->title(), "Info");
            EXPECT_EQ(alert()->message(),
                      "Cannot upload to Facebook. Video size exceeds your Facebook upload limit. To "
                      "increase video upload limits, you can verify your account with Facebook.");
            // The refusal alert comes with a return to the share menu.
            EXPECT_EQ(delegate.menus(), 1);
            alert()->dismissWithClickedButtonIndex(0);
        } else {
            EXPECT_EQ(alert(), nullptr);
            // An accepted case leaves an upload in flight, so the screen is deleted directly.
            // Flushing DeferredDelete then clears deleteLater'd objects before the next case.
            delete screen.data();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The description parameter is the comment alone, the promotion alone, or both joined by a
// newline. With both empty it is absent from the map. The file part's name and contentType follow
// the movie's extension: .avi gives "video.avi" and "video/x-msvideo".
TEST_F(FacebookShareTest, TheUploadsTextNameAndTypeFollowTheCommentThePromotionAndTheMovie)
{
    const struct
    {
        QString comment;
        QString promo;
        QString file;
        QVariant description;
        QString part;
        QString type;
    } cases[] = {
        {"Hi", "", "AR_Video.mp4", "Hi", "video.mp4", "video/mp4"},
        {"", "Get it", "AR_Video.mp4", "Get it", "video.mp4", "video/mp4"},
        {"Hi", "Get it", "AR_Video.mp4", "Hi\nGet it", "video.mp4", "video/mp4"},
        {"", "", "AR_Video.mp4", QVariant(), "video.mp4", "video/mp4"},
        {"Hi", "", "AR_Video.avi", "Hi", "video.avi", "video/x-msvideo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.comment + "|" + c.promo + "|" + c.file).toStdString());
        // A like link of "0", which the fan-check cases show leads to no fan check; only the
        // promotion varies here.
        setGrid("0", c.promo);
        movie = homeDir() + "/Caches/ksxarc/" + c.file;
        // The old export scope is reset before the exporter it refers to is replaced. Only then is
        // the new fake export, with 300 bytes of 'a' at the case's path, installed.
        exportScope.reset();
        exporter = std::make_unique<FakeMovieExport>(movie, QByteArray(300, 'a'));
        exportScope.emplace(*exporter);
        toUpload(c.comment);
        const QVariantMap params = client.lastCall()->call.params;
        EXPECT_EQ(params.value("description"), c.description);
        EXPECT_EQ(params.value(c.part).toByteArray(), QByteArray(300, 'a'));
        EXPECT_EQ(params.value("contentType"), c.type);
        // Four parameters always (title, file part, contentType, actionType), plus one when a
        // description is sent.
        EXPECT_EQ(params.size(), 4 + (c.description.isValid() ? 1 : 0));
        delete screen.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(FacebookShareTest, TheFanCheckFollowsTheLikeLinkAndTheAnswer)
{
    enum Answer { NotFan, Fan, Fails };
    const struct
    {
        QString likeLink; // null: the grid has none
        Answer answer;
        bool checked;
        bool fanAlert;
    } cases[] = {
        {"http://like.example/page", NotFan, true, true},
        {"http://like.example/page", Fan, true, false},
        {"http://like.example/page", Fails, true, true},
        {"0", NotFan, false, false},
        {QString(), NotFan, false, false},
        {"fb://page", NotFan, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 answer %2").arg(c.likeLink).arg(int(c.answer)).toStdString());
        setGrid(c.likeLink, "");
        events.clear();
        // Each case starts with no properties.plist in Documents.
        QFile::remove(homeDir() + "/Documents/properties.plist");
        auto* s = toUpload();
        client.load(QVariantMap{{"id", "1"}});
        // The upload's id answer is followed by the fan check exactly when the like link is an
        // http link.
        EXPECT_EQ(client.lastCall()->call.name == "pages.isFan", c.checked);
        if (c.checked) {
            if (c.answer == Fails) {
                client.fail({500, SocialClient::kErrorDomain, "down"});
            } else {
                client.load(QVariant(c.answer == NotFan ? 0 : 1));
            }
        }
        // The result view always comes, and once; the rate prompt when there is no fan alert.
        EXPECT_NE(s->facebookUploadFinished(), nullptr);
        EXPECT_EQ(count("ShareMenuCompleted"), 1);
        ASSERT_NE(alert(), nullptr);
        EXPECT_EQ(alert()->tag(), c.fanAlert ? ShareMainView::kAlertBecomeFan : ShareMainView::kAlertRateApp);
        alert()->dismissWithClickedButtonIndex(99);
        delete screen.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Every case is run once with Cancel and once with Retry. Cancel closes the screen. Retry after
// code 102 clears the stored token and authorizes again. Any other error restarts at the limit
// check, even when it hit the upload: the expected last call is an unfinished kLimits.
TEST_F(FacebookShareTest, FailedRequestsAreToldWithCancelAndRetry)
{
    const struct
    {
        bool duringLimitCheck;
        SocialError error;
        QString message;
        int tag;
    } cases[] = {
        {true,
         {102, SocialClient::kErrorDomain, "Session key invalid"},
         "Your session has expired. Please login.",
         ShareMainView::kAlertFacebookLimitFailed},
        {false,
         {102, SocialClient::kErrorDomain, "Session key invalid"},
         "Your session has expired. Please login.",
         ShareMainView::kAlertFacebookUploadFailed},
        {false,
         {1, SocialClient::kCancelledErrorDomain, "cancelled"},
         "Upload cancelled",
         ShareMainView::kAlertFacebookUploadFailed},
        {false,
         {500, SocialClient::kErrorDomain, "The server answered with status 500"},
         "Error 500: The server answered with status 500",
         ShareMainView::kAlertFacebookUploadFailed},
        // Server text is only ever an argument of the message.
        {true,
         {-1009, SocialClient::kNetworkErrorDomain, "%1 %s %n offline"},
         "Error -1009: %1 %s %n offline",
         ShareMainView::kAlertFacebookLimitFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        for (const int button : {0, 1}) {
            delegate = RecordingShareDelegate();
            auto* s = c.duringLimitCheck ? toForm() : toUpload();
            if (c.duringLimitCheck) {
                s->facebookBeforeUploadView()->shareButton()->click();
            }
            const int authorized = client.authorizeCount();
            // A token is stored just before the failure, so the Retry branch can check whether
            // code 102 removed it.
            platform::UserDefaults::standard().setObject("facebook-accessToken", "refused-token");
            client.fail(c.error);
            ASSERT_NE(alert(), nullptr);
            EXPECT_EQ(alert()->title(), "Error");
            EXPECT_EQ(alert()->message(), c.message);
            EXPECT_EQ(alert()->tag(), c.tag);
            EXPECT_EQ(alert()->buttonTitles(), (QStringList{"Cancel", "Retry"}));
            // The progress panel stays behind the alert.
            EXPECT_NE(s->facebookBackground(), nullptr);
            alert()->dismissWithClickedButtonIndex(button);
            if (button == 0) {
                EXPECT_EQ(delegate.closed, 1);
            } else if (c.error.code == 102) {
                // The token the service refused is gone: the retry asks for a login first.
                EXPECT_EQ(client.authorizeCount(), authorized + 1);
                EXPECT_TRUE(platform::UserDefaults::standard().stringForKey("facebook-accessToken").isNull());
            } else {
                EXPECT_EQ(client.lastCall()->call.name, kLimits);
                EXPECT_FALSE(client.lastCall()->finished);
            }
            delete screen.data();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Restores the granting login after each run, so the next case's toForm or toUpload
            // logs in.
            client.setLogin(FakeSocialClient::Login::Grant);
        }
    }
}

// Cancelling mid-upload cancels the "me/videos" request and logs in again. It returns to an empty
// comment form, without closing the screen or opening the menu. The request's answer arriving
// afterwards sets no video URL.
TEST_F(FacebookShareTest, CancellingTheUploadLogsInAgainAndShowsAnEmptyForm)
{
    auto* s = toUpload("first try");
    client.progress(10, 100);
    s->facebookBackground()->facebookCancelUploadButton()->click();
    EXPECT_EQ(client.cancelCount(), 1);
    EXPECT_TRUE(client.lastCall("me/videos")->cancelled);
    waitUntil([s] { return s->facebookBeforeUploadView() != nullptr; });
    EXPECT_TRUE(s->facebookBeforeUploadView()->descriptionView()->toPlainText().isEmpty());
    EXPECT_EQ(delegate.closed + delegate.menus(), 0);
    // A late report of the cancelled request changes nothing.
    client.load(QVariantMap{{"id", "9"}});
    EXPECT_TRUE(s->facebookVideoUrl().isEmpty());
}

// A login that does not complete loses nothing: an alert says so and why, and its OK goes back
// to where the network was chosen, the share menu with the movie kept, or the video service's
// result whose link was to be posted.
TEST_F(FacebookShareTest, ALoginThatDoesNotCompleteIsToldAndGoesBackWithTheMovieKept)
{
    // Login failures built with a reason and a text. The test expects that text to appear right
    // after the alert's fixed first sentence.
    const SocialError timedOut = SocialClient::loginFailure(SocialClient::kLoginTimedOut, "Nobody answered.");
    const SocialError noBrowser = SocialClient::loginFailure(SocialClient::kLoginNoBrowser, "No browser.");
    const struct
    {
        const char* name;
        ShareType type;
        std::optional<SocialError> failure; // none: refused on the login page
        QString why;
        bool toMenu;
    } cases[] = {
        {"refused", ShareMainView::ShareTypeFacebookVideo, std::nullopt, "Access was refused.", true},
        {"timed out", ShareMainView::ShareTypeFacebookVideo, timedOut, "Nobody answered.", true},
        {"no browser", ShareMainView::ShareTypeFacebookVideo, noBrowser, "No browser.", true},
        {"refused link", ShareMainView::ShareTypeYouTubeVideo, std::nullopt, "Access was refused.", false},
        {"no browser link", ShareMainView::ShareTypeYouTubeVideo, noBrowser, "No browser.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate = RecordingShareDelegate();
        stage.failures = 0;
        client.setLogin(FakeSocialClient::Login::Pending);
        auto* s = open(c.type);
        // For the video-service share, the flow waits for the upload view and then starts the
        // social share from it. This is the path whose OK should lead back to the result view, not
        // to the menu.
        if (c.type == ShareMainView::ShareTypeYouTubeVideo) {
            waitUntil([s] { return s->youtubeupload() != nullptr; });
            s->shareToFacebook();
        }
        // Waits until the login is actually pending before answering it.
        waitUntil([this] { return client.isLoginPending(); });
        if (c.failure) {
            client.failLogin(*c.failure);
        } else {
            client.refuseLogin();
        }
        EXPECT_EQ(stage.failures, 1);
        ASSERT_NE(alert(), nullptr);
        EXPECT_EQ(alert()->tag(), ShareMainView::kAlertFacebookLoginFailed);
        EXPECT_EQ(alert()->title(), "Not logged in");
        EXPECT_TRUE(alert()->message().startsWith("The login to Facebook did not complete. " + c.why))
            << alert()->message().toStdString();
        EXPECT_EQ(s->facebookBackground(), nullptr);
        EXPECT_FALSE(SharingSessionData::unarchive()->isSingleSignOnActive);
        EXPECT_EQ(delegate.closed + delegate.menus(), 0);
        alert()->dismissWithClickedButtonIndex(0);
        EXPECT_EQ(delegate.closed, 0);
        // OK leads to the share menu for a movie share, or to the video service's result for a
        // link share, never to a close.
        EXPECT_EQ(delegate.menus(), c.toMenu ? 1 : 0);
        EXPECT_EQ(s->steps.contains("justShowYouTubeFinished"), !c.toMenu);
        // The movie stays for the next target; nothing went up.
        EXPECT_TRUE(QFile::exists(movie));
        EXPECT_EQ(client.lastCall(), nullptr);
        // A late report of the login finds nobody waiting for it.
        s->facebookLoginDidNotComplete(timedOut);
        EXPECT_EQ(alert(), nullptr);
        delete screen.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The feed post's fields are compact JSON strings with the keys in the order shown. The
// description is "Funny" followed directly by the grid's " Get it". A thumbnail URL adds a "media"
// array holding one "flash" entry.
TEST_F(FacebookShareTest, TheFeedPostCarriesTheVideoServiceLinkAsCompactJson)
{
    setGrid("0", " Get it");
    auto* s = new ProbedShareMainView;
    s->setYtTitle("My show");
    s->setYtDescription("Funny");
    s->setYoutubeVideoUrl("http://video.example/watch?v=abc");
    EXPECT_EQ(
        s->facebookStreamParams(),
        (QVariantMap{
            {"action_links", R"([{"href":"http://www.example.com/vellumcast","text":"Vellumcast"}])"},
            {"attachment", R"({"caption":"http://video.example/watch?v=abc","description":"Funny Get it",)"
                           R"("href":"http://video.example/watch?v=abc","name":"My show"})"},
            {"actionType", "publishMedia"}}));
    s->setYoutubeVideoThumbUrl("http://img.example/t.jpg");
    const QJsonObject attachment =
        QJsonDocument::fromJson(s->facebookStreamParams().value("attachment").toString().toUtf8()).object();
    EXPECT_EQ(attachment.value("media"),
              QJsonValue(QJsonArray{QJsonObject{{"type", "flash"}, {"imgsrc", "http://img.example/t.jpg"}}}));
    delete s;
}

// The post's text is the description typed for the video service, then the promotion on the next
// line; either alone when the other is empty.
TEST_F(FacebookShareTest, TheFeedPostsTextKeepsTheCommentAndThePromotionApart)
{
    // Comment and promotion are joined by a newline. Either stands alone when the other is empty.
    const struct
    {
        QString comment, promo, description;
    } cases[] = {
        {"Two anchors", "Made with News Desk.", "Two anchors\nMade with News Desk."},
        {"", "Made with News Desk.", "Made with News Desk."},
        {"Two anchors", "", "Two anchors"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.comment + "|" + c.promo).toStdString());
        setGrid("0", c.promo);
        const auto s = std::make_unique<ProbedShareMainView>();
        s->setYtDescription(c.comment);
        const QJsonObject attachment =
            QJsonDocument::fromJson(s->facebookStreamParams().value("attachment").toString().toUtf8())
                .object();
        EXPECT_EQ(attachment.value("description").toString().toStdString(), c.description.toStdString());
    }
}

// Each case publishes the feed dialog once and then ends it in one way. A cancelled load (-999)
// reopens the dialog silently. An expired session (102) shows an alert with OK only. Offline
// (-1009) shows the dialog-offline alert. Leaving closes the screen for a video share, but opens
// the menu for a link share.
TEST_F(FacebookShareTest, TheFeedDialogsOutcomes)
{
    enum Outcome { Completed, Left, Offline, LoadCancelled, Expired };
    enum After { YouTubeResult, FanCheck, CloseForGood, Menu, OfflineAlert, LoginAgain, ExpiredAlert };
    const struct
    {
        ShareType type;
        QString likeLink;
        Outcome outcome;
        After after;
    } cases[] = {
        {ShareMainView::ShareTypeYouTubeVideo, "0", Completed, YouTubeResult},
        {ShareMainView::ShareTypeYouTubeVideo, "http://like.example", Completed, FanCheck},
        {ShareMainView::ShareTypeYouTubeVideo, "0", Left, CloseForGood},
        {ShareMainView::ShareTypeYouTubeLinkToFacebook, "0", Left, Menu},
        {ShareMainView::ShareTypeYouTubeVideo, "0", Offline, OfflineAlert},
        {ShareMainView::ShareTypeYouTubeVideo, "0", LoadCancelled, LoginAgain},
        {ShareMainView::ShareTypeYouTubeVideo, "0", Expired, ExpiredAlert},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("type %1 outcome %2").arg(c.type).arg(int(c.outcome)).toStdString());
        setGrid(c.likeLink, "");
        delegate = RecordingShareDelegate();
        auto* s = new ProbedShareMainView;
        s->setShareType(c.type);
        s->setDelegate(&delegate);
        screen = s;
        stage.screen = s;
        // Counts "stream.publish" calls in the client's log. One more than before the share means
        // the dialog was opened, and one more again means it was reopened.
        const auto publishes = [this] {
            return int(std::count_if(client.calls().begin(), client.calls().end(),
                                     [](const auto& call) { return call.call.name == "stream.publish"; }));
        };
        const int before = publishes();
        s->shareToFacebook();
        // Before anything else, the share removes the video service's result view.
        EXPECT_EQ(s->steps.value(0), "removeYouTubeUploadFinished");
        if (c.type == ShareMainView::ShareTypeYouTubeVideo) {
            // A share resumed after this login posts the link.
            EXPECT_EQ(SharingSessionData::unarchive()->shareType,
                      ShareMainView::ShareTypeYouTubeLinkToFacebook);
        }
        waitUntil([&] { return publishes() == before + 1; });
        const int dialogs = publishes();
        switch (c.outcome) {
        case Completed:
            client.completeDialog();
            break;
        case Left:
            client.leaveDialog();
            break;
        case Offline:
            client.failDialog({-1009, SocialClient::kNetworkErrorDomain, "offline"});
            break;
        case LoadCancelled:
            client.failDialog({-999, SocialClient::kNetworkErrorDomain, "cancelled"});
            break;
        case Expired:
            client.failDialog({102, SocialClient::kErrorDomain, "expired"});
            break;
        }
        // Gives deferred follow-ups time to run before the outcome is checked.
        advance(0.5);
        switch (c.after) {
        case YouTubeResult:
            EXPECT_EQ(s->steps.last(), "justShowYouTubeFinished");
            break;
        case FanCheck:
            EXPECT_EQ(client.lastCall()->call.name, "pages.isFan");
            break;
        case CloseForGood:
            EXPECT_EQ(delegate.closed, 1);
            break;
        case Menu:
            EXPECT_EQ(delegate.menus(), 1);
            break;
        case OfflineAlert:
            ASSERT_NE(alert(), nullptr);
            EXPECT_EQ(alert()->tag(), ShareMainView::kAlertFacebookDialogOffline);
            EXPECT_EQ(alert()->message(), "Error -1009: offline");
            break;
        case LoginAgain:
            EXPECT_EQ(alert(), nullptr);
            EXPECT_EQ(publishes(), dialogs + 1);
            break;
        case ExpiredAlert:
            ASSERT_NE(alert(), nullptr);
            EXPECT_EQ(alert()->message(), "Your session has expired. Please login.");
            EXPECT_EQ(alert()->buttonTitles(), QStringList{"OK"});
            break;
        }
        // Clears every alert the case left, so the next case's alert() sees only its own.
        for (auto* a : platform::AlertView::visibleAlerts()) {
            a->dismissWithClickedButtonIndex(99);
        }
        delete screen.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        client.setLogin(FakeSocialClient::Login::Grant);
    }
}

// Bounded at ten rounds, stopping as soon as an alert appears. Each round waits for an unfinished
// call before failing it with a cancelled load.
TEST_F(FacebookShareTest, ADialogThatKeepsCancellingItsLoadStopsBeingReopened)
{
    client.setAccessToken("valid");
    auto* s = new ProbedShareMainView;
    s->setShareType(ShareMainView::ShareTypeYouTubeVideo);
    s->setDelegate(&delegate);
    screen = s;
    s->shareToFacebook();
    for (int i = 0; i < 10 && !alert(); ++i) {
        waitUntil([this] { return client.lastCall() && !client.lastCall()->finished; });
        client.failDialog({-999, SocialClient::kNetworkErrorDomain, "cancelled"});
        advance(0.5);
    }
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message(), "Error -999: cancelled");
    // Three silent reopenings, then the alert, and the login that follows it opens one more.
    EXPECT_EQ(client.calls().size(), 5);
}

// Retry on the offline alert logs out, and the screen takes over as the client's session delegate.
// When the dialog is left, the menu opens and the stage becomes the session delegate again.
TEST_F(FacebookShareTest, AfterAnOfflineRetryTheLoginReceiverIsHandedBackWhenTheScreenCloses)
{
    client.setAccessToken("valid");
    auto* s = new ProbedShareMainView;
    s->setShareType(ShareMainView::ShareTypeYouTubeLinkToFacebook);
    s->setDelegate(&delegate);
    screen = s;
    s->shareToFacebook();
    waitUntil([this] { return client.lastCall() != nullptr; });
    client.failDialog({-1009, SocialClient::kNetworkErrorDomain, "offline"});
    alert()->dismissWithClickedButtonIndex(1);
    // Exactly one logout is expected from that retry.
    EXPECT_EQ(client.logoutCount(), 1);
    EXPECT_EQ(client.sessionDelegate(), s);
    // The screen logs in itself, and hears the outcome itself.
    waitUntil([this] { return client.authorizeCount() == 1; });
    waitUntil([this] { return client.calls().size() == 2; });
    EXPECT_EQ(stage.logins, 0);
    client.leaveDialog();
    EXPECT_EQ(delegate.menus(), 1);
    EXPECT_EQ(client.sessionDelegate(), &stage);
}

TEST_F(FacebookShareTest, TheLikeLinkTakesThePageIdWithoutReadingTheLinkAsAFormat)
{
    const struct
    {
        QString link;
        QString url;
    } cases[] = {
        {"http://like.example/page", "http://like.example/page"},
        {"http://like.example/%@/like", "http://like.example/" + ShareMainView::kFacebookPageId + "/like"},
        {"http://like.example/%@%@%s%n", "http://like.example/" + ShareMainView::kFacebookPageId + "%@%s%n"},
        {"http://like.example/?id=%d", "http://like.example/?id=" + ShareMainView::kFacebookPageId},
        {"0", "fb://profile/" + ShareMainView::kFacebookPageId + "/info"},
        {QString(), "fb://profile/" + ShareMainView::kFacebookPageId + "/info"},
    };
    for (const auto& c : cases) {
        setGrid(c.link, "");
        EXPECT_EQ(ShareMainView::facebookLikePageUrl(), c.url) << c.link.toStdString();
    }
}

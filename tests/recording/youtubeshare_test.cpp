// The share screen's video-service target with a scripted upload client: the form and its
// checks, the stored credentials, the upload's progress, stop and errors, the uploaded entry's
// addresses and the result view.

#include "ksx/ksxappsgrid.h"
#include "ksx/ksxasynchttprequest.h"
#include "ksx/ksxhttpproxyhelper.h"
#include "ksx/ksxtestsupport.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/media/fake/fakemailcomposer.h"
#include "platform/services/analyticssink.h"
#include "platform/services/secretstore.h"
#include "platform/social/fake/fakevideoserviceclient.h"
#include "platform/ui/alertview.h"
#include "platform/ui/application.h"
#include "recording/sharemainview.h"
#include "recording/sharemainviewdelegate.h"
#include "recording/sharing/fake/fakemovieexport.h"
#include "recording/sharing/sharebutton.h"
#include "recording/sharing/shareclosebutton.h"
#include "recording/sharing/sharelabel.h"
#include "recording/sharing/sharetextfield.h"
#include "recording/sharing/sharetextview.h"
#include "recording/sharingsessiondata.h"
#include "recording/usercredentials.h"
#include "recording/youtubeupload.h"
#include "recording/youtubeuploadfinished.h"
#include "recording/youtubeuploadprogress.h"
#include "sharescreentest.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QFile>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <sys/stat.h>

namespace {

// Counts the screen's callbacks: closed for the screen's close, and menus for either action-sheet
// call, so a test can check that leaving the form asks for the menu exactly once.
struct Delegate : ShareMainViewDelegate
{
    int closed = 0;
    int menus = 0;
    void shareMainViewDidClose() override { ++closed; }
    void showActionSheetIpadOnMainThread() override { ++menus; }
    void showActionSheet() override { ++menus; }
};

// The uploaded entry's page, with its player and thumbnail.
const QString kEntryPage = QStringLiteral(
    "<?xml version='1.0' encoding='UTF-8'?><entry xmlns='http://www.w3.org/2005/Atom' "
    "xmlns:media='http://search.yahoo.com/mrss/'><link rel='alternate' href='http://video.test/watch?v=abc'/>"
    "<media:group><media:content url='http://video.test/v/abc?f=uploads&amp;app=x' "
    "type='application/x-shockwave-flash'/>"
    "<media:thumbnail url='http://video.test/vi/abc/0.jpg' width='480'/></media:group></entry>");

// Percent-encodes the text into a data URL, so an entry page can be served with no server; the
// default outcome's self link is dataUrl(kEntryPage).
QString dataUrl(const QString& text)
{
    return QStringLiteral("data:application/atom+xml,") + QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// A successful upload: firstLink gives the watch address, and selfLink is the entry page from
// which the screen takes the player and thumbnail addresses, so tests vary only selfLink to vary
// those two.
platform::VideoUploadResult uploaded(const QString& selfLink)
{
    platform::VideoUploadResult r;
    r.ok = true;
    r.entryXml = QStringLiteral("<entry>as uploaded</entry>");
    r.selfLink = selfLink;
    r.firstLink = QStringLiteral("http://video.test/watch?v=abc");
    return r;
}

// Leaves ok default-constructed, unlike uploaded(), and carries the service's error keys in
// errorUserInfo; the screen turns those keys into the alert's text.
platform::VideoUploadResult failed(const QVariantMap& info)
{
    platform::VideoUploadResult r;
    r.errorUserInfo = info;
    return r;
}

} // namespace

class YouTubeShareTest : public ShareScreenTest
{
  protected:
    void SetUp() override
    {
        ShareScreenTest::SetUp();
        // Makes the fake the shared video-service client for the whole test; TearDown drops it
        // only after the screen has closed, so the screen never runs on without its client.
        clientScope.emplace(client);
        // The registration goes nowhere here; the whole-program scenes check it on the stand-in.
        KsxHttpProxyHelper::setHosts(QStringLiteral("127.0.0.1:1"), QStringLiteral("127.0.0.1:1"));
        // Default outcome: a success whose entry page parses, so tests that do not care about
        // errors reach the result view with all three addresses.
        client.outcome = uploaded(dataUrl(kEntryPage));
    }
    void TearDown() override
    {
        // The order matters: closing first stops the screen from starting new requests, the wait
        // drains the ones left, and only then does the client scope go.
        closeScreen();
        // A registration outlives the screen on purpose; it must end before the next test, or a
        // loaded machine leaves it running at exit.
        waitUntil([] { return KsxAsyncHttpRequest::inFlightCount() == 0; });
        clientScope.reset();
        ShareScreenTest::TearDown();
    }

    // A YouTube share converted and showing its form.
    YouTubeUpload* openForm()
    {
        // The fixture keeps the screen in screen; form(), shown() and closeScreen() all work
        // through it.
        auto* s = new ShareMainView;
        s->setShareType(ShareMainView::ShareTypeYouTubeVideo);
        s->setDelegate(&delegate);
        screen = s;
        presenter.presentModalViewController(s, false);
        // The form is not visible as soon as the screen is presented, so this waits until it is
        // before any test fills it.
        waitUntil([this] { return shown(form()); });
        return form();
    }
    // Null until openForm has run, which the helpers below rely on to answer false rather than
    // crash.
    YouTubeUpload* form() const { return screen ? screen->youtubeupload() : nullptr; }
    // On the screen's panel (the test shows no window).
    bool shown(const QWidget* w) const { return screen && w && w->isVisibleTo(screen->view()); }
    // The description defaults to empty, so every fill overwrites all four fields and nothing
    // typed in an earlier case carries over.
    void fill(const QString& user, const QString& password, const QString& title,
              const QString& description = {})
    {
        form()->usernameView()->setText(user);
        form()->passwordView()->setText(password);
        form()->titleView()->setText(title);
        form()->descriptionView()->setPlainText(description);
    }
    bool resultShown() const { return screen && shown(screen->uploadYouTubeFinished()); }
    bool progressShown() const { return screen && shown(screen->youTubeUploadProgress()); }

    // Declared before clientScope, so even without the reset in TearDown the scope is destroyed
    // before the client it points at.
    platform::FakeVideoServiceClient client;
    std::optional<platform::ScopedShared<platform::VideoServiceClient>> clientScope;
    Delegate delegate;
};

TEST_F(YouTubeShareTest, TheFormChecksItsFieldsInOrderAndStoresTheCredentialsAsTyped)
{
    // The cases also fix the order of the checks: "\t " with an empty password and title still
    // gets the username alert, because the username is checked first.
    const struct
    {
        const char* user;
        const char* password;
        const char* title;
        const char* alert; // nullptr: the upload starts
    } cases[] = {
        {"", "pw", "T", "You have to enter your YouTube username"},
        {"   ", "pw", "T", "You have to enter your YouTube username"},
        {"\t ", "", "", "You have to enter your YouTube username"},
        {"bob", " \t", "T", "You have to enter your YouTube password"},
        {"bob", "pw", "   ", "Enter video title"},
        {"bob", "pw", "", "Enter video title"},
        // A line break is something typed, not a blank.
        {"\n", "pw", "T", nullptr},
        {" bob ", " pw", "T", nullptr},
    };
    auto* f = openForm();
    EXPECT_EQ(f->titleView()->text(), "Vellumcast") << "the title's first value";
    for (const auto& c : cases) {
        fill(c.user, c.password, c.title);
        // The click runs the checks; a failing case must raise its alert without starting an
        // upload.
        f->shareButton()->click();
        const QString what = QStringLiteral("%1/%2/%3").arg(c.user, c.password, c.title);
        if (c.alert) {
            ASSERT_NE(alert(), nullptr) << qPrintable(what);
            EXPECT_EQ(alert()->title(), "Warning");
            EXPECT_EQ(alert()->message(), c.alert) << qPrintable(what);
            EXPECT_EQ(alert()->buttonTitles(), QStringList{"OK"});
            // Dismissed so that the next case's alert() does not find this one still open.
            alert()->dismissWithClickedButtonIndex(0);
            EXPECT_TRUE(shown(f)) << "the form stays";
            EXPECT_TRUE(client.entries.isEmpty());
        } else {
            EXPECT_EQ(alert(), nullptr) << qPrintable(what);
            EXPECT_EQ(client.user, c.user) << "sent untrimmed";
            EXPECT_EQ(client.password, c.password);
            const UserCredentials stored = UserCredentials::load();
            EXPECT_EQ(stored.username(), c.user) << "stored untrimmed";
            EXPECT_EQ(stored.password(), c.password);
            // A passing case runs a full upload with the default outcome, so the result view has
            // to appear before the form can be brought back.
            waitUntil([this] { return resultShown(); });
            // Alerts raised with the result, such as the rate prompt, are cleared so the next
            // failing case sees only its own warning.
            for (auto* a : platform::AlertView::visibleAlerts()) {
                a->dismissWithClickedButtonIndex(0);
            }
            // Back to the form for the next case.
            screen->closeUploadToYouTubeOnErrorView();
            // Cleared so the next failing case's check that no entry was uploaded holds.
            client.entries.clear();
        }
    }
}

TEST_F(YouTubeShareTest, TheStoredCredentialsFillTheFormAndOnlyTheirOwnerCanReadThem)
{
    const QString path = UserCredentials::credentialsPath();
    // A file left readable by others from before is made private by the next store.
    QFile::remove(path);
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("not an archive");
    old.close();
    // 0644 lets group and others read the file; the save below must bring the mode down to 0600
    // even though the file already exists.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    EXPECT_TRUE(UserCredentials::load().username().isEmpty()) << "a damaged file is as good as none";

    UserCredentials c;
    c.setUsername("anna@example.org");
    c.setPassword("s3cret");
    // Saving over the damaged, world-readable file must succeed; the stat then checks the
    // permission bits alone, masked with 0777.
    ASSERT_TRUE(c.save());
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto* f = openForm();
    EXPECT_EQ(f->usernameView()->text(), "anna@example.org");
    EXPECT_EQ(f->passwordView()->text(), "s3cret");
    // The stored password fills the field but is shown masked.
    EXPECT_EQ(f->passwordView()->echoMode(), QLineEdit::Password);

    // Logging out removes the file that filled the form.
    ShareMainView::logoutFromAllSites();
    EXPECT_FALSE(QFile::exists(path));
}

// Where no keyring takes the password, the form says, by the password, that a file keeps it;
// and says so again when the form comes back after the keyring turned the password down.
TEST_F(YouTubeShareTest, TheFormSaysWhenThePasswordGoesToAFile)
{
    platform::FakeSecretStore store;
    const struct
    {
        const char* name;
        bool installed;
        bool running;
    } cases[] = {
        {"no keyring at all", false, false},
        {"a keyring that runs", true, true},
        {"a keyring that does not run", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the scope and the form, since the notice's visibility is decided from the
        // store's state when the form is shown.
        store.running = c.running;
        std::optional<platform::ScopedShared<platform::SecretStore>> scope;
        if (c.installed) {
            scope.emplace(store);
        }
        auto* f = openForm();
        ASSERT_NE(f->passwordNotice(), nullptr);
        EXPECT_EQ(f->passwordNotice()->text(), YouTubeUpload::kPasswordInFileNotice);
        // Visible exactly when no running keyring takes the password; "no keyring at all" has
        // running false, so it counts as not running.
        EXPECT_EQ(f->passwordNotice()->isVisibleTo(f), !c.running);
        // It fits where it is (in two lines on a tablet) without being shrunk.
        EXPECT_GE(f->passwordNotice()->drawnFont().pointSizeF(), f->passwordNotice()->font().pointSizeF());
        // Closed at the end of each case so the next openForm builds a new screen that reads the
        // store afresh.
        closeScreen();
    }

    // The keyring runs when the form opens, so the notice is hidden; it then stops, and a failed
    // login brings the form back, which must show the notice again rather than keep its first
    // state.
    platform::ScopedShared<platform::SecretStore> scope(store);
    store.running = true;
    auto* f = openForm();
    EXPECT_FALSE(f->passwordNotice()->isVisibleTo(f));
    store.running = false;
    client.outcome = failed({{"error", "BadAuthentication"}});
    fill("bob", "pw", "Title");
    f->shareButton()->click();
    waitUntil([this] { return alert() != nullptr; });
    alert()->dismissWithClickedButtonIndex(0);
    ASSERT_TRUE(shown(f));
    EXPECT_TRUE(f->passwordNotice()->isVisibleTo(f));
}

TEST_F(YouTubeShareTest, AnUploadShowsItsProgressThenTheResultWithTheEntrysAddresses)
{
    // The grid's promotion text is added to the uploaded description; its line break must be
    // turned into a blank.
    platform::ScopedShared<KsxAppsGrid> grid(std::make_unique<KsxAppsGrid>());
    grid->updateAppsGridWithJSONDict(QJsonObject{{"promoText", "Get the app!\nIt is free."}}, true);
    // Progress comes in three steps of a 200-byte upload, and hold keeps the upload from finishing
    // until finishHeld().
    client.progressSteps = {{0, 200}, {100, 200}, {200, 200}};
    client.hold = true;
    auto* f = openForm();
    fill("bob", "pw", "My show", "Typed words.");
    f->shareButton()->click();

    // Starting the upload swaps the form for the progress view and turns the idle timer off; the
    // timer is back on once the result shows.
    EXPECT_FALSE(shown(f));
    ASSERT_TRUE(progressShown());
    EXPECT_TRUE(platform::Application::shared().isIdleTimerDisabled());
    waitUntil([this] { return client.isRunning(1); });
    // Moves the virtual clock so the client plays its progress steps.
    advance(0.3);
    ASSERT_EQ(client.entries.size(), 1);
    const platform::VideoUploadEntry& e = client.entries[0];
    EXPECT_EQ(e.title, "My show");
    EXPECT_EQ(e.description, "Typed words. Get the app! It is free.")
        << "typed text, a blank, then the promotion on one line";
    EXPECT_EQ(e.category, "Film");
    EXPECT_FALSE(e.keywords.isEmpty());
    EXPECT_FALSE(e.isPrivate);
    // The exporter's recording is the file uploaded, under a fixed slug and MIME type.
    EXPECT_EQ(e.filePath, exporter->videoRecordingPath());
    EXPECT_EQ(e.slug, "AR_Video.mp4");
    EXPECT_EQ(e.mimeType, "video/mp4");
    EXPECT_TRUE(client.uploadUrls[0].path().contains("/users/default/"));
    EXPECT_EQ(client.developerKey.size(), 98);
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9]{98}$").match(client.developerKey).hasMatch());
    EXPECT_TRUE(client.retryEnabled);
    EXPECT_TRUE(client.followNextLinks);

    // Lets the held upload finish with the default outcome, whose entry page gives the addresses
    // checked below.
    client.finishHeld();
    waitUntil([this] { return resultShown(); });
    EXPECT_FALSE(progressShown());
    EXPECT_FALSE(platform::Application::shared().isIdleTimerDisabled());
    EXPECT_EQ(screen->youtubeVideoUrl(), "http://video.test/watch?v=abc");
    EXPECT_EQ(screen->youtubeVideoSwfUrl(), "http://video.test/v/abc?f=uploads&app=x&autoplay=1");
    EXPECT_EQ(screen->youtubeVideoThumbUrl(), "http://video.test/vi/abc/0.jpg");
    // Kept for a later post of the link, also across a restart.
    const auto stored = SharingSessionData::unarchive();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->ytTitle, "My show");
    // Only the typed text is kept, without the promotion that was added to the uploaded
    // description.
    EXPECT_EQ(stored->ytDescription, "Typed words.");
    EXPECT_EQ(stored->youtubeVideoUrl, screen->youtubeVideoUrl());
    EXPECT_EQ(stored->youtubeVideoSwfUrl, screen->youtubeVideoSwfUrl());
    EXPECT_EQ(stored->youtubeVideoThumbUrl, screen->youtubeVideoThumbUrl());

    ASSERT_NE(alert(), nullptr);
    // The result brings the rate prompt, identified by its tag.
    EXPECT_EQ(alert()->tag(), ShareMainView::kAlertRateApp);
    alert()->dismissWithClickedButtonIndex(0);
    EXPECT_TRUE(resultShown()) << "the rate answer leaves the result on screen";

    // The link by mail: the watch page, with the title as subject.
    screen->uploadYouTubeFinished()->buttonSendViaEmail()->click();
    ASSERT_EQ(composer.messages().size(), 1);
    EXPECT_EQ(composer.messages()[0].subject, "My show");
    EXPECT_TRUE(composer.messages()[0].body.contains("http://video.test/watch?v=abc"));

    // Closing the result logs the completed share, tells the delegate once and deletes the
    // exported recording once.
    screen->uploadYouTubeFinished()->buttonClose()->click();
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.last().first, "ShareMenuCompleted");
    EXPECT_EQ(events.last().second, (QVariantMap{{"video", "youtube"}}));
    EXPECT_EQ(delegate.closed, 1);
    EXPECT_EQ(exporter->deletions(), 1);
}

TEST_F(YouTubeShareTest, EachServiceErrorHasItsAlertAndTheFormComesBackWithWhatWasTyped)
{
    // The cases fix the mapping: the error value and its key match in any letter case; an unknown
    // error gives the general text even when a description is present; with no error key, the
    // description wins over the failure reason, and the reason is used only when it stands alone.
    const struct
    {
        QVariantMap info;
        QString message;
        int tag;
        QStringList buttons;
    } cases[] = {
        {{{"error", "CaptchaRequired"}}, "Cannot upload at the moment. Try again in 10 sec.", 0, {"OK"}},
        {{{"error", "BADAUTHENTICATION"}}, "Wrong username or password", 0, {"OK"}},
        {{{"Error", "badAuthentication"}}, "Wrong username or password", 0, {"OK"}},
        {{{"error", "NoLinkedYouTubeAccount"}},
         "Cannot upload because your Google account is not connected with a YouTube account.",
         ShareMainView::kAlertYouTubeNotLinked,
         {"OK", "Link my account"}},
        {{{"error", "QuotaExceeded"}, {"NSLocalizedDescription", "ignored"}},
         "Error while uploading to YouTube",
         0,
         {"OK"}},
        {{{"NSLocalizedDescription", "The network is down."}, {"NSLocalizedFailureReason", "no route"}},
         "The network is down.",
         0,
         {"OK"}},
        {{{"NSLocalizedFailureReason", "no route"}}, "no route", 0, {"OK"}},
    };
    auto* f = openForm();
    for (const auto& c : cases) {
        // The same form is reused for every case, so each failure must leave it shown with its
        // fields as typed.
        client.outcome = failed(c.info);
        fill("bob", "pw", "Kept title", "kept words");
        f->shareButton()->click();
        waitUntil([this] { return alert() != nullptr; });
        EXPECT_EQ(alert()->title(), "Error");
        EXPECT_EQ(alert()->message(), c.message);
        EXPECT_EQ(alert()->tag(), c.tag);
        EXPECT_EQ(alert()->buttonTitles(), c.buttons);
        EXPECT_FALSE(progressShown());
        EXPECT_TRUE(shown(f));
        EXPECT_EQ(f->titleView()->text(), "Kept title");
        EXPECT_EQ(f->descriptionView()->toPlainText(), "kept words");
        EXPECT_FALSE(platform::Application::shared().isIdleTimerDisabled());
        // Clicks the last button: "OK" for most cases, but "Link my account" for the unlinked
        // account, which is the only one that opens a page.
        alert()->dismissWithClickedButtonIndex(c.buttons.size() - 1);
        EXPECT_FALSE(resultShown());
    }
    ASSERT_EQ(opened.size(), 1) << "only \"Link my account\" opens a page";
    EXPECT_TRUE(opened[0].endsWith("/finish_link_upgrade"));
    // The form can still be left for the menu.
    f->closeButton()->click();
    // The form's close asks the delegate for the menu rather than closing the screen.
    EXPECT_EQ(delegate.menus, 1);
}

TEST_F(YouTubeShareTest, StoppingHalfwayCancelsTheUploadAndTheNextOneStartsAfresh)
{
    // Holding the upload keeps it at its second step, halfway through 100 bytes, when the stop is
    // pressed.
    client.progressSteps = {{0, 100}, {50, 100}};
    client.hold = true;
    auto* f = openForm();
    fill("bob", "pw", "T");
    f->shareButton()->click();
    waitUntil([this] { return client.isRunning(1); });
    advance(0.2);
    screen->youTubeUploadProgress()->buttonStopUploading()->click();
    // Ticket 1 is the first upload's; stopping cancels it on the client and puts the form back
    // with what was typed.
    EXPECT_EQ(client.cancelled, (QList<platform::VideoServiceClient::Ticket>{1}));
    EXPECT_FALSE(client.isRunning(1));
    EXPECT_FALSE(progressShown());
    EXPECT_TRUE(shown(f));
    EXPECT_EQ(f->usernameView()->text(), "bob");
    EXPECT_FALSE(platform::Application::shared().isIdleTimerDisabled());
    EXPECT_EQ(alert(), nullptr) << "a stop is no error";

    // With hold off the second upload finishes at once; two entries show it began as a new upload
    // rather than resuming the cancelled one.
    client.hold = false;
    f->shareButton()->click();
    waitUntil([this] { return resultShown(); });
    EXPECT_EQ(client.entries.size(), 2);
}

TEST_F(YouTubeShareTest, AnEntryPageThatCannotBeReadLeavesTheAddressesEmptyAndTheShareGoesOn)
{
    const QString cases[] = {
        dataUrl("<entry><media:thumbnail url= <media:content url="), // broken
        dataUrl(""),                                                 // empty
        dataUrl("media:thumbnail url= media:content url='x' "),      // no document at all
        QStringLiteral("http://127.0.0.1:1/refused"),
        // Never a file of the user's, whatever the service says: this one would be readable.
        QUrl::fromLocalFile(homeDir() + "/entry.xml").toString(),
    };
    // The local file holds a readable entry page, so empty addresses for the file URL case show
    // the page was not read rather than not found.
    QFile local(homeDir() + "/entry.xml");
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write(kEntryPage.toUtf8());
    local.close();
    auto* f = openForm();
    for (const QString& page : cases) {
        client.outcome = uploaded(page);
        fill("bob", "pw", "T");
        f->shareButton()->click();
        waitUntil([this] { return resultShown(); });
        // The watch address comes from firstLink, so it is set even when the entry page gives
        // nothing.
        EXPECT_EQ(screen->youtubeVideoUrl(), "http://video.test/watch?v=abc") << qPrintable(page);
        EXPECT_TRUE(screen->youtubeVideoThumbUrl().isEmpty()) << qPrintable(page);
        EXPECT_TRUE(screen->youtubeVideoSwfUrl().isEmpty()) << "no player, so no \"&autoplay=1\" either";
        for (auto* a : platform::AlertView::visibleAlerts()) {
            a->dismissWithClickedButtonIndex(0);
        }
        // Hiding the result and reopening the form readies the screen for the next page.
        screen->uploadYouTubeFinished()->hide();
        screen->closeUploadToYouTubeOnErrorView();
    }
}

// The entry page and the registration sent on by redirects: a good page after a redirect gives
// the addresses; an endless one leaves them empty, as an endless answer to the registration is
// left unheard, each ended at its cap, and the result shows as usual.
TEST_F(YouTubeShareTest, TheEntryPageAndTheRegistrationBehindARedirect)
{
    ksxtest::MakerApi api;
    ASSERT_TRUE(api.isRunning());
    // Sends the registration to the scripted API too, so its redirect rule below is hit.
    KsxHttpProxyHelper::setHosts(api.primary, api.fallback);
    // Without "?" or "&", which the rule's own query cannot carry.
    api.rule(api.primary, "/entry",
             {{"body", "<entry xmlns:media='http://search.yahoo.com/mrss/'><media:group><media:content "
                       "url='http://video.test/v/abc' type='x'/>"
                       "<media:thumbnail url='http://video.test/vi/abc/0.jpg'/></media:group></entry>"},
              {"content_type", "application/atom+xml"}});
    api.rule(api.primary, "/endless", {{"endless", "1"}});
    // A relative redirect on the same host leads to a good entry page, whose addresses must be
    // read.
    api.rule(api.primary, "/moved-entry", {{"redirect", "/entry"}});
    // A 301 to the other host's endless answer: the fetch must stop at its cap and leave the
    // addresses empty.
    api.rule(api.primary, "/moved-endless",
             {{"redirect", api.url(api.fallback, "/endless")}, {"status", "301"}});
    api.rule(api.fallback, "/endless", {{"endless", "1"}});
    // Every registration is redirected with a 307 to the endless answer, which it must also cut
    // off.
    api.rule(api.primary, "/rest/Chumline/v1/video/register-upload/*",
             {{"redirect", "/endless"}, {"status", "307"}});
    auto* f = openForm();
    for (const auto& [page, addresses] :
         {std::pair("/moved-entry", true), std::pair("/moved-endless", false)}) {
        SCOPED_TRACE(page);
        client.outcome = uploaded(api.url(api.primary, page));
        fill("bob", "pw", "T");
        f->shareButton()->click();
        // Moved on to the fetch on the virtual clock, the fetch then has the time it takes: its
        // 30 seconds' limit would otherwise pass in a moment.
        waitUntil([&] { return api.hits(api.primary, page) > 0; });
        ASSERT_TRUE(ksxtest::waitUntil([this] { return resultShown(); }));
        EXPECT_EQ(screen->youtubeVideoThumbUrl(), addresses ? "http://video.test/vi/abc/0.jpg" : "");
        EXPECT_EQ(screen->youtubeVideoSwfUrl().isEmpty(), !addresses);
        for (auto* a : platform::AlertView::visibleAlerts()) {
            a->dismissWithClickedButtonIndex(0);
        }
        screen->uploadYouTubeFinished()->hide();
        screen->closeUploadToYouTubeOnErrorView();
    }
    // Waits until every request, the registrations included, has ended before reading the counts.
    waitUntil([] { return KsxAsyncHttpRequest::inFlightCount() == 0; });
    // Identical registrations while one is under way go out once.
    EXPECT_GE(api.hits(api.primary, "/rest/Chumline/v1/video/register-upload/*"), 1);
    // Each registration that reached the API followed its redirect to /endless exactly once.
    EXPECT_EQ(api.hits(api.primary, "/endless"),
              api.hits(api.primary, "/rest/Chumline/v1/video/register-upload/*"))
        << "every registration went on";
    // 64 << 20 is 67,108,864 bytes; the endless bodies read from both hosts together must stay
    // under it, which shows every read was cut off at its cap.
    EXPECT_LT(api.control(api.primary, "/__ctl/endless-bytes").toLongLong() +
                  api.control(api.fallback, "/__ctl/endless-bytes").toLongLong(),
              64 << 20);
}

TEST_F(YouTubeShareTest, AnEntryPageThatNeverComesIsGivenUpAfterThirtySecondsWithoutHoldingUpTheScreen)
{
    // A server that takes the request and never answers.
    QTcpServer silent;
    // Port 0 lets the system pick a free port, which the self link then uses.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket*> held;
    // The sockets are kept open and never written to, so the fetch waits for an answer that does
    // not come.
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { held << silent.nextPendingConnection(); });
    client.outcome = uploaded(QStringLiteral("http://127.0.0.1:%1/entry").arg(silent.serverPort()));
    auto* f = openForm();
    fill("bob", "pw", "T");
    f->shareButton()->click();
    // The upload ends on the virtual clock; the fetch's connection comes in real time, which
    // must not move the clock.
    advance(0.5);
    QElapsedTimer t;
    t.start();
    // Waits in real time, at most 10 seconds in 20 ms slices, for the fetch to connect, without
    // moving the virtual clock.
    while (held.isEmpty() && t.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    ASSERT_FALSE(held.isEmpty());
    // The give-up time is measured from the moment the fetch is waiting on the silent server.
    const double asked = now();
    // After 29 seconds the fetch is still waiting and the progress view stays; 1.5 more seconds
    // take it past the 30-second limit, and the result shows before 31 seconds have passed.
    advance(29);
    EXPECT_FALSE(resultShown());
    EXPECT_TRUE(progressShown()) << "the screen goes on drawing while it waits";
    advance(1.5);
    EXPECT_TRUE(resultShown());
    EXPECT_LT(now() - asked, 31);
    EXPECT_TRUE(screen->youtubeVideoThumbUrl().isEmpty());
    // Only the page's addresses are lost; the watch address from firstLink is still there.
    EXPECT_FALSE(screen->youtubeVideoUrl().isEmpty());
}

TEST_F(YouTubeShareTest, TheTextSearchTakesWhatLiesBetweenTheQuotesAndNothingWhenThereIsNoRoom)
{
    const struct
    {
        QString content;
        QString result; // null: none
    } cases[] = {
        {"<media:thumbnail url='http://t/0.jpg' height='90'/>", "http://t/0.jpg"},
        {"a media:thumbnail url=\"x\" b", "x"},
        {"media:thumbnail url=\"\" b", QString()},
        {"media:thumbnail url= ", QString()},
        {"media:thumbnail url=' ", QString()},
        {"media:thumbnail url='abc'", QString()},
        {"no marker at all", QString()},
        {"", QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShareMainView::getSubstring("media:thumbnail url=", " ", c.content), c.result)
            << qPrintable(c.content);
        // Null, not merely empty, is the answer for "none", so this case-by-case check keeps the
        // two apart.
        EXPECT_EQ(ShareMainView::getSubstring("media:thumbnail url=", " ", c.content).isNull(),
                  c.result.isNull());
    }
    // The end is found in any letter case.
    EXPECT_EQ(ShareMainView::getSubstring("<", "END", "<'x'end"), "x");
}

/*
 * Drives the share screen through whole shares: each test opens a ProbedShareMainView with a share
 * type and a recording delegate, then follows conversion, saving to the photo album, mail, alerts
 * and resumption from the stored session, waiting on the shared clock and event loop. The probe
 * turns each online step into an entry in its steps list, so tests can check which step ran.
 * ShareMainViewTest shares a photo album for each test and has helpers to open the screen, find
 * its result message, read an event's latest arguments, and write or read the rating record in the
 * properties plist. Teardown closes the screen first, then ends the album scope, then runs the
 * base teardown.
 */
#include "ksx/ksxappsgrid.h"
#include "ksx/ksxhttpproxyhelper.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/propertylist.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/media/fake/fakemailcomposer.h"
#include "platform/media/fake/fakephotoalbum.h"
#include "platform/services/analyticssink.h"
#include "platform/ui/alertview.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "recording/sharemainview.h"
#include "recording/sharemainviewdelegate.h"
#include "recording/sharing/convertingvideoview.h"
#include "recording/sharing/fake/fakemovieexport.h"
#include "recording/sharing/shareclosebutton.h"
#include "recording/sharing/sharemessage.h"
#include "recording/sharingsessiondata.h"
#include "sharescreentest.h"

#include <QFileInfo>
#include <QAbstractButton>
#include <QDateTime>
#include <QRegularExpression>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QUrl>

using platform::MailComposeResult;

namespace {

// The screen with its online steps recorded instead of run.
class ProbedShareMainView : public ShareMainView
{
  public:
    // Names of the overridden steps in the order they were called; tests join it or search it.
    QStringList steps;

  protected:
    // Each override only appends its own name, so none of these steps does any of its usual work.
    void showFacebookUpload() override { steps << "showFacebookUpload"; }
    void showYouTubeUpload() override { steps << "showYouTubeUpload"; }
    void justShowYouTubeFinished() override { steps << "justShowYouTubeFinished"; }
    void facebookStreamPublish() override { steps << "facebookStreamPublish"; }
    void startFacebookUploadLimitCheck() override { steps << "startFacebookUploadLimitCheck"; }
    void hideFacebookBackground() override { steps << "hideFacebookBackground"; }
    void facebookLogoutAndLoginAgain() override { steps << "facebookLogoutAndLoginAgain"; }
    void openFacebookLikePage() override { steps << "openFacebookLikePage"; }
};

// Epoch of the stored rating dates: writeRating sets a date to this instant plus now() seconds
// minus the record's age.
const QDateTime kReferenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

} // namespace

// Fixture that gives every test a shared photo album and a recording delegate on top of the base
// share-screen setup.
class ShareMainViewTest : public ShareScreenTest
{
  protected:
    // The base setup runs first; the album is then shared as the PhotoAlbum for the rest of the
    // test.
    void SetUp() override
    {
        ShareScreenTest::SetUp();
        // Held in an optional so TearDown can end the scope before the base teardown runs.
        albumScope.emplace(album);
    }
    void TearDown() override
    {
        closeScreen();
        albumScope.reset();
        ShareScreenTest::TearDown();
    }

    // Type and delegate are set before presenting, and the screen is stored so the helpers and
    // TearDown can find it; it is presented without animation.
    ProbedShareMainView* open(ShareType type)
    {
        auto* s = new ProbedShareMainView;
        s->setShareType(type);
        s->setDelegate(&delegate);
        screen = s;
        presenter.presentModalViewController(s, false);
        return s;
    }

    // Null while no screen exists or the result message has not been added yet, so tests can poll
    // it.
    ShareMessage* message() const { return screen ? screen->view()->findChild<ShareMessage*>() : nullptr; }
    // Walks the recorded events from newest to oldest, so with (A,{x:1}) then (A,{x:2}) it returns
    // {x:2}; an empty map when the event never came.
    QVariantMap lastArgs(const QString& event) const
    {
        for (auto it = events.crbegin(); it != events.crend(); ++it) {
            if (it->first == event) {
                return it->second;
            }
        }
        return {};
    }
    // Replaces the whole plist. An invalid count leaves out the count key, so only the date is
    // stored. With hoursAgo 17 the date is 61200 seconds before now().
    void writeRating(const QVariant& count, double hoursAgo)
    {
        QVariantMap record;
        if (count.isValid()) {
            record.insert("didUserRateApp", count);
        }
        record.insert("didUserRateAppDateAtDate",
                      kReferenceDate.addMSecs(qint64((now() - hoursAgo * 3600) * 1000)));
        // An ASSERT failure here only returns from this helper, and the calling test goes on.
        ASSERT_TRUE(platform::PropertyList::writeFile(homeDir() + "/Documents/properties.plist", record));
    }
    // -1 when the plist cannot be read; a readable plist without the count key gives 0.
    qint64 ratingCount() const
    {
        const auto v = platform::PropertyList::readFile(homeDir() + "/Documents/properties.plist");
        return v ? v->toMap().value("didUserRateApp").toLongLong() : -1;
    }
    // A movie share to its end: converted, saved or mailed, its message shown.
    void runToMessage(ShareType type)
    {
        // Waits for the result message, which only comes once the share has finished.
        open(type);
        waitUntil([this] { return message() != nullptr; });
    }

    // The album the screen saves to while albumScope shares it.
    platform::FakePhotoAlbum album;
    std::optional<platform::ScopedShared<platform::PhotoAlbum>> albumScope;
    // Counts the delegate callbacks; tests assign a fresh one before each case so the counts start
    // at zero.
    RecordingShareDelegate delegate;
};

TEST_F(ShareMainViewTest, SavingToPhotosConvertsSavesTellsAndAsksForARating)
{
    auto* s = open(ShareMainView::ShareTypeSaveVideo);
    // The conversion view is on screen at once for the album.
    EXPECT_TRUE(s->convertingViewShown());
    EXPECT_TRUE(s->convertingVideoView()->isVisibleTo(s->view()));
    // The idle timer stays off while the movie is being converted.
    EXPECT_TRUE(platform::Application::shared().isIdleTimerDisabled());
    // The session says what is being shared before anything else happens.
    auto stored = SharingSessionData::unarchive();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->shareType, ShareMainView::ShareTypeSaveVideo);

    // The export must have run once and left the movie file before the album can get it.
    waitUntil([this] { return exporter->exports() == 1 && QFile::exists(movie); });
    waitUntil([this] { return !album.savedVideos().isEmpty(); });
    EXPECT_EQ(album.savedVideos(), QStringList{movie});
    // The idle timer is back on once the save is done.
    EXPECT_FALSE(platform::Application::shared().isIdleTimerDisabled());
    // The session now holds the exported path, which a resumed share can read.
    EXPECT_EQ(SharingSessionData::unarchive()->videoPath, movie);
    waitUntil([this] { return message() != nullptr; });
    // The words stay; the folder the movie went to follows on a line of its own.
    EXPECT_EQ(message()->text(), "Your video was saved to Photos.\n" +
                                     platform::Paths::forDisplay(QFileInfo(movie).absolutePath()));
    // Exactly one completion event, naming the library as where the video went.
    EXPECT_EQ(count("ShareMenuCompleted"), 1);
    EXPECT_EQ(lastArgs("ShareMenuCompleted"), (QVariantMap{{"video", "library"}}));

    // Closing the message hides the conversion view, and because no rating record exists the rate
    // prompt comes up.
    message()->closeButton()->click();
    EXPECT_FALSE(s->convertingViewShown());
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->tag(), ShareMainView::kAlertRateApp);
    EXPECT_EQ(alert()->title(), "Like This App?");
    EXPECT_EQ(alert()->buttonTitles(), (QStringList{"No thanks", "Rate It!"}));
    // Button 0 is "No thanks": it logs the refusal and stores a count of 1.
    alert()->dismissWithClickedButtonIndex(0);
    EXPECT_EQ(lastArgs("RateAppOnAppStore"), (QVariantMap{{"userWillRate", "no"}}));
    EXPECT_EQ(ratingCount(), 1);
    // The screen goes back to the menu through the tablet callback instead of closing.
    EXPECT_EQ(delegate.menuTablet, 1);
    EXPECT_EQ(delegate.closed, 0);
    EXPECT_EQ(exporter->deletions(), 0) << "back to the menu keeps the movie";
    // The screen deletes itself later, so flushing deferred deletions must leave screen null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(screen.isNull());
}

TEST_F(ShareMainViewTest, RateItOpensTheReviewPageAndNeverAsksAgain)
{
    runToMessage(ShareMainView::ShareTypeSaveVideo);
    message()->closeButton()->click();
    ASSERT_NE(alert(), nullptr);
    // Button 1 is "Rate It!", which opens the review page.
    alert()->dismissWithClickedButtonIndex(1);
    ASSERT_EQ(opened.size(), 1);
    // The program's page at the maker, on its API host: there is no phone store to go to.
    EXPECT_EQ(opened[0],
              "http://" + KsxHttpProxyHelper::primaryHost() + "/store/app?id=512730418&action=write-review");
    // A count of 3 marks a user who chose to rate.
    EXPECT_EQ(ratingCount(), 3);
    // Ten days later the user still counts as rated, because a count of 3 does not run out.
    clock->advance(10 * 24 * 3600);
    EXPECT_TRUE(ShareMainView::hasUserRatedApplication());
}

// Without a browser the rating page cannot open: the alert that says so is on top at once, above
// the share menu that comes back as the screen closes, and holds the address to copy.
TEST_F(ShareMainViewTest, RateItWithoutABrowserSaysSoAtOnceAboveTheMenuThatComesBack)
{
    // A delegate that presents a real menu over the window whenever the tablet menu callback
    // comes.
    struct MenuDelegate : RecordingShareDelegate
    {
        platform::ViewController* presenter = nullptr;
        platform::ViewController menu;
        // As the stage does: the menu is presented over everything that is up.
        void showActionSheetIpadOnMainThread() override
        {
            RecordingShareDelegate::showActionSheetIpadOnMainThread();
            presenter->presentModalViewController(&menu, false);
        }
    } menuDelegate;
    // The window must be shown and be the key window so visibility and stacking can be checked.
    menuDelegate.presenter = &presenter;
    QWidget* window = presenter.view();
    window->show();
    platform::Application::shared().setKeyWindow(window);
    // Returning false tells the screen the address could not be opened, which brings the
    // no-browser alert.
    platform::Application::shared().setUrlOpener([this](const QUrl& url) {
        opened << url.toString();
        return false;
    });

    // Same as open(), but with the menu-presenting delegate.
    auto* s = new ProbedShareMainView;
    s->setShareType(ShareMainView::ShareTypeSaveVideo);
    s->setDelegate(&menuDelegate);
    screen = s;
    presenter.presentModalViewController(s, false);
    waitUntil([this] { return message() != nullptr; });
    message()->closeButton()->click();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message(), "Please rate it on our website!");
    // Rate It: the screen closes to the menu, and the page it then fails to open brings a second
    // alert.
    alert()->dismissWithClickedButtonIndex(1);

    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(menuDelegate.menuTablet, 1);
    ASSERT_TRUE(menuDelegate.menu.view()->isVisible());
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title(), platform::Application::kNoBrowserTitle);
    EXPECT_EQ(alert()->copyableText(), opened[0]);
    EXPECT_TRUE(alert()->isVisible());
    // The last visible child widget of the window is the one drawn on top.
    QWidget* top = nullptr;
    for (QObject* child : window->children()) {
        if (auto* w = qobject_cast<QWidget*>(child); w && w->isVisible()) {
            top = w;
        }
    }
    EXPECT_EQ(top, alert()) << (top ? top->objectName().toStdString() : std::string("nothing"));
    // The alert covers the whole window.
    EXPECT_EQ(alert()->geometry(), window->rect());

    // Dismiss the alert and the menu and clear the key window, so later tests do not find them.
    alert()->dismissWithClickedButtonIndex(0);
    presenter.dismissModalViewControllerAnimated(false);
    platform::Application::shared().setKeyWindow(nullptr);
}

TEST_F(ShareMainViewTest, TheRatingRecordDecidesWhetherThePromptComes)
{
    // The rule shown by these rows: a count of 1 one hour old counts as rated, a count of 2 lapses
    // between 15 and 17 hours, a count of 3 holds even after 1000 hours, and a missing or text
    // count never counts.
    const struct
    {
        const char* name;
        QVariant count; // invalid: no count stored
        double hoursAgo;
        bool rated;
    } cases[] = {
        {"answered once an hour ago", 1, 1, true},    {"answered twice 17 hours ago", 2, 17, false},
        {"answered twice 15 hours ago", 2, 15, true}, {"chose to rate", 3, 1000, true},
        {"no count", QVariant(), 1, false},           {"count as text", "5", 1, false},
    };
    for (const auto& c : cases) {
        // Each case rewrites the plist whole, so no row carries anything over to the next.
        writeRating(c.count, c.hoursAgo);
        EXPECT_EQ(ShareMainView::hasUserRatedApplication(), c.rated) << c.name;
    }
    // No file counts as not rated.
    QFile::remove(homeDir() + "/Documents/properties.plist");
    EXPECT_FALSE(ShareMainView::hasUserRatedApplication());
    QFile corrupt(homeDir() + "/Documents/properties.plist");
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    // A plist cut off in the middle of a value cannot be read, and counts as not rated.
    corrupt.write("<?xml version=\"1.0\"?><plist><dict><key>didUserRateApp</key><integer>");
    corrupt.close();
    EXPECT_FALSE(ShareMainView::hasUserRatedApplication());
    // An answer rewrites it whole.
    ShareMainView::userWasAskedToRateApplication(false);
    EXPECT_EQ(ratingCount(), 1);
    // A no answer after a stored count of 2 stores 3, which counts as rated.
    writeRating(2, 17);
    ShareMainView::userWasAskedToRateApplication(false);
    EXPECT_EQ(ratingCount(), 3);
    EXPECT_TRUE(ShareMainView::hasUserRatedApplication());
}

TEST_F(ShareMainViewTest, AFailedConversionSaysSoAndGoesBackToTheMenu)
{
    // Every device kind and both converting share types must fail the same way.
    for (auto kind : {platform::DeviceKind::Tablet, platform::DeviceKind::Phone}) {
        platform::Device::setKind(kind);
        for (ShareType type : {ShareMainView::ShareTypeSaveVideo, ShareMainView::ShareTypeEmailVideo}) {
            exporter->setFails(true);
            // A fresh delegate, so the menu count checked below belongs to this pass only.
            delegate = RecordingShareDelegate();
            open(type);
            waitUntil([this] { return alert() != nullptr; });
            EXPECT_EQ(alert()->tag(), ShareMainView::kAlertConvertingFailed);
            EXPECT_EQ(alert()->title(), "Video converting failed");
            EXPECT_EQ(alert()->message(),
                      "Please ensure you have enough space left on the device to make a video (20MB+).");
            alert()->dismissWithClickedButtonIndex(0);
            // The menu callback chosen follows the device kind.
            EXPECT_EQ(kind == platform::DeviceKind::Tablet ? delegate.menuTablet : delegate.menuPhone, 1);
            EXPECT_TRUE(album.savedVideos().isEmpty());
            EXPECT_TRUE(composer.messages().isEmpty());
            // Flushes the deferred deletion of this pass's screen before the next open.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // An empty movie file is no movie either.
    exporter = std::make_unique<FakeMovieExport>(movie, QByteArray());
    // The old scope ends before a new one shares the new exporter.
    exportScope.reset();
    exportScope.emplace(*exporter);
    open(ShareMainView::ShareTypeSaveVideo);
    waitUntil([this] { return alert() != nullptr; });
    EXPECT_EQ(alert()->tag(), ShareMainView::kAlertConvertingFailed);
}

// The space text is for a disk without room; any other failure is told as it is, with the folder
// the movie is made in, and leads back to the menu all the same.
TEST_F(ShareMainViewTest, AFailedConversionSaysWhatWentWrongUnlessTheDiskIsFull)
{
    // The folder the movie is made in, which the failure text names.
    const QString folder = QFileInfo(movie).absolutePath();
    const QString unwritable =
        "cannot create the export folders under " + homeDir() + "/Caches (Read-only file system)";
    struct Row
    {
        ShareMovieExport::Failure failure;
        QString text;
    };
    // With the first Failure member false, the text names the folder and the reason and ends with
    // a period; with it true, the fixed space text is shown whatever the reason.
    const std::vector<Row> rows = {
        {{false, unwritable}, "The video could not be made in " + folder + ": " + unwritable + "."},
        {{false, "the transcoder failed: Invalid data found when processing input."},
         "The video could not be made in " + folder +
             ": the transcoder failed: Invalid data found when processing "
             "input."},
        {{true, "the soundtrack could not be written"},
         "Please ensure you have enough space left on the device to make a video (20MB+)."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.failure.reason.toStdString());
        // One failing exporter serves every row; only its failure changes.
        exporter->setFailure(row.failure);
        delegate = RecordingShareDelegate();
        open(ShareMainView::ShareTypeSaveVideo);
        waitUntil([this] { return alert() != nullptr; });
        EXPECT_EQ(alert()->tag(), ShareMainView::kAlertConvertingFailed);
        EXPECT_EQ(alert()->title(), "Video converting failed");
        EXPECT_EQ(alert()->message(), row.text);
        alert()->dismissWithClickedButtonIndex(0);
        // Every row leads back to the menu, whatever the text.
        EXPECT_EQ(delegate.menus(), 1);
        EXPECT_TRUE(album.savedVideos().isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ShareMainViewTest, TheAttachmentMailCarriesTheMovieWithItsSizeTypeAndName)
{
    // The grid's promo rich text is added to the end of the mail body.
    platform::ScopedShared<KsxAppsGrid> grid(std::make_unique<KsxAppsGrid>());
    grid->updateAppsGridWithJSONDict(QJsonObject{{"promoRichText", "<b>More apps</b>"}}, true);
    const struct
    {
        QString file;
        int bytes;
        QString body;
        QString type;
        QString name;
    } cases[] = {
        {"AR_Video.mp4", 1535, "<p>Video size: 1 kB</p><b>More apps</b>", "video/mp4", "Vellumcast.mp4"},
        {"AR_Video.avi", 1023, "<p>Video size: 0 kB</p><b>More apps</b>", "video/x-msvideo",
         "Vellumcast.avi"},
    };
    for (const auto& c : cases) {
        // Each case makes the movie under its own file name and size, so the new exporter is
        // shared before the screen opens.
        exporter = std::make_unique<FakeMovieExport>(homeDir() + "/Caches/ksxarc/" + c.file,
                                                     QByteArray(c.bytes, 'v'));
        exportScope.reset();
        exportScope.emplace(*exporter);
        const int before = composer.messages().size();
        open(ShareMainView::ShareTypeEmailVideo);
        // Waits until this case adds a mail, not for any mail at all.
        waitUntil([&] { return composer.messages().size() > before; });
        const platform::MailMessage& m = composer.messages().last();
        EXPECT_EQ(m.subject, "Vellumcast video");
        EXPECT_TRUE(m.bodyIsHTML);
        EXPECT_EQ(m.body, c.body);
        ASSERT_EQ(m.attachments.size(), 1);
        EXPECT_EQ(m.attachments[0].data, QByteArray(c.bytes, 'v'));
        EXPECT_EQ(m.attachments[0].mimeType, c.type);
        EXPECT_EQ(m.attachments[0].fileName, c.name);
        waitUntil([this] { return message() != nullptr; });
        EXPECT_EQ(message()->text(), "Mail was sent.");
        EXPECT_EQ(lastArgs("ShareMenuCompleted"), (QVariantMap{{"video", "email"}}));
        // Deleted at once so the next case opens a new screen.
        delete screen.data();
    }
}

TEST_F(ShareMainViewTest, TheSecondTargetReusesTheMovieAndMailsAfterThePause)
{
    // A stored yes answer keeps the rate prompt away.
    ShareMainView::userWasAskedToRateApplication(true);
    runToMessage(ShareMainView::ShareTypeSaveVideo);
    message()->closeButton()->click();
    EXPECT_EQ(delegate.menuTablet, 1) << "a rated user goes straight back to the menu";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    auto* s = open(ShareMainView::ShareTypeEmailVideo);
    const double start = now();
    waitUntil([this] { return !composer.messages().isEmpty(); });
    // The mail share uses the movie the save share made instead of exporting again.
    EXPECT_EQ(exporter->exports(), 1);
    // A reused movie never shows the conversion view.
    EXPECT_FALSE(s->convertingViewShown());
    EXPECT_GE(now() - start, 0.6 - 1e-6) << "0.3 s after the export, 0.3 s before the mail";
}

TEST_F(ShareMainViewTest, EveryComposerResultLeadsWhereItShould)
{
    // Stops the rate prompt so every result can be checked on its own.
    ShareMainView::userWasAskedToRateApplication(true); // no rate prompt in the way
    const struct
    {
        MailComposeResult result;
        QString message; // empty: an alert
        bool emailEvent;
    } results[] = {{MailComposeResult::Sent, "Mail was sent.", true},
                   {MailComposeResult::Saved, "Mail was saved to drafts folder.", false},
                   {MailComposeResult::Cancelled, "", false},
                   {MailComposeResult::Failed, "", false}};
    for (ShareType type : {ShareMainView::ShareTypeEmailVideo, ShareMainView::ShareTypeYouTubeVideo,
                           ShareMainView::ShareTypeFacebookVideo}) {
        for (const auto& r : results) {
            SCOPED_TRACE(QStringLiteral("type %1 result %2").arg(type).arg(int(r.result)).toStdString());
            // Every result carries the error text "disk full", which only the failure alert shows.
            composer.setResult(r.result, "disk full");
            delegate = RecordingShareDelegate();
            events.clear();
            const bool attachmentMail = type == ShareMainView::ShareTypeEmailVideo;
            const int sent = composer.messages().size();
            auto* s = open(type);
            // Link types have no attachment: the test waits for the screen's first online step,
            // then fills in the links and title and asks for the mail itself.
            if (!attachmentMail) {
                // The link mail of a result view: the screen shows the upload's result and stays.
                waitUntil([&] { return !s->steps.isEmpty(); });
                s->setYoutubeVideoUrl("https://video.example/watch?v=1");
                s->setFacebookVideoUrl("https://social.example/video.php?v=2");
                s->setYtTitle("My show");
                s->showSendMail();
            }
            waitUntil([&] { return composer.messages().size() > sent; });
            // Lets the screen's timed pauses pass before the result is checked.
            advance(0.6);
            if (!r.message.isEmpty()) {
                ASSERT_NE(message(), nullptr);
                EXPECT_EQ(message()->text(), r.message);
                message()->closeButton()->click();
            } else if (r.result == MailComposeResult::Failed) {
                ASSERT_NE(alert(), nullptr);
                EXPECT_EQ(alert()->tag(), ShareMainView::kAlertMailFailed);
                EXPECT_EQ(alert()->message(), "Mail was not sent. Error: disk full");
                alert()->dismissWithClickedButtonIndex(0);
            }
            // The attachment mail always goes back to the menu; a link mail does so only when it
            // fails.
            const bool backToMenu = attachmentMail || r.result == MailComposeResult::Failed;
            EXPECT_EQ(delegate.menus(), backToMenu ? 1 : 0);
            EXPECT_EQ(count("ShareMenuCompleted"), r.emailEvent ? 1 : 0);
            if (!attachmentMail) {
                const platform::MailMessage& m = composer.messages().last();
                const bool youtube = type == ShareMainView::ShareTypeYouTubeVideo;
                // The YouTube link mail is titled with the stored title; the others use a fixed
                // subject.
                EXPECT_EQ(m.subject, youtube ? "My show" : "Vellumcast");
                EXPECT_TRUE(m.body.startsWith(youtube
                                                  ? R"(<p><a href="https://video.example/watch?v=1">)"
                                                  : R"(<p><a href="https://social.example/video.php?v=2">)"));
                EXPECT_TRUE(m.attachments.isEmpty());
            }
            // Deleted and flushed so no deferred deletion is left for the next pass.
            delete screen.data();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

TEST_F(ShareMainViewTest, LinksGoIntoTheMailEscaped)
{
    // Never presented: showSendMail alone must hand the mail to the composer right away.
    auto* s = new ProbedShareMainView;
    screen = s;
    s->setShareType(ShareMainView::ShareTypeYouTubeVideo);
    s->setYoutubeVideoUrl(R"(https://x.example/?a=1&b="><script>alert(1)</script>)");
    s->showSendMail();
    ASSERT_EQ(composer.messages().size(), 1);
    // The HTML special characters &, ", < and > in the address turn into entities, both in the
    // href and in the link text.
    EXPECT_EQ(composer.messages()[0].body,
              "<p><a href=\"https://x.example/?a=1&amp;b=&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\">"
              "https://x.example/?a=1&amp;b=&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;</a></p>");
}

TEST_F(ShareMainViewTest, WithoutMailTheAttachmentMailGoesBackToTheMenuAndTheLinkMailStays)
{
    // With mail off, both mail kinds get an alert instead of a composer.
    composer.setCanSendMail(false);
    open(ShareMainView::ShareTypeEmailVideo);
    waitUntil([this] { return alert() != nullptr; });
    EXPECT_EQ(alert()->tag(), ShareMainView::kAlertMailNotConfigured);
    EXPECT_EQ(alert()->message(), "Cannot send email, your email client is not configured.");
    alert()->dismissWithClickedButtonIndex(0);
    // The attachment mail goes back to the menu once its alert is answered.
    EXPECT_EQ(delegate.menus(), 1);
    EXPECT_TRUE(composer.messages().isEmpty());

    auto* link = new ProbedShareMainView;
    link->setDelegate(&delegate);
    link->setShareType(ShareMainView::ShareTypeYouTubeVideo);
    // Watches whether the link screen deletes itself.
    QPointer<ShareMainView> kept(link);
    link->showSendMail();
    ASSERT_NE(alert(), nullptr);
    // The link mail's alert carries tag 0, and answering it neither brings the menu nor deletes
    // the screen.
    EXPECT_EQ(alert()->tag(), 0);
    alert()->dismissWithClickedButtonIndex(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(delegate.menus(), 1);
    EXPECT_FALSE(kept.isNull());
    // Still alive, so the test deletes it itself.
    delete link;
}

TEST_F(ShareMainViewTest, PhotoAlbumFailuresAreToldAndGoBackToTheMenu)
{
    const struct
    {
        bool compatible;
        QString saveError;
        QString message;
    } cases[] = {{false, "", "Converted video is not compatible with photos album!"},
                 {true, "No space left on device", "No space left on device"}};
    for (const auto& c : cases) {
        // A fresh exporter each case, so every case converts again.
        exporter = std::make_unique<FakeMovieExport>(movie);
        exportScope.reset();
        exportScope.emplace(*exporter);
        album.setCompatible(c.compatible);
        album.setSaveError(c.saveError);
        delegate = RecordingShareDelegate();
        auto* s = open(ShareMainView::ShareTypeSaveVideo);
        waitUntil([this] { return alert() != nullptr; });
        EXPECT_EQ(alert()->tag(), ShareMainView::kAlertPhotosFailed);
        EXPECT_EQ(alert()->title(), "Cannot save to Photos.");
        EXPECT_EQ(alert()->message(), c.message);
        EXPECT_TRUE(s->convertingViewShown()) << "the conversion view stays until the alert is answered";
        alert()->dismissWithClickedButtonIndex(0);
        EXPECT_FALSE(s->convertingViewShown());
        EXPECT_EQ(delegate.menus(), 1);
        // A failed save logs no completion.
        EXPECT_EQ(count("ShareMenuCompleted"), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ShareMainViewTest, EveryAlertIdentifierLeadsToItsStep)
{
    // CloseForGood means the delegate closes and the export is deleted once; Menu means exactly
    // one menu callback; Nothing means neither.
    enum Outcome { Nothing, CloseForGood, Menu };
    const struct
    {
        int tag;
        int button;
        Outcome outcome;
        QString step;  // an online step that must run, or empty
        QString event; // "name:key=value", or empty
        ShareType type = ShareMainView::ShareTypeEmailVideo;
    } cases[] = {
        {1, 0, CloseForGood, "", ""},
        {1, 1, Nothing, "startFacebookUploadLimitCheck", ""},
        {2, 0, CloseForGood, "", ""},
        {2, 1, Nothing, "startFacebookUploadLimitCheck", ""},
        {6, 0, Menu, "", ""},
        {6, 1, Nothing, "facebookLogoutAndLoginAgain", ""},
        {7, 0, Nothing, "", "FacebookLike:userWillLike=no", ShareMainView::ShareTypeFacebookVideo},
        {7, 0, Menu, "", "FacebookLike:userWillLike=no", ShareMainView::ShareTypeFacebookImage},
        {7, 1, Nothing, "openFacebookLikePage", "FacebookLike:userWillLike=yes",
         ShareMainView::ShareTypeFacebookVideo},
        {8, 0, Menu, "", ""},
        {11, 0, Menu, "", ""},
        {12, 0, Menu, "", "RateAppOnAppStore:userWillRate=no"},
        {12, 1, Menu, "", "RateAppOnAppStore:userWillRate=yes"},
        {12, 0, Nothing, "", "RateAppOnAppStore:userWillRate=no", ShareMainView::ShareTypeYouTubeVideo},
        {14, 0, Menu, "", ""},
        {16, 0, Menu, "", ""},
        {19, 0, Nothing, "", ""},
        {19, 1, Nothing, "", ""},
        {33, 0, Nothing, "", ""},
    };
    // Tags are sent to alertViewClickedButtonAtIndex directly, with no alert on screen.
    for (const auto& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("alert %1 button %2 type %3").arg(c.tag).arg(c.button).arg(c.type).toStdString());
        delegate = RecordingShareDelegate();
        events.clear();
        opened.clear();
        // Deletions are counted from this point, since the exporter lives across all cases.
        const int deletions = exporter->deletions();
        auto* s = new ProbedShareMainView;
        s->setShareType(c.type);
        s->setDelegate(&delegate);
        screen = s;
        s->alertViewClickedButtonAtIndex(c.tag, c.button);
        EXPECT_EQ(delegate.closed, c.outcome == CloseForGood ? 1 : 0);
        EXPECT_EQ(exporter->deletions() - deletions, c.outcome == CloseForGood ? 1 : 0);
        EXPECT_EQ(delegate.menus(), c.outcome == Menu ? 1 : 0);
        EXPECT_EQ(s->steps.join(","), c.step);
        if (c.event.isEmpty()) {
            EXPECT_TRUE(events.isEmpty());
        } else {
            // Splits at ':' and '=', so "FacebookLike:userWillLike=no" gives name, key and value.
            const QStringList parts = c.event.split(QRegularExpression("[:=]"));
            EXPECT_EQ(count(parts[0]), 1);
            EXPECT_EQ(lastArgs(parts[0]), (QVariantMap{{parts[1], parts[2]}}));
        }
        // Only button 1 of tags 12 and 19 opens an address.
        const bool opensPage = (c.tag == 12 || c.tag == 19) && c.button == 1;
        EXPECT_EQ(opened.size(), opensPage ? 1 : 0);
        delete s;
        // Flushes anything the screen scheduled for deletion before the next case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ShareMainViewTest, ClosingForGoodDeletesTheExportOnceAndCancelsWhatWasPending)
{
    auto* s = open(ShareMainView::ShareTypeEmailVideo);
    waitUntil([this] { return exporter->exports() == 1 && QFile::exists(movie); });
    // A second close must do nothing more.
    s->closeModalDialog();
    s->closeModalDialog();
    EXPECT_EQ(delegate.closed, 1);
    EXPECT_EQ(exporter->deletions(), 1);
    EXPECT_FALSE(QFile::exists(movie));
    // Two seconds is past every pause the screen uses, so anything still scheduled would have run
    // by now.
    advance(2);
    EXPECT_TRUE(composer.messages().isEmpty()) << "a pending step ran after the close";
    EXPECT_EQ(platform::AlertView::visibleAlerts().size(), 0);
}

TEST_F(ShareMainViewTest, AResumedShareCarriesOnFromTheSessionWithoutConverting)
{
    // The exported movie already exists, with 4000 bytes, before any resume.
    QDir().mkpath(QFileInfo(movie).absolutePath());
    QFile f(movie);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4000, 'r'));
    f.close();
    // A file outside the export folder, stored as a path in one case.
    QFile other(homeDir() + "/private.mp4");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("secret");
    other.close();

    const struct
    {
        ShareType storedType;
        QString storedPath;
        QString step;
        QString attached; // the file mailed, when the resumed type mails
    } cases[] = {
        {ShareMainView::ShareTypeFacebookVideo, movie, "showFacebookUpload", ""},
        {ShareMainView::ShareTypeYouTubeLinkToFacebook, movie, "justShowYouTubeFinished", ""},
        {ShareMainView::ShareTypeEmailVideo, movie, "", movie},
        // A stored path outside the export folder is not followed.
        {ShareMainView::ShareTypeEmailVideo, other.fileName(), "", movie},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty session, and fills in the type, sign-on flag, path, title
        // and link.
        session = SharingSessionData();
        session.shareType = c.storedType;
        session.isSingleSignOnActive = true;
        session.videoPath = c.storedPath;
        session.ytTitle = "My show";
        session.youtubeVideoUrl = "https://video.example/watch?v=1";
        const int sent = composer.messages().size();
        // The resume type makes the screen take its real type from the session.
        auto* s = open(ShareMainView::ShareTypeSingleSignOnResume);
        advance(1);
        EXPECT_TRUE(s->isSingleSignOn());
        EXPECT_EQ(s->shareType(), c.storedType);
        EXPECT_EQ(s->ytTitle(), "My show");
        // A resumed share reuses the stored movie and never converts.
        EXPECT_EQ(exporter->exports(), 0);
        if (!c.step.isEmpty()) {
            EXPECT_TRUE(s->steps.contains(c.step));
        }
        if (!c.attached.isEmpty()) {
            ASSERT_EQ(composer.messages().size(), sent + 1);
            // The mail carries the exported movie's 4000 bytes even when the session named the
            // other file.
            EXPECT_EQ(composer.messages().last().attachments.value(0).data, QByteArray(4000, 'r'));
        }
        delete screen.data();
    }
    // The publish step comes half a second later on a tablet.
    session.shareType = ShareMainView::ShareTypeYouTubeLinkToFacebook;
    auto* s = open(ShareMainView::ShareTypeSingleSignOnResume);
    // Not at once: the publish step only runs after the half-second pause.
    EXPECT_FALSE(s->steps.contains("facebookStreamPublish"));
    advance(0.5);
    EXPECT_TRUE(s->steps.contains("facebookStreamPublish"));
}

TEST_F(ShareMainViewTest, AnImageShareHasAWayBack)
{
    session.imagePath = "/tmp/postcard.jpg";
    session.shareType = ShareMainView::ShareTypeEmailImage;
    open(ShareMainView::ShareTypeSingleSignOnResume);
    // The image path goes to the delegate as soon as the screen opens.
    EXPECT_EQ(delegate.galleryImage, "/tmp/postcard.jpg");
    // Gives the close button time to appear.
    advance(0.1);
    auto* close = screen->view()->findChild<QAbstractButton*>("btnCloseShare");
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_EQ(delegate.menus(), 1);
    // An image share converts nothing.
    EXPECT_EQ(exporter->exports(), 0);
}

/*
 * Tests the gallery's video cell together with the personal list, the notification center, alert
 * views and the program's scheduler and clock. Each test builds a cell from a grid item, often
 * selects it and lets its player load through play(), then reads back labels, buttons, alerts and
 * notifications found by object name. The fixture keeps media from really playing. On teardown it
 * waits out thumbnail requests and dismisses any alert left open, so the next test starts with
 * none.
 */
#include "gallerytestsupport.h"

#include "gallery/mediainfotableviewcell.h"
#include "gallery/medialisttableview.h"
#include "gallery/mediaplayerview.h"
#include "platform/ui/alertview.h"
#include "platform/ui/application.h"
#include "platform/ui/imagebutton.h"
#include "platform/ui/imageview.h"

#include <QLabel>

using namespace gallerytest;

namespace {

class MediaCellTest : public ::testing::Test
{
  protected:
    // Players in these tests load but never play media; TearDown turns playback back on.
    void SetUp() override { MediaPlayerView::setPlaysMedia(false); }
    void TearDown() override
    {
        // Thumbnail requests to the closed test host end before the next test (and before exit).
        ksxtest::waitUntil([] { return KsxAsyncHttpRequest::inFlightCount() == 0; });
        // An alert a test leaves open would otherwise show up in the next test's visibleAlerts().
        for (platform::AlertView* alert : platform::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0);
        MediaPlayerView::setPlaysMedia(true);
    }
    // A grid item with the given id plus the thumbs-up and thumbs-down counts that the ratio
    // checks need.
    MediaInfoPtr video(const QString& id, int up = 0, int down = 0)
    {
        auto media = MediaInfo::fromGridItem(item(id));
        media->thumbsUp = up;
        media->thumbsDown = down;
        return media;
    }
    QString labelText(MediaInfoTableViewCell& cell, const char* name)
    {
        auto* label = cell.findChild<QLabel*>(name);
        // A missing or hidden label reads as "<hidden>", so one string comparison covers text,
        // absence and hiding.
        return label && !label->isHidden() ? label->text() : QStringLiteral("<hidden>");
    }
    // Selects the cell and lets its player finish loading.
    void play(MediaInfoTableViewCell& cell)
    {
        cell.setSelected(true);
        cell.showEmbeded();
        // A hundredth of a second on the virtual scheduler runs the work that is due, and
        // processEvents then handles pending Qt events.
        env.virtualScheduler.advance(0.01);
        QCoreApplication::processEvents();
    }

    GalleryEnvironment env;
};

TEST_F(MediaCellTest, Texts)
{
    // Under an hour the text is mm:ss; from 3600 s on it is hh:mm:ss, both zero-padded: 3725 s is
    // 1 h 2 min 5 s, so "01:02:05".
    const std::vector<std::pair<int, const char*>> durations = {
        {5, "00:05"},   {59, "00:59"},      {60, "01:00"},      {65, "01:05"},
        {600, "10:00"}, {3600, "01:00:00"}, {3605, "01:00:05"}, {3725, "01:02:05"},
    };
    for (const auto& [seconds, text] : durations)
        EXPECT_EQ(MediaInfoTableViewCell::durationString(seconds), text) << seconds;

    // The ratio is the share of thumbs up, rounded down: 2 up and 1 down give 66%, and 1 and 2
    // give 33%. With no votes there is no text. Two maximal ints must still give 50%, so up plus
    // down must not overflow an int.
    const std::vector<std::tuple<int, int, std::optional<QString>>> ratios = {
        {2, 1, "66%"}, {0, 0, std::nullopt}, {1, 0, "100%"},
        {0, 5, "0%"},  {1, 2, "33%"},        {2147483647, 2147483647, "50%"},
    };
    for (const auto& [up, down, text] : ratios)
        EXPECT_EQ(MediaInfoTableViewCell::ratioString(up, down), text) << up << "/" << down;
}

TEST_F(MediaCellTest, InfoLabelsFollowTheRecordAndTheUsersRating)
{
    auto media = video("v", 0, 0);
    media->viewCount = 1234567;
    media->duration = 0;
    media->title = "<b>bold</b>";
    MediaInfoTableViewCell cell(media, false);
    EXPECT_EQ(labelText(cell, "views"), "1,234,567 views");
    EXPECT_EQ(labelText(cell, "ratio"), "<hidden>") << "nobody rated it";
    // A zero duration hides its label as well.
    EXPECT_EQ(labelText(cell, "duration"), "<hidden>");
    EXPECT_EQ(cell.findChild<QLabel*>("title")->textFormat(), Qt::PlainText) << "server text is never markup";

    // The user's own like counts: 0/0 becomes 100%.
    cell.touchClose(MediaInfoTableViewCell::TagLike);
    EXPECT_EQ(labelText(cell, "ratio"), "100%");
    // Liking also puts the video into the personal list.
    EXPECT_EQ(ids(*env.mine().myList()), QStringList{"v"});

    media->viewCount = 0;
    // updateCell rereads the record, and a view count of zero hides the views label.
    cell.updateCell();
    EXPECT_EQ(labelText(cell, "views"), "<hidden>");
}

TEST_F(MediaCellTest, PlayingShowsButtonsAndCountsTheView)
{
    // Counts the itemViewed notifications posted while this test runs.
    ksxtest::NotificationCounter viewed("itemViewed");
    MediaInfoTableViewCell cell(video("v"), true);
    play(cell);
    EXPECT_EQ(viewed.count, 1);
    ASSERT_TRUE(cell.findChild<platform::ImageButton*>("btnLike"));
    EXPECT_FALSE(cell.findChild<platform::ImageButton*>("btnLike")->isHidden());
    EXPECT_EQ(labelText(cell, "description"), "<hidden>");
    // This record has neither promotion text nor link.
    EXPECT_FALSE(cell.isPromoShown());

    // Hiding the player hides the rating buttons with it.
    cell.hideEmbeded();
    EXPECT_FALSE(cell.isPlayerShown());
    EXPECT_TRUE(cell.findChild<platform::ImageButton*>("btnLike")->isHidden());
}

TEST_F(MediaCellTest, PromotionNeedsBothTextAndLink)
{
    struct Case
    {
        const char* text;
        const char* url;
        bool shown;
    };
    // Only the first case has both a text and an address.
    for (const Case& c : {Case{"Get it", "http://example.test/app", true},
                          Case{"", "http://example.test/app", false}, Case{"Get it", "", false}}) {
        auto media = video("p");
        media->promoText = c.text;
        media->promoUrl = c.url;
        MediaInfoTableViewCell cell(media, false);
        play(cell);
        EXPECT_EQ(cell.isPromoShown(), c.shown) << c.text << " " << c.url;
    }
}

TEST_F(MediaCellTest, ThePromotionOpensOnlyWebLinks)
{
    QStringList opened;
    // Records what the cell asks the application to open instead of opening it, and reports
    // success.
    platform::Application::shared().setUrlOpener([&opened](const QUrl& url) {
        opened << url.toString();
        return true;
    });
    for (const char* url : {"javascript:alert(1)", "https://example.test/app"}) {
        auto media = video("p");
        media->promoText = "Get it";
        media->promoUrl = url;
        MediaInfoTableViewCell cell(media, false);
        play(cell);
        cell.openURL();
        // After openURL neither promotion is shown, and only the https address reaches the opener,
        // as checked below.
        EXPECT_FALSE(cell.isPromoShown());
    }
    // Cleared so no later test calls a lambda that refers to this test's list.
    platform::Application::shared().setUrlOpener({});
    EXPECT_EQ(opened, QStringList{"https://example.test/app"});
}

TEST_F(MediaCellTest, ReportHoldOnTheVirtualClock)
{
    MediaInfoTableViewCell cell(video("r"), false);
    play(cell);
    const auto alerts = [] { return platform::AlertView::visibleAlerts(); };

    // Released early: the hint.
    cell.flagTouchDown();
    // The clock moves 2.9 s and only what is due by then runs. The hold therefore falls short of 3
    // s, and the release shows the hint.
    env.clock.advance(2.9);
    env.virtualScheduler.runDue();
    cell.flagTouchUp();
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0]->tag(), MediaInfoTableViewCell::kHintAlertTag);
    alerts()[0]->dismissWithClickedButtonIndex(0);

    // Released outside: nothing at all, now or later.
    cell.flagTouchDown();
    // Cancelling after 1 s and then waiting 5 s more shows that a cancelled hold never fires
    // later.
    env.virtualScheduler.advance(1.0);
    cell.flagTouchCancel();
    env.virtualScheduler.advance(5.0);
    EXPECT_TRUE(alerts().isEmpty());

    // Held: the question comes while the finger is down, and no hint on release.
    cell.flagTouchDown();
    // A full 3 s of holding brings the question before any release.
    env.virtualScheduler.advance(3.0);
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0]->message(), "Do you want to report this video as inappropriate?");
    cell.flagTouchUp();
    // Releasing after the question adds no hint alert.
    EXPECT_EQ(alerts().size(), 1);

    // YES: announced before the personal list hears of it.
    bool flaggedWhenAnnounced = true;
    // The observer notes whether the report list already holds the video at the moment the flag is
    // announced.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, "mediaFlaggedAdInapropriate", [&](const platform::Notification& note) {
            EXPECT_EQ(note.userInfo.value("videoId").toString(), "r");
            flaggedWhenAnnounced = env.mine().mediaReport().flaggedMedia().contains("r");
        });
    // Button 1 answers yes.
    alerts()[0]->dismissWithClickedButtonIndex(1);
    // Removed at once, since the lambda refers to locals of this test.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_FALSE(flaggedWhenAnnounced);
    EXPECT_TRUE(env.mine().mediaReport().flaggedMedia().contains("r"));
}

TEST_F(MediaCellTest, ANonWebVideoAddressIsNeitherPlayedNorOffered)
{
    auto media = video("x");
    // A file address, not a web one.
    media->mediaUrl = "file:///etc/passwd";
    MediaInfoTableViewCell cell(media, false);
    play(cell);
    auto* player = cell.findChild<MediaPlayerView*>();
    ASSERT_TRUE(player);
    EXPECT_FALSE(player->isPlaying());
    // Instead of playing, the player shows its page panel, and the button to open the address
    // stays hidden.
    EXPECT_TRUE(player->showsPagePanel());
    EXPECT_TRUE(player->findChild<QWidget*>("btnOpenVideo")->isHidden());
}

} // namespace

namespace {

// A thumbnail that cannot come (the host refuses, or the record names none) ends the spinner
// with a placeholder picture instead of spinning for ever.
TEST_F(MediaCellTest, AThumbnailThatCannotComeEndsInAPlaceholder)
{
    // Runs once with an address that the closed test host refuses and once with no address at all.
    for (const bool withAddress : {true, false}) {
        auto media = video(withAddress ? "refused" : "noaddress");
        if (!withAddress)
            media->thumbnailUrl.clear();
        MediaInfoTableViewCell cell(media, false);
        auto* spinner = cell.findChild<QWidget*>("activity");
        auto* thumbnail = cell.findChild<platform::ImageView*>("thumbnail");
        ASSERT_NE(spinner, nullptr);
        ASSERT_NE(thumbnail, nullptr);
        // Waits until no thumbnail request is in flight, then handles pending events so the cell
        // can react to the outcome.
        ASSERT_TRUE(ksxtest::waitUntil([] { return KsxAsyncHttpRequest::inFlightCount() == 0; }));
        QCoreApplication::processEvents();
        EXPECT_TRUE(spinner->isHidden()) << withAddress;
        EXPECT_FALSE(thumbnail->image().isNull()) << withAddress;
    }
}

// An empty list says so; the note goes with the first row and comes back with the last removal.
TEST_F(MediaCellTest, AnEmptyListSaysItIsEmpty)
{
    // A table with no rows shows some default note, and setEmptyText replaces it.
    MediaListTableView empty(QRect(0, 0, 367, 320), std::make_shared<MediaInfoList>(), false);
    EXPECT_FALSE(empty.emptyText().isEmpty());
    empty.setEmptyText("Nothing yet");
    EXPECT_EQ(empty.emptyText(), "Nothing yet");

    auto list = std::make_shared<MediaInfoList>(MediaInfoList{video("a")});
    MediaListTableView table(QRect(0, 0, 367, 320), list, false);
    // With a row the note is empty; removing the only row brings it back.
    EXPECT_TRUE(table.emptyText().isEmpty());
    table.removeCellById("a");
    EXPECT_FALSE(table.emptyText().isEmpty());
}

} // namespace

/*
 * Tests the gallery screen built by MediaPreviewViewController, and the thumbnail cache.
 * GalleryScreenTest loads grid lists into the shared MediaList and opens the screen with the
 * fixture as its delegate, recording analytics events along the way. It drives tables by selecting
 * rows, posting notifications, pressing tab buttons and sending mouse events, then checks that
 * rows, cells and lists agree. ThumbnailTest runs MediaThumbnailCache against a local HTTP server
 * with a primary and a fallback host. It waits on the real event loop for each callback and checks
 * what is cached, refused or announced.
 */
#include "gallerytestsupport.h"

#include "gallery/ksxmediasegmentedcontrol.h"
#include "gallery/medialisttableview.h"
#include "gallery/mediainfotableviewcell.h"
#include "gallery/mediaplayerview.h"
#include "gallery/mediapreviewviewcontroller.h"
#include "gallery/mediathumbnailcache.h"
#include "support/testpictures.h"
#include "platform/services/analyticssink.h"
#include "platform/ui/imagebutton.h"

#include <QDir>
#include <QMouseEvent>
#include <QFile>

using namespace gallerytest;

namespace {

// The fixture is the screen's delegate, so close requests land in closeMediaView.
class GalleryScreenTest : public ::testing::Test, public MediaPreviewDelegate
{
  protected:
    void SetUp() override
    {
        MediaPlayerView::setPlaysMedia(false);
        // Every analytics event is kept in order, as its name and arguments.
        platform::AnalyticsSink::shared().setListener([this](const QString& name, const QVariantMap& args) {
            events.append({name, args});
        });
    }
    void TearDown() override
    {
        // Thumbnail requests to the closed test host end before the next test (and before exit).
        ksxtest::waitUntil([] { return KsxAsyncHttpRequest::inFlightCount() == 0; });
        platform::AnalyticsSink::shared().setListener({});
        MediaPlayerView::setPlaysMedia(true);
    }
    void closeMediaView() override { ++closed; }

    std::unique_ptr<MediaPreviewViewController> open()
    {
        // viewWillAppear is called by hand, as a shown screen would receive it.
        auto screen = std::make_unique<MediaPreviewViewController>(this);
        screen->viewWillAppear(false);
        return screen;
    }
    void settle()
    {
        // A hundredth of a second of scheduled work, then pending Qt events, so a selected row's
        // player finishes loading.
        env.virtualScheduler.advance(0.01);
        QCoreApplication::processEvents();
    }
    QStringList tableIds(MediaListTableView& table)
    {
        QStringList out;
        for (int row = 0; row < table.numberOfRows(); ++row) {
            // Each row's cell must show the list entry at that row and be named mediaCell plus its
            // row number, so a stale cell left after a removal fails here.
            EXPECT_EQ(table.cellForRow(row)->mediaInfo(), table.tableData()->at(row)) << "row " << row;
            EXPECT_EQ(table.cellForRow(row)->objectName(), QStringLiteral("mediaCell%1").arg(row));
            out << table.tableData()->at(row)->videoId;
        }
        return out;
    }

    GalleryEnvironment env;
    int closed = 0;
    QList<QPair<QString, QVariantMap>> events;
};

TEST_F(GalleryScreenTest, ViewsBuckets)
{
    // Each bucket includes its lower bound: 4 views fall in "1-5" but 5 fall in "5-15", and 50
    // starts ">50".
    const std::vector<std::pair<int, const char*>> cases = {
        {0, "0"},      {1, "1-5"},    {4, "1-5"},  {5, "5-15"},  {14, "5-15"},
        {15, "15-50"}, {49, "15-50"}, {50, ">50"}, {500, ">50"},
    };
    for (const auto& [count, bucket] : cases)
        EXPECT_EQ(MediaPreviewViewController::viewsBucket(count), bucket) << count;
}

TEST_F(GalleryScreenTest, RemovingAVideoListedTwiceKeepsTableAndListsConsistent)
{
    // Top holds "dup" twice and New holds it once.
    env.lists().updateListWithJson(lists(
        QJsonArray{item("a"), item("dup"), item("b"), item("dup"), item("c")}, QJsonArray{item("dup")}));
    auto screen = open();
    MediaListTableView& table = *screen->table();
    table.didSelectRow(4); // "c", below both copies
    settle();
    // Flagging removes every copy from the table and from both lists.
    platform::NotificationCenter::defaultCenter().post("mediaFlaggedAdInapropriate", {}, nullptr,
                                                       {{"videoId", "dup"}});
    EXPECT_EQ(tableIds(table), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(ids(*env.lists().listAt(MediaList::Top)), (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(env.lists().listAt(MediaList::New)->isEmpty());
    // Two rows above the selection went, so "c" moves from row 4 to row 2 and keeps its player.
    EXPECT_EQ(table.selectedRow(), 2) << "the same video stays selected";
    EXPECT_TRUE(table.cellForRow(2)->isPlayerShown());

    // The selected video itself: no selection afterwards.
    platform::NotificationCenter::defaultCenter().post("mediaUnaccesible", {}, nullptr, {{"videoId", "c"}});
    EXPECT_EQ(table.selectedRow(), -1);
    EXPECT_EQ(tableIds(table), (QStringList{"a", "b"}));

    // A video the table does not show changes only the lists.
    platform::NotificationCenter::defaultCenter().post("mediaFlaggedAdInapropriate", {}, nullptr,
                                                       {{"videoId", "zzz"}});
    EXPECT_EQ(tableIds(table), (QStringList{"a", "b"}));
}

// The table hears releases on its cells and, through the scroll area, on the widget that holds
// them: a release on a cell selects its row, one on the holder (below the last row) selects none.
TEST_F(GalleryScreenTest, ATapSelectsTheRowUnderItAndNothingElse)
{
    env.lists().updateListWithJson(lists(QJsonArray{item("a"), item("b")}, {}));
    auto screen = open();
    MediaListTableView& table = *screen->table();
    // Sends a press and then a release at (5, 5) straight to the target widget.
    auto release = [](QWidget* target) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        QCoreApplication::sendEvent(target, &up);
    };
    // A release on the holder with nothing selected leaves nothing selected.
    release(table.widget());
    EXPECT_EQ(table.selectedRow(), -1);
    release(table.cellForRow(1));
    settle();
    EXPECT_EQ(table.selectedRow(), 1);
    EXPECT_TRUE(table.cellForRow(1)->isPlayerShown());
    release(table.widget());
    // A release below the rows leaves the current selection alone.
    EXPECT_EQ(table.selectedRow(), 1);
}

TEST_F(GalleryScreenTest, ADislikeLeavesTheMyTabButNotTheTopTab)
{
    env.lists().updateListWithJson(lists(QJsonArray{item("a"), item("b")}, {}));
    auto a = env.lists().listAt(MediaList::Top)->at(0);
    // Puts "a" into the personal list, which the unlike below then empties.
    env.mine().updateMedia(a, true, false, false);
    auto screen = open();

    // On Top: the Top table stays; only the My list loses the video.
    MediaListTableView* top = screen->table();
    top->didSelectRow(0);
    settle();
    // On Top, unliking takes the video out of the personal list but leaves the Top table as it
    // was.
    top->cellForRow(0)->touchClose(MediaInfoTableViewCell::TagUnlike);
    EXPECT_EQ(tableIds(*top), (QStringList{"a", "b"}));
    EXPECT_TRUE(env.mine().myList()->isEmpty());

    // On My: the row goes at once.
    env.mine().updateMedia(a, true, false, false);
    screen->segmentedControl()->selectButton(MediaList::My);
    MediaListTableView* mine = screen->table();
    // Switching tabs builds a new table.
    ASSERT_NE(mine, top);
    EXPECT_EQ(tableIds(*mine), QStringList{"a"});
    mine->cellForRow(0)->touchClose(MediaInfoTableViewCell::TagUnlike);
    // On My the row disappears at once.
    EXPECT_EQ(mine->numberOfRows(), 0);
    EXPECT_TRUE(env.mine().myList()->isEmpty());
}

TEST_F(GalleryScreenTest, TabsRebuildTheTableAndHideThePlayerFirst)
{
    env.lists().updateListWithJson(lists(QJsonArray{item("a")}, QJsonArray{item("n")}));
    auto screen = open();
    EXPECT_EQ(screen->selectedTab(), 0);
    MediaListTableView* first = screen->table();
    first->didSelectRow(0);
    settle();
    MediaInfoTableViewCell* playing = first->cellForRow(0);
    ASSERT_TRUE(playing->isPlayerShown());

    // The selected tab pressed again: a fresh table of the same list, the old player gone.
    screen->segmentedControl()->button(0)->pressed();
    EXPECT_NE(screen->table(), first);
    EXPECT_FALSE(playing->isPlayerShown());
    EXPECT_EQ(tableIds(*screen->table()), QStringList{"a"});

    screen->segmentedControl()->button(1)->pressed();
    EXPECT_EQ(screen->selectedTab(), 1);
    // Tab 1 shows the New list.
    EXPECT_EQ(tableIds(*screen->table()), QStringList{"n"});

    // An empty My tab.
    screen->segmentedControl()->button(2)->pressed();
    EXPECT_EQ(screen->table()->numberOfRows(), 0);
}

TEST_F(GalleryScreenTest, OpeningAndClosingTimeTheVisitUploadAndSave)
{
    env.lists().updateListWithJson(lists(QJsonArray{item("a"), item("b")}, {}));
    auto screen = open();
    // Opening the screen logs a VideoGallery event first.
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.first().first, "VideoGallery");
    // Three selections over two videos fall in the "1-5" views bucket checked below.
    for (int row : {0, 1, 0}) {
        screen->table()->didSelectRow(row);
        settle();
    }
    screen->table()->cellForRow(0)->touchClose(MediaInfoTableViewCell::TagLike);
    // Closing asks the delegate to close once, logs a second VideoGallery event carrying the views
    // bucket, and saves the personal list to its file.
    screen->close();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(events.last().first, "VideoGallery");
    EXPECT_EQ(events.last().second.value("views").toString(), "1-5");
    EXPECT_TRUE(QFile::exists(MyMediaList::filePath()));
    // A fresh load from the file still holds the liked video.
    env.relaunch();
    EXPECT_EQ(ids(*env.mine().myList()), QStringList{"a"});
}

TEST_F(GalleryScreenTest, ThumbnailCacheIsEmptiedOnlyPastItsLimit)
{
    const QString folder = MediaThumbnailCache::iconStorePath();
    // A cache exactly at the limit is kept; one byte over, its contents are removed but the folder
    // itself stays.
    for (const qint64 size : {MediaPreviewViewController::kThumbnailCacheLimit,
                              MediaPreviewViewController::kThumbnailCacheLimit + 1}) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QFile blob(QDir(folder).filePath("blob"));
        ASSERT_TRUE(blob.open(QIODevice::WriteOnly));
        ASSERT_TRUE(blob.resize(size));
        blob.close();
        // Opening the screen is what checks the cache size here.
        auto screen = open();
        EXPECT_EQ(QFile::exists(blob.fileName()), size == MediaPreviewViewController::kThumbnailCacheLimit)
            << size;
        EXPECT_TRUE(QDir(folder).exists());
    }
}

// Thumbnails against the stand-in server, on the real event loop.
class ThumbnailTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Points the proxy helper at the test server's two hosts.
        ASSERT_TRUE(server.isRunning());
        KsxHttpProxyHelper::setHosts(server.primary, server.fallback);
    }
    MediaInfoPtr video(const QString& id, const QString& path)
    {
        auto media = MediaInfo::fromGridItem(item(id));
        media->thumbnailUrl = server.url(server.primary, path);
        return media;
    }
    // getImage returns a null picture when nothing is cached and answers later through the
    // callback. This waits for that answer, and gives an empty result if none comes.
    MediaThumbnailCache::Result fetch(const MediaInfo& media)
    {
        std::optional<MediaThumbnailCache::Result> result;
        EXPECT_TRUE(
            MediaThumbnailCache::getImage(media, nullptr, [&](const auto& r) { result = r; }).isNull());
        EXPECT_TRUE(ksxtest::waitUntil([&] { return result.has_value(); }));
        return result.value_or(MediaThumbnailCache::Result{});
    }

    GalleryEnvironment env{false};
    ksxtest::MakerApi server;
};

TEST_F(ThumbnailTest, KeysAreHashesThatDoNotCollide)
{
    // The same characters split differently between host and path must give different keys, and
    // every key is 40 characters however long the address.
    const QString a = MediaThumbnailCache::getKeyFromUrl("http://a.b/cd");
    const QString b = MediaThumbnailCache::getKeyFromUrl("http://a.bc/d");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.size(), 40);
    EXPECT_EQ(MediaThumbnailCache::getKeyFromUrl("http://x/" + QString(2000, 'y')).size(), 40);
}

TEST_F(ThumbnailTest, APictureIsCachedAndFoundAgain)
{
    const auto media = video("v1", "/thumbs/v1.jpg");
    const auto result = fetch(*media);
    EXPECT_FALSE(result.image.isNull());
    EXPECT_EQ(result.videoId, "v1");
    // Without a callback, getImage only looks in the cache; the server saw just one request.
    EXPECT_FALSE(MediaThumbnailCache::getImage(*media).isNull()) << "from the cache, no request";
    EXPECT_EQ(server.hits(server.primary, "/thumbs/v1.jpg"), 1);
    // The picture request does not ask for JSON.
    EXPECT_FALSE(server.requests(server.primary).at(0)["accept"].toString().contains("json"));
}

TEST_F(ThumbnailTest, ABodyThatIsNoPictureIsNotCached)
{
    // An HTML page served where a picture is expected.
    server.rule(server.primary, "/thumbs/html.jpg",
                {{"body", "<html>oops</html>"}, {"content_type", "text/html"}});
    const auto media = video("h", "/thumbs/html.jpg");
    EXPECT_TRUE(fetch(*media).image.isNull());
    EXPECT_FALSE(QFile::exists(
        MediaThumbnailCache::getIconStringPath(MediaThumbnailCache::getKeyFromUrl(media->thumbnailUrl))));

    // A junk file left in the cache is dropped and fetched again.
    const QString path = MediaThumbnailCache::getIconStringPath(
        MediaThumbnailCache::getKeyFromUrl(video("j", "/thumbs/j.jpg")->thumbnailUrl));
    QFile junk(path);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("junk");
    junk.close();
    // The junk is dropped and the real picture is fetched.
    EXPECT_FALSE(fetch(*video("j", "/thumbs/j.jpg")).image.isNull());
}

// A thumbnail claiming a size no thumbnail has is refused undecoded, fetched or found in the
// cache, and never kept: the cell shows its placeholder.
TEST_F(ThumbnailTest, APictureClaimingAHugeSizeIsRefusedAndNotCached)
{
    // One body only claims a huge size in its header; the other is a real PNG one pixel past the
    // largest side allowed.
    for (const QByteArray& body : {hugePngHeader(30000), pngOf(MediaThumbnailCache::kMaximumImageSide + 1)}) {
        // Resets the server between bodies, so each round's hit count starts afresh.
        server.control(server.primary, "/__ctl/reset");
        server.rule(server.primary, "/thumbs/huge.png",
                    {{"body", QString::fromLatin1(body.toPercentEncoding())}});
        const auto media = video("huge", "/thumbs/huge.png");
        const QString cached =
            MediaThumbnailCache::getIconStringPath(MediaThumbnailCache::getKeyFromUrl(media->thumbnailUrl));
        EXPECT_TRUE(fetch(*media).image.isNull());
        EXPECT_FALSE(QFile::exists(cached));

        // The same bytes found in the cache are dropped, and the picture asked for again.
        QFile file(cached);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body);
        file.close();
        EXPECT_TRUE(fetch(*media).image.isNull());
        EXPECT_FALSE(QFile::exists(cached));
        // One hit for the first fetch, and one more after the cached copy was dropped.
        EXPECT_EQ(server.hits(server.primary, "/thumbs/huge.png"), 2);
    }
}

TEST_F(ThumbnailTest, AMissingThumbnailRemovesItsVideo)
{
    server.rule(server.primary, "/thumbs/gone.jpg", {{"status", "404"}});
    QString announced;
    platform::NotificationCenter::defaultCenter().addObserver(
        this, "mediaUnaccesible",
        [&](const platform::Notification& note) { announced = note.userInfo.value("videoId").toString(); });
    fetch(*video("gone", "/thumbs/gone.jpg"));
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // A 404 on the thumbnail announces its video as unaccessible.
    EXPECT_EQ(announced, "gone");
}

TEST_F(ThumbnailTest, TheFallbackHostServesUnderTheOriginalAddress)
{
    // With the fallback active, the request goes to the fallback host, while the result and the
    // cache keep the original address.
    KsxHttpProxyHelper::setProxyFallbackActive(true);
    const auto media = video("f", "/thumbs/f.jpg");
    const auto result = fetch(*media);
    EXPECT_FALSE(result.image.isNull());
    EXPECT_EQ(result.thumbnailUrl, media->thumbnailUrl);
    EXPECT_EQ(server.hits(server.fallback, "/thumbs/f.jpg"), 1);
    EXPECT_FALSE(MediaThumbnailCache::getImage(*media).isNull());
}

} // namespace

#include "ads/ksxvideoadcontroller.h"
#include "ads/resumabledownload.h"
#include "ads/videoadanimatedview.h"
#include "ksx/ksxappsgridinstalls.h"
#include "ksx/ksxasynchttprequest.h"
#include "ksx/ksxappsgriditem.h"
#include "ksx/ksxhttpproxyhelper.h"
#include "ksx/ksxtestsupport.h"
#include "platform/foundation/propertylist.h"
#include "platform/foundation/trace.h"
#include "platform/services/httptransfer.h"
#include "support/filesizelimit.h"
#include "support/virtualtime.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// The video-ad list against the stand-in server: the list, the archives, their preparation one
// at a time, and what a later launch (a fresh controller over the same Caches) does with what the
// earlier one left.
class KsxVideoAdControllerTest : public VirtualTimeTest
{
  protected:
    // The host switch as a new launch has it, for this test.
    std::optional<platform::ScopedShared<KsxHttpProxyHelper>> m_proxy;

    void SetUp() override
    {
        VirtualTimeTest::SetUp();
        ASSERT_TRUE(api.isRunning());
        m_proxy.emplace();
        makeFrames("newsIntro", 2);
    }
    void TearDown() override
    {
        // Requests still in flight (an impression) keep themselves alive until answered: let
        // them end, so that none is left at exit.
        ksxtest::waitUntil([] {
            return KsxAsyncHttpRequest::inFlightCount() == 0 && KsxAsyncHttpRequest::queuedCount() == 0;
        });
        controller.reset();
        // A download the controller started last lets itself go on the main thread once its
        // transfer has ended, which may be after the controller is gone.
        ksxtest::waitUntil([] { return ResumableDownload::unfinishedCount() == 0; });
        KsxAppsGridItem::setInstalledAppChecker({});
        m_proxy.reset();
        VirtualTimeTest::TearDown();
    }

    [[nodiscard]] QString listAddress() const
    {
        return "http://" + api.primary + "/rest/Chumline/v1/videoads/";
    }
    void control(const QString& pathAndQuery) const { api.control(api.primary, pathAndQuery); }
    [[nodiscard]] QStringList archiveLog() const
    {
        return QString::fromUtf8(api.control(api.primary, "/__ctl/videoads/log"))
            .split('\n', Qt::SkipEmptyParts);
    }

    // A launch: a fresh controller, given the grid's list address, asks for the list and
    // prepares what it can.
    KsxVideoAdController* launch(const QJsonArray& providers = {})
    {
        KsxVideoAdController* c = fresh();
        c->setAdProviders(providers.isEmpty() ? QJsonArray{"kestrixv:" + listAddress()} : providers);
        c->refreshAdsList();
        return c;
    }
    // A fresh list keeper over what the cache holds, without the server's list.
    KsxVideoAdController* fresh()
    {
        controller.reset();
        controller.emplace(std::make_unique<KsxVideoAdController>());
        return &**controller;
    }
    // Waits until the server's list is in and no ad is being prepared.
    static bool settle(KsxVideoAdController* c)
    {
        const bool listed = ksxtest::waitUntil([c] {
            return !c->videoAds().empty() && c->videoAds().front()->adAssetsUrl().startsWith("http");
        });
        return listed &&
               ksxtest::waitUntil([c] { return !c->pendingAd() || c->preparationStopped(); }, 30000);
    }
    [[nodiscard]] static std::shared_ptr<KsxVideoAd> adNamed(KsxVideoAdController* c, const QString& id)
    {
        for (const auto& ad : c->videoAds()) {
            if (ad->adId() == id) {
                return ad;
            }
        }
        return nullptr;
    }
    [[nodiscard]] QString cache(const QString& name) const { return home.path() + "/Caches/ksxvad/" + name; }
    [[nodiscard]] static QStringList filesIn(const QString& dir)
    {
        return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    // Every file under the home folder with its size and time, every folder by name, and the
    // outside spot an absolute entry name aims at.
    [[nodiscard]] QMap<QString, QString> snapshot() const
    {
        QMap<QString, QString> out;
        QDirIterator it(home.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            const QString name = info.filePath().mid(home.path().size() + 1);
            // The program's own log grows as it likes.
            if (name == QLatin1String("Caches/log.txt")) {
                continue;
            }
            out.insert(
                name,
                info.isDir()
                    ? QStringLiteral("folder")
                    : QStringLiteral("%1 %2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch()));
        }
        if (QFileInfo::exists(QStringLiteral("/tmp/vellumcast-vad-absolute.jpg"))) {
            out.insert(QStringLiteral("/tmp/vellumcast-vad-absolute.jpg"), QStringLiteral("exists"));
        }
        return out;
    }

    ksxtest::MakerApi api;
    KsxAppsGridInstalls installs;
    platform::ScopedShared<KsxAppsGridInstalls> installsScope{installs};
    std::optional<platform::ScopedShared<KsxVideoAdController>> controller;
};

// The bytes of every file below a folder.
qint64 bytesUnder(const QString& folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        total += QFileInfo(it.next()).size();
    }
    return total;
}

QStringList names(const QStringList& paths)
{
    QStringList out;
    for (const QString& p : paths) {
        out << p.section('/', -1);
    }
    return out;
}

QStringList naturalFrames(int count)
{
    QStringList out;
    for (int i = 1; i <= count; ++i) {
        out << QStringLiteral("f%1.jpg").arg(i);
    }
    return out;
}

} // namespace

TEST_F(KsxVideoAdControllerTest, ListLoadsArchivesBecomeReadyAndPlayInRotation)
{
    KsxVideoAdController* c = launch();
    c->refreshAdsList(); // once per process
    ASSERT_TRUE(settle(c));

    // One POST with the clip size and the app's identity; the installed apps in the body.
    const QJsonArray requests = api.requests(api.primary);
    int listRequests = 0;
    for (const QJsonValue& r : requests) {
        const QJsonObject o = r.toObject();
        if (o["path"].toString() != "/rest/Chumline/v1/videoads/") {
            continue;
        }
        ++listRequests;
        EXPECT_EQ(o["method"].toString(), "POST");
        EXPECT_TRUE(o["body"].toString().startsWith("ia="));
        const QUrlQuery q(o["query"].toString());
        EXPECT_EQ(q.queryItemValue("w"), "404");
        EXPECT_EQ(q.queryItemValue("h"), "228");
        EXPECT_EQ(q.queryItemValue("platform"), "iPad");
        for (const char* key : {"appid", "v", "lc"}) {
            EXPECT_TRUE(q.hasQueryItem(key)) << key;
        }
    }
    EXPECT_EQ(listRequests, 1);
    EXPECT_TRUE(QFileInfo(KsxVideoAdController::cachedListPath()).isFile());

    // Both archives downloaded, unpacked, marked ready, and gone.
    for (const char* id : {"news_puzzle_404", "news_garden_404"}) {
        SCOPED_TRACE(id);
        const auto ad = adNamed(c, id);
        ASSERT_TRUE(ad);
        EXPECT_EQ(ad->adState(), KsxVideoAd::kStateReady);
        EXPECT_TRUE(ad->isDownloaded());
        EXPECT_TRUE(ad->isExtractedAndReady());
        EXPECT_FALSE(QFile::exists(ad->getDownloadPath()));
        EXPECT_EQ(names(VideoAdAnimatedView::getAnimationImages(ad->getExtractPath())), naturalFrames(30));
    }
    EXPECT_EQ(adNamed(c, "news_garden_404")->adShortFramesCount(), 15);
    ASSERT_EQ(c->getReadyAds().size(), 2u);

    // On the TV: the intro, then the downloaded clips, each whole (online, apps not installed).
    QStringList clips;
    platform::Trace::setSink([&](const QString& kind, const QString& name) {
        if (kind == "animation-start") {
            clips << name;
        }
    });
    VideoAdAnimatedView tv(44);
    tv.play();
    advance(0.2 + 3.0 + 3.0 + 0.05);
    EXPECT_EQ(clips.join(' '), "newsIntro news_puzzle_404 news_garden_404 news_puzzle_404");
    ksxtest::waitUntil([&] { return api.control(api.primary, "/__ctl/videoads/impressions") == "2"; });
    EXPECT_EQ(api.control(api.primary, "/__ctl/videoads/impressions"), "2");

    // A later launch finds everything ready and downloads nothing.
    const int archiveRequests = int(archiveLog().size());
    KsxVideoAdController* again = launch();
    ASSERT_TRUE(settle(again));
    EXPECT_EQ(again->getReadyAds().size(), 2u);
    EXPECT_EQ(archiveLog().size(), archiveRequests);
}

TEST_F(KsxVideoAdControllerTest, BrokenTransferResumesWhereItStoppedOnTheNextLaunch)
{
    control("/__ctl/videoads?cut=news_puzzle_404&cut_after=50000");
    KsxVideoAdController* c = launch();
    ASSERT_TRUE(settle(c));
    // The other ad is not held up by the broken one.
    EXPECT_NE(adNamed(c, "news_puzzle_404")->adState(), KsxVideoAd::kStateReady);
    EXPECT_EQ(adNamed(c, "news_garden_404")->adState(), KsxVideoAd::kStateReady);
    EXPECT_EQ(QFileInfo(cache("news_puzzle_404.zip")).size(), 50000);

    c = launch();
    ASSERT_TRUE(settle(c));
    EXPECT_EQ(adNamed(c, "news_puzzle_404")->adState(), KsxVideoAd::kStateReady);
    EXPECT_EQ(filesIn(cache("news_puzzle_404")).filter(".jpg").size(), 30);
    // The network layer may repeat the broken request on its own; what counts is that the next
    // launch asks for the rest from where the kept part ends.
    const QStringList puzzle = archiveLog().filter("news_puzzle_404");
    ASSERT_GE(puzzle.size(), 2);
    EXPECT_EQ(puzzle.first(), "news_puzzle_404 bytes=0- 206");
    EXPECT_EQ(puzzle.last(), "news_puzzle_404 bytes=50000- 206");
}

TEST_F(KsxVideoAdControllerTest, CorruptArchiveIsRetriedLaterAndNeverBlocksTheOthers)
{
    control("/__ctl/videoads?list=puzzle,garden&corrupt=news_puzzle_404");
    KsxVideoAdController* c = launch();
    ASSERT_TRUE(settle(c));
    EXPECT_FALSE(c->preparationStopped()) << "a damaged archive is not a full disk";
    const auto puzzle = adNamed(c, "news_puzzle_404");
    EXPECT_NE(puzzle->adState(), KsxVideoAd::kStateReady);
    EXPECT_FALSE(puzzle->isDownloaded()) << "the marker would stop the next launch from fetching it again";
    EXPECT_FALSE(QFile::exists(puzzle->getDownloadPath()));
    EXPECT_TRUE(filesIn(cache("news_puzzle_404")).isEmpty());
    EXPECT_EQ(adNamed(c, "news_garden_404")->adState(), KsxVideoAd::kStateReady);

    // The server has a good copy by the next launch: fetched afresh and ready.
    control("/__ctl/videoads?heal=news_puzzle_404");
    c = launch();
    ASSERT_TRUE(settle(c));
    EXPECT_EQ(adNamed(c, "news_puzzle_404")->adState(), KsxVideoAd::kStateReady);
    EXPECT_EQ(archiveLog().filter("news_puzzle_404"),
              QStringList({"news_puzzle_404 bytes=0- 206", "news_puzzle_404 bytes=0- 206"}));
}

// Each hostile archive is listed before a good one: it is refused (or, for a symbolic link, the
// link alone is left out), nothing outside its own folder changes, and the good ad still gets
// ready behind it.
TEST_F(KsxVideoAdControllerTest, HostileArchivesChangeNothingOutsideTheirFolder)
{
    const struct
    {
        const char* kind;
        bool extracts;
    } cases[] = {{"dotdot", false},       {"nested", false},  {"absolute", false},   {"backslash", false},
                 {"dot", false},          {"empty", false},   {"marker", false},     {"symlink", true},
                 {"many", false},         {"bomb", false},    {"hiddenbomb", false}, {"collision", false},
                 {"markerfolder", false}, {"longname", false}};
    for (const auto& tc : cases) {
        const QString id = QStringLiteral("hostile_%1").arg(tc.kind);
        SCOPED_TRACE(id.toStdString());
        controller.reset();
        QDir(home.path() + "/Caches/ksxvad").removeRecursively();
        control("/__ctl/videoads?list=" + id + ",puzzle");
        // Something of the user's beside the ads' folder, and an earlier ad's folder.
        QDir().mkpath(home.path() + "/Caches/ksxvad/news_other_404");
        QFile(home.path() + "/Caches/ksxvad/news_other_404/f1.jpg").open(QIODevice::WriteOnly);
        QFile(home.path() + "/Caches/keep.txt").open(QIODevice::WriteOnly);
        // The download reads the free space where the documents are; the folder is the program's.
        QDir().mkpath(home.path() + "/Documents");
        const QMap<QString, QString> before = snapshot();

        KsxVideoAdController* c = launch();
        ASSERT_TRUE(settle(c));
        const auto bad = adNamed(c, id);
        ASSERT_TRUE(bad);
        EXPECT_EQ(bad->adState() == KsxVideoAd::kStateReady, tc.extracts);
        EXPECT_EQ(adNamed(c, "news_puzzle_404")->adState(), KsxVideoAd::kStateReady);
        EXPECT_FALSE(c->preparationStopped());
        if (tc.extracts) {
            EXPECT_EQ(filesIn(bad->getExtractPath()), QStringList({"f1.jpg", "f2.jpg", "vad_d", "vad_e"}));
        } else {
            EXPECT_FALSE(QFileInfo::exists(bad->getExtractPath()));
            EXPECT_FALSE(QFileInfo::exists(bad->getDownloadPath()));
        }

        QMap<QString, QString> after = snapshot();
        for (auto it = after.begin(); it != after.end();) {
            const bool own = it.key() == "Caches/ksxvad/vads.plist" ||
                             it.key().startsWith("Caches/ksxvad/" + id) ||
                             it.key().startsWith("Caches/ksxvad/news_puzzle_404");
            it = own && !before.contains(it.key()) ? after.erase(it) : std::next(it);
        }
        auto text = [](const QMap<QString, QString>& m) {
            QStringList lines;
            for (auto it = m.begin(); it != m.end(); ++it) {
                lines << it.key() + ": " + it.value();
            }
            return lines.join('\n').toStdString();
        };
        EXPECT_EQ(text(after), text(before));
    }
}

TEST_F(KsxVideoAdControllerTest, ListRepliesAreTakenWholeOrNotAtAll)
{
    auto reply = [&](const QString& body, int status = 200) {
        api.rule(api.primary, "/rest/Chumline/v1/videoads/",
                 {{"status", QString::number(status)}, {"body", body}, {"content_type", "application/json"}});
    };
    auto ids = [](KsxVideoAdController* c) {
        QStringList out;
        for (const auto& ad : c->videoAds()) {
            out << ad->adId();
        }
        return out;
    };
    auto entry = [](const QString& imageUrl) {
        return QStringLiteral(R"({"advertisedAppId":"ksxa","ad":[{"imageURL":"%1"}]})").arg(imageUrl);
    };
    // The listed ads are ready already, so that no download runs across launches.
    for (const char* id : {"first", "one", "two", "ok-1_x"}) {
        QDir().mkpath(cache(id));
        QFile(cache(id) + "/vad_e").open(QIODevice::WriteOnly);
    }
    // An accepted list to start from.
    reply(QStringLiteral(R"({"ads":[%1]})").arg(entry("http://h/v/first.zip")));
    ASSERT_TRUE(settle(launch()));
    const QByteArray saved = [&] {
        QFile f(KsxVideoAdController::cachedListPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(saved.isEmpty());

    const struct
    {
        const char* what;
        QString body;
        int status;
        QStringList expected; // empty with keep: the earlier list stays
        bool keep;
        // Answered at another address, that the list's address redirects to; "endless" there.
        const char* redirect = nullptr;
    } cases[] = {
        {"an empty list", R"({"ads":[]})", 200, {}, false},
        {"a single entry",
         QStringLiteral(R"({"ads":%1})").arg(entry("http://h/v/one.zip")),
         200,
         {"one"},
         false},
        {"an entry without an ad", R"({"ads":[{"ad":[]}]})", 200, {}, true},
        {"an entry that is not an object", R"({"ads":[3]})", 200, {}, true},
        {"an ad without an archive", R"({"ads":[{"ad":[{"actionURL":"x"}]}]})", 200, {}, true},
        {"a body that is not an object", "[1,2]", 200, {}, true},
        {"a server error", QStringLiteral(R"({"ads":[%1]})").arg(entry("http://h/v/two.zip")), 500, {}, true},
        {"addresses that must not become paths",
         QStringLiteral(R"({"ads":[%1,%2,%3,%4,%5]})")
             .arg(entry("http://h/v/.."), entry("http://h/v/..zip"), entry("http://h/v/"),
                  entry("http://h/v/a%20b.zip"), entry("http://h/v/ok-1_x.zip")),
         200,
         {"ok-1_x"},
         false},
        {"a list after a redirect",
         QStringLiteral(R"({"ads":%1})").arg(entry("http://h/v/one.zip")),
         200,
         {"one"},
         false,
         "302"},
        {"an endless answer after a redirect", "endless", 200, {}, true, "301"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        // The earlier list is on disk and in the controller of this launch.
        ASSERT_TRUE(platform::PropertyList::writeFile(KsxVideoAdController::cachedListPath(),
                                                      *platform::PropertyList::fromData(saved)));
        if (!tc.redirect) {
            reply(tc.body, tc.status);
        } else {
            api.rule(api.primary, "/rest/Chumline/v1/videoads/",
                     {{"redirect", "/elsewhere"}, {"status", tc.redirect}});
            api.rule(api.primary, "/elsewhere",
                     tc.body == "endless" ? QList<QPair<QString, QString>>{{"endless", "1"}}
                                          : QList<QPair<QString, QString>>{
                                                {"body", tc.body}, {"content_type", "application/json"}});
        }
        KsxVideoAdController* c = launch();
        ASSERT_EQ(ids(c), QStringList({"first"}));
        ASSERT_TRUE(
            ksxtest::waitUntil([&] { return api.hits(api.primary, "/rest/Chumline/v1/videoads/") > 0; }));
        // The reply is handled before its request leaves the books; a fixed pause would be too
        // short on a loaded machine and let a refused reply pass unseen.
        ASSERT_TRUE(ksxtest::waitUntil([] { return KsxAsyncHttpRequest::inFlightCount() == 0; }));
        if (tc.keep) {
            EXPECT_EQ(ids(c), QStringList({"first"}));
            QFile f(KsxVideoAdController::cachedListPath());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), saved) << "nothing is saved";
        } else {
            EXPECT_EQ(ids(c), tc.expected);
            // What was accepted is what the next launch starts from.
            EXPECT_EQ(ids(fresh()), tc.expected);
        }
        control("/__ctl/reset");
    }
}

TEST_F(KsxVideoAdControllerTest, NoListAddressNoRequest)
{
    for (const QJsonArray& providers : {QJsonArray{"kestrix:" + listAddress()}, QJsonArray{42}}) {
        KsxVideoAdController* c = launch(providers);
        EXPECT_TRUE(c->adProviderURL().isEmpty());
    }
    // A request would be under way until answered.
    EXPECT_EQ(KsxAsyncHttpRequest::inFlightCount() + KsxAsyncHttpRequest::queuedCount(), 0);
    EXPECT_EQ(api.hits(api.primary, "/rest/Chumline/v1/videoads/"), 0);
}

// Which ready ads the TV may show: in full mode (online, some advertised app not installed) those
// for apps not installed; otherwise only those for the maker's own apps.
TEST_F(KsxVideoAdControllerTest, ReadyAdsDependOnTheNetworkAndTheInstalledApps)
{
    QVariantList entries;
    for (const QString app : {"ksxmine", "other", "ksxinstalled", "otherinstalled"}) {
        entries << QVariantMap{{"advertisedAppId", app},
                               {"ad", QVariantList{QVariantMap{{"imageURL", "http://h/v/" + app + ".zip"}}}}};
        QDir().mkpath(cache(app));
        QFile(cache(app) + "/vad_e").open(QIODevice::WriteOnly);
    }
    QDir().mkpath(home.path() + "/Caches/ksxvad");
    ASSERT_TRUE(platform::PropertyList::writeFile(KsxVideoAdController::cachedListPath(),
                                                  QVariantMap{{"ads", entries}}));
    KsxAppsGridItem::setInstalledAppChecker([](const QString& s) { return s.endsWith("installed"); });
    auto ready = [](KsxVideoAdController* c) {
        QStringList out;
        for (const auto& ad : c->getReadyAds()) {
            out << ad->adId();
        }
        return out;
    };
    KsxVideoAdController* c = fresh();
    EXPECT_TRUE(c->readyAdsChanged());
    EXPECT_EQ(ready(c), QStringList({"ksxmine", "other"}));
    EXPECT_FALSE(c->readyAdsChanged());
    c->setOfflineMode(true);
    EXPECT_EQ(ready(c), QStringList({"ksxmine", "ksxinstalled"}));

    // Every advertised app installed: not full mode even online.
    KsxAppsGridItem::setInstalledAppChecker([](const QString&) { return true; });
    c = fresh();
    EXPECT_FALSE(c->isPlayingFullAds());
    EXPECT_EQ(ready(c), QStringList({"ksxmine", "ksxinstalled"}));
}

// Before any server list, and whenever the kept one cannot be read, the bundle's clips play.
TEST_F(KsxVideoAdControllerTest, UnreadableKeptListFallsBackToTheBuiltInClips)
{
    makeFrames("promo_garden_404", 2);
    const QByteArray array = platform::PropertyList::toXml(QVariantList{1, 2});
    const QByteArray badEntry =
        platform::PropertyList::toXml(QVariantMap{{"ads", QVariantList{QVariantMap{{"ad", 3}}}}});
    for (const QByteArray& kept : {QByteArray(), QByteArray("\x00\x01garbage", 9), array, badEntry}) {
        SCOPED_TRACE(kept.left(40).toStdString());
        QDir().mkpath(home.path() + "/Caches/ksxvad");
        QFile::remove(KsxVideoAdController::cachedListPath());
        if (!kept.isEmpty()) {
            QFile f(KsxVideoAdController::cachedListPath());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(kept);
        }
        KsxVideoAdController* c = fresh();
        // Only the built-in clips the bundle carries are listed; they are ready at once.
        ASSERT_EQ(c->videoAds().size(), 1u);
        const auto ad = c->videoAds().front();
        EXPECT_EQ(ad->adId(), "promo_garden_404");
        EXPECT_EQ(ad->adAppId(), "ksxgardenipad");
        EXPECT_TRUE(ad->isBuiltIn());
        EXPECT_EQ(c->getReadyAds().size(), 1u);
        EXPECT_FALSE(c->pendingAd());
    }
}

// What an earlier launch left half done: an archive in with its marker is only unpacked; a marker
// whose archive is gone sends the ad back to the download.
TEST_F(KsxVideoAdControllerTest, EarlierLaunchesWorkIsTakenUpWhereItStopped)
{
    for (const bool archiveKept : {true, false}) {
        SCOPED_TRACE(archiveKept ? "archive kept" : "archive gone");
        controller.reset();
        QDir(home.path() + "/Caches/ksxvad").removeRecursively();
        control("/__ctl/videoads?list=puzzle");
        // The list as the earlier launch accepted it, and its download marked done.
        ASSERT_TRUE(settle(launch()));
        const int requestsBefore = int(archiveLog().size());
        controller.reset();
        QDir(cache("news_puzzle_404")).removeRecursively();
        QDir().mkpath(cache("news_puzzle_404"));
        QFile(cache("news_puzzle_404/vad_d")).open(QIODevice::WriteOnly);
        if (archiveKept) {
            ASSERT_TRUE(QFile::copy(VELLUMCAST_BIN_DIR "/media/vads/news_puzzle_404.zip",
                                    cache("news_puzzle_404.zip")));
        }

        KsxVideoAdController* c = fresh();
        ASSERT_TRUE(ksxtest::waitUntil([c] { return !c->pendingAd(); }, 30000));
        EXPECT_EQ(adNamed(c, "news_puzzle_404")->adState(), KsxVideoAd::kStateReady);
        EXPECT_EQ(filesIn(cache("news_puzzle_404")).filter(".jpg").size(), 30);
        EXPECT_EQ(int(archiveLog().size()) - requestsBefore, archiveKept ? 0 : 1);
    }
}

// Archives whose answer never ends, listed before good ones, on a roomy disk and on a small
// one: each stops bounded, leaves nothing behind, and the good clips behind it still get ready.
TEST_F(KsxVideoAdControllerTest, EndlessArchivesLeaveNothingAndTheOthersGetReady)
{
    // However the download ends, it never writes more than this.
    const FileSizeLimit safety(2 * ResumableDownload::kMaxBytes);
    const struct
    {
        const char* what;
        const char* shape;
        qint64 diskRoom; // bytes the disk takes above the reserve; -1: a roomy disk
    } cases[] = {
        {"chunked", "endless", -1},
        {"close-delimited", "endless_close", -1},
        {"chunked, small disk", "endless", 6 << 20},
        {"close-delimited, small disk", "endless_close", 6 << 20},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        controller.reset();
        QDir(home.path() + "/Caches/ksxvad").removeRecursively();
        control(QStringLiteral("/__ctl/videoads?list=flood,puzzle,garden&%1=news_flood_404").arg(tc.shape));
        ResumableDownload::setFreeSpaceProbe([&](const QString&) -> qint64 {
            return tc.diskRoom < 0
                       ? -1
                       : ResumableDownload::kFreeSpaceReserve + tc.diskRoom - bytesUnder(home.path());
        });
        KsxVideoAdController* c = launch();
        ASSERT_TRUE(settle(c));
        ResumableDownload::setFreeSpaceProbe({});
        control("/__ctl/videoads?heal=news_flood_404");

        const auto flood = adNamed(c, "news_flood_404");
        ASSERT_TRUE(flood);
        EXPECT_NE(flood->adState(), KsxVideoAd::kStateReady);
        EXPECT_FALSE(QFileInfo::exists(flood->getDownloadPath()));
        EXPECT_FALSE(QFileInfo::exists(flood->getExtractPath()));
        EXPECT_EQ(adNamed(c, "news_puzzle_404")->adState(), KsxVideoAd::kStateReady);
        EXPECT_EQ(adNamed(c, "news_garden_404")->adState(), KsxVideoAd::kStateReady);
        EXPECT_LT(bytesUnder(home.path()), 8 << 20);
    }
}

// A transfer that stalls after its first bytes gives up on the virtual clock; the next clip goes
// on, and the next launch resumes the stalled one from what it kept.
TEST_F(KsxVideoAdControllerTest, StalledArchiveGivesWayToTheNextAndResumesLater)
{
    control("/__ctl/videoads?list=puzzle,garden&stall=news_puzzle_404&stall_after=1000");
    KsxVideoAdController* c = launch();
    ASSERT_TRUE(ksxtest::waitUntil([&] { return QFileInfo(cache("news_puzzle_404.zip")).size() == 1000; }));
    EXPECT_EQ(adNamed(c, "news_garden_404")->adState(), 0) << "one clip at a time";

    advance(ResumableDownload::kStallSeconds + 1, 0.5);
    ASSERT_TRUE(ksxtest::waitUntil([&] { return !c->pendingAd(); }, 30000));
    EXPECT_EQ(adNamed(c, "news_garden_404")->adState(), KsxVideoAd::kStateReady);
    EXPECT_NE(adNamed(c, "news_puzzle_404")->adState(), KsxVideoAd::kStateReady);
    EXPECT_EQ(QFileInfo(cache("news_puzzle_404.zip")).size(), 1000);

    control("/__ctl/videoads?heal=news_puzzle_404");
    c = launch();
    ASSERT_TRUE(settle(c));
    EXPECT_EQ(adNamed(c, "news_puzzle_404")->adState(), KsxVideoAd::kStateReady);
    EXPECT_EQ(archiveLog().filter("news_puzzle_404").last(), "news_puzzle_404 bytes=1000- 206");
}

// An archive that trickles a byte a second is given up like every slow transfer of the program,
// though it moves on a thread of its own, on the program's clock; the next clip's archive is
// asked and gets ready.
TEST_F(KsxVideoAdControllerTest, TricklingArchiveIsGivenUpAndTheNextClipIsFetched)
{
    QStringList entries;
    for (const QString& path :
         {QStringLiteral("/slow/slow.zip"), QStringLiteral("/vadzip/news_puzzle_404.zip")}) {
        entries << QStringLiteral(R"({"advertisedAppId":"ksxa","ad":[{"imageURL":"http://%1%2"}]})")
                       .arg(api.primary, path);
    }
    api.rule(api.primary, "/rest/Chumline/v1/videoads/",
             {{"status", "200"},
              {"body", "{\"ads\":[" + entries.join(',') + "]}"},
              {"content_type", "application/json"}});
    KsxVideoAdController* c = launch();
    ASSERT_TRUE(ksxtest::waitUntil([&] { return QFileInfo(cache("slow.zip")).size() > 0; }));
    ASSERT_TRUE(adNamed(c, "news_puzzle_404"));
    EXPECT_EQ(adNamed(c, "news_puzzle_404")->adState(), 0) << "one clip at a time";

    advance(platform::HttpTransfer::kLowSpeedTime + 1, 0.5);
    ASSERT_TRUE(ksxtest::waitUntil([&] { return !c->pendingAd(); }, 30000));
    EXPECT_EQ(adNamed(c, "news_puzzle_404")->adState(), KsxVideoAd::kStateReady);
    EXPECT_NE(adNamed(c, "slow")->adState(), KsxVideoAd::kStateReady);
    EXPECT_TRUE(ksxtest::waitUntil([&] { return api.control(api.primary, "/__ctl/slow-open") == "0"; }));
}

// A list of thousands of entries is taken only up to the cap, in memory and on disk.
TEST_F(KsxVideoAdControllerTest, HugeListIsTakenOnlyUpToTheCap)
{
    control("/__ctl/videoads?list=puzzle&extra=3000");
    KsxVideoAdController* c = launch();
    ASSERT_TRUE(ksxtest::waitUntil(
        [c] { return !c->videoAds().empty() && c->videoAds().front()->adAssetsUrl().startsWith("http"); }));
    EXPECT_EQ(int(c->videoAds().size()), KsxVideoAdController::kMaxListedAds);
    ASSERT_TRUE(settle(c));
    c = fresh();
    EXPECT_EQ(int(c->videoAds().size()), KsxVideoAdController::kMaxListedAds) << "the kept list";
    ASSERT_TRUE(ksxtest::waitUntil([c] { return !c->pendingAd(); }, 30000));
    controller.reset();
    const auto kept = platform::PropertyList::readFile(KsxVideoAdController::cachedListPath());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->toMap().value("ads").toList().size(), KsxVideoAdController::kMaxListedAds);
}

// Archive addresses that are not the web are never fetched, and a request that fails leaves no
// empty archive behind.
TEST_F(KsxVideoAdControllerTest, OnlyWebArchivesAreFetchedAndFailuresLeaveNoFile)
{
    const QString refused = "127.0.0.1:" + QString::number(ksxtest::refusedPort());
    const QStringList urls = {
        "file:///etc/hostname",
        "ftp://" + refused + "/ftpclip.zip",
        "http://" + refused + "/gone.zip",
        "http://" + api.primary + "/vadzip/news_puzzle_404.zip",
    };
    QStringList entries;
    for (const QString& u : urls) {
        entries << QStringLiteral(R"({"advertisedAppId":"ksxa","ad":[{"imageURL":"%1"}]})").arg(u);
    }
    api.rule(api.primary, "/rest/Chumline/v1/videoads/",
             {{"status", "200"},
              {"body", "{\"ads\":[" + entries.join(',') + "]}"},
              {"content_type", "application/json"}});
    KsxVideoAdController* c = launch();
    ASSERT_TRUE(settle(c));
    QStringList ids;
    for (const auto& ad : c->videoAds()) {
        ids << ad->adId();
    }
    EXPECT_EQ(ids, QStringList({"gone", "news_puzzle_404"}));
    EXPECT_EQ(adNamed(c, "news_puzzle_404")->adState(), KsxVideoAd::kStateReady);
    EXPECT_EQ(filesIn(cache("")), QStringList({"vads.plist"}));
}

// What earlier lists left half done for ads the new list no longer holds goes when the list
// comes; a ready clip is left alone.
TEST_F(KsxVideoAdControllerTest, LeftoversOfAdsNoLongerListedGoWithTheNextList)
{
    QDir().mkpath(cache("news_half_404"));
    for (const char* f :
         {"news_old_404.zip", "news_half_404.zip", "news_half_404/vad_d", "news_half_404/f1.jpg"}) {
        QFile file(cache(f));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(5000, 'z'));
    }
    QDir().mkpath(cache("news_done_404"));
    QFile(cache("news_done_404/vad_e")).open(QIODevice::WriteOnly);
    control("/__ctl/videoads?list=puzzle");
    KsxVideoAdController* c = launch();
    ASSERT_TRUE(settle(c));
    EXPECT_FALSE(QFileInfo::exists(cache("news_old_404.zip")));
    EXPECT_FALSE(QFileInfo::exists(cache("news_half_404.zip")));
    EXPECT_FALSE(QFileInfo::exists(cache("news_half_404")));
    EXPECT_TRUE(QFileInfo::exists(cache("news_done_404/vad_e")));
    EXPECT_EQ(adNamed(c, "news_puzzle_404")->adState(), KsxVideoAd::kStateReady);
}

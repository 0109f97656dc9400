/*
 * Tests how KsxAppsGrid turns a JSON grid document, mostly the sample in the source tree, into
 * groups, items and settings. Malformed documents must leave defaults without crashing, and news
 * must reach an installed KsxNews only with fresh data. The cache file may be read only when it is
 * a small regular file. Items are hidden according to which apps are installed, groups are split
 * into pages by device kind, and image addresses, the app's own URL scheme and gift links are
 * derived. SetUp fixes a phone in status bar orientation 3, which the paging test calls landscape,
 * and clears the installed-app checker; TearDown returns to a tablet in orientation 1.
 */
#include "ksxtestsupport.h"

#include "ksx/ksxappsgriditem.h"
#include "platform/ui/device.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QWidget>

#include "platform/ui/application.h"

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString sampleGrid()
{
    QFile file(QStringLiteral(VELLUMCAST_SOURCE_DIR "/tools/maker-api/sample-grid.json"));
    // Returns an empty string when the file cannot be opened, so tests that use it fail on their
    // parse assertions instead.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class RecordingNews : public KsxNews
{
  public:
    // Keeps every value processNewsData receives, in order of arrival.
    void processNewsData(const QJsonValue& news) override { handed.push_back(news); }
    std::vector<QJsonValue> handed;
};

class KsxAppsGridDocumentTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        platform::Device::setKind(platform::DeviceKind::Phone);
        platform::Application::shared().setStatusBarOrientation(3);
        KsxAppsGridItem::setInstalledAppChecker({});
        grid = KsxAppsGrid::sharedAppsGrid();
    }
    void TearDown() override
    {
        platform::Device::setKind(platform::DeviceKind::Tablet);
        platform::Application::shared().setStatusBarOrientation(1);
        KsxAppsGridItem::setInstalledAppChecker({});
    }

    [[nodiscard]] std::vector<QString> ids(const std::vector<KsxAppsGridItemPtr>& items) const
    {
        // Maps items to their appId, keeping their order.
        std::vector<QString> out;
        for (const auto& item : items)
            out.push_back(item->appId());
        return out;
    }

    ksxtest::KsxEnvironment env{true};
    KsxAppsGrid* grid = nullptr;
};

TEST_F(KsxAppsGridDocumentTest, SampleDocumentBecomesGroupsItemsAndSettings)
{
    // A second argument of true hands no news to KsxNews, as the news test shows.
    ASSERT_TRUE(grid->updateAppsGridWithJSONStr(sampleGrid(), true));
    ASSERT_EQ(grid->appsGridGroups().size(), 2u);
    // The item without "friendId" is skipped.
    EXPECT_EQ(grid->appsGridGroups()[0]->appsGridItems().size(), 6u);
    // 18 items across both groups, six of them in the featured group.
    EXPECT_EQ(grid->allGridItems().size(), 18u);
    const auto featured = ids(grid->appsGridGroups()[0]->appsGridItems());
    EXPECT_EQ(featured[0], "ksxnewsdesk");
    EXPECT_EQ(featured[1], "ksxnewsdeskpro");
    // The first two featured items get positions -100 and -99.
    EXPECT_EQ(grid->appsGridGroups()[0]->appsGridItems()[0]->positionInGrid(), -100);
    EXPECT_EQ(grid->appsGridGroups()[0]->appsGridItems()[1]->positionInGrid(), -99);
    EXPECT_TRUE(grid->appsGridGroups()[0]->appsGridItems()[0]->giftIconEnabled());

    EXPECT_EQ(grid->adProvidersList(),
              QStringList({"iad", "inmobi", "mobclix2", "admob", "millenialmedia",
                           "kestrixp:http://127.0.0.1:18080/rest/chumline/v1/housead/"}));
    EXPECT_EQ(grid->aboutFBLink(), "http://www.example.com/fb/%@");
    EXPECT_EQ(grid->pushNotificationsURL(), "http://127.0.0.1:18080/rest/Chumline/v1/push/register/");
    EXPECT_TRUE(grid->arePushNotificationsEnabled());
    EXPECT_TRUE(grid->newsletterSubscriptionCode().isNull());
    EXPECT_EQ(grid->newsletterSubscribeEmail(), "newsletter@example.com");
    EXPECT_EQ(grid->inAppNewsAlertText(), "Watch our new promo clip?");
}

TEST_F(KsxAppsGridDocumentTest, MalformedDocumentsGiveDefaultsWithoutCrashing)
{
    QString deep;
    // Builds 2000 levels of nested objects around a single 1.
    for (int i = 0; i < 2000; ++i)
        deep += "{\"a\":";
    deep += "1";
    for (int i = 0; i < 2000; ++i)
        deep += "}";
    const std::vector<std::pair<const char*, QString>> cases = {
        {"empty text", ""},
        {"null", "null"},
        {"html", "<html><body>proxy login</body></html>"},
        {"top-level array", "[1,2,3]"},
        {"truncated", sampleGrid().left(300)},
        {"wrong types", R"({"appGroups": 7, "adProviderPriority": {"x": 1}, "fbl": 12, "aboutFBUrl": [],
            "pnp": false, "subscribed": true, "giftUrl": null, "promoText": {"a": "b"}})"},
        {"groups of wrong shape", R"({"appGroups": [1, "x", null, [], {"appGroupItems": "nope"},
            {"appGroupItems": [1, {"friendId": 5}, {"friendId": "ksxok", "position": {"a": 1}, "price": [1],
            "ia": 1, "hidden": true, "title": 3, "iconUrl": 9}]}]})"},
        {"huge values", R"({"appGroups": [{"appGroupItems": [{"friendId": "ksxbig", "position": 1e300,
            "price": -1e308}, {"friendId": "ksxbig2", "position": "99999999999999999999", "price": "NaN"}]}]})"},
        {"deep nesting", deep},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        // installGrid gives each case a fresh grid, so no case sees state from another.
        KsxAppsGrid* fresh = &env.installGrid();
        (void)fresh->updateAppsGridWithJSONStr(text, false);
        // The link settings default to "0", while the other settings default to null strings or
        // false.
        EXPECT_EQ(fresh->fbLikeLink(), "0");
        EXPECT_EQ(fresh->aboutFBLink(), "0");
        EXPECT_EQ(fresh->aboutTWLink(), "0");
        EXPECT_TRUE(fresh->pushNotificationsURL().isNull());
        EXPECT_TRUE(fresh->newsletterSubscriptionCode().isNull());
        EXPECT_TRUE(fresh->appStoreGiftUrl().isNull());
        EXPECT_TRUE(fresh->promoText().isNull());
        EXPECT_FALSE(fresh->arePushNotificationsEnabled());
        (void)fresh->getGroupCount();
        (void)fresh->homeGroup();
        (void)fresh->getGridItemButtonImage(fresh->allGridItems());
        // Every item that was read has a non-empty id, so items without a string friendId were
        // dropped.
        for (const auto& item : fresh->allGridItems())
            EXPECT_FALSE(item->appId().isEmpty());
    }
}

// Objects stand where arrays are expected: "appGroups" and "appGroupItems" each read as one entry.
// " 12abc" gives 12 and "0.99x" gives 0.99. ia as a number does not mark the app installed, "yes"
// does not hide it, a numeric title reads as null, and non-string ad providers are dropped.
TEST_F(KsxAppsGridDocumentTest, WrongTypesInsideGroupsReadAsAbsent)
{
    (void)grid->updateAppsGridWithJSONStr(R"({"appGroups": {"id": 7, "appGroupItems": {"friendId": "ksxok",
        "position": " 12abc", "price": "0.99x", "ia": 1, "hidden": "yes", "title": 3}},
        "adProviderPriority": ["admob", 5, null, "iad"], "adProviderPriority2": 1})",
                                          true);
    ASSERT_EQ(grid->appsGridGroups().size(), 1u);
    EXPECT_EQ(grid->appsGridGroups()[0]->groupId(), QJsonValue(7));
    const auto& item = grid->allGridItems().at(0);
    EXPECT_EQ(item->positionInGrid(), 12);
    EXPECT_FLOAT_EQ(item->price(), 0.99f);
    EXPECT_FALSE(item->wasAppInstalledOnDevice());
    EXPECT_FALSE(item->isAppHidden());
    EXPECT_TRUE(item->title().isNull());
    EXPECT_EQ(grid->adProvidersList(), QStringList({"admob", "iad"}));
}

TEST_F(KsxAppsGridDocumentTest, NewsIsHandedOnOnlyWithFreshData)
{
    auto news = std::make_unique<RecordingNews>();
    // The recorder pointer stays usable after the move because env now owns the object.
    RecordingNews* recorder = news.get();
    env.installNews(std::move(news));
    (void)grid->updateAppsGridWithJSONStr(sampleGrid(), true);
    EXPECT_TRUE(recorder->handed.empty());
    (void)grid->updateAppsGridWithJSONStr("{}", false);
    ASSERT_EQ(recorder->handed.size(), 1u);
    EXPECT_TRUE(recorder->handed[0].isUndefined());
    (void)grid->updateAppsGridWithJSONStr(sampleGrid(), false);
    ASSERT_EQ(recorder->handed.size(), 2u);
    EXPECT_EQ(recorder->handed[1].toObject()["appId"], "ksxgamma");
}

TEST_F(KsxAppsGridDocumentTest, ADocumentThatDoesNotParseEmptiesOnlyTheGroups)
{
    ASSERT_TRUE(grid->updateAppsGridWithJSONStr(sampleGrid(), true));
    const auto items = ids(grid->allGridItems());
    ASSERT_FALSE(items.empty());
    // The failed parse empties the groups and the page count, but keeps the settings, such as
    // aboutTWLink, and the flat item list.
    EXPECT_FALSE(grid->updateAppsGridWithJSONStr("<html>", false));
    EXPECT_TRUE(grid->appsGridGroups().empty());
    EXPECT_EQ(grid->getGroupCount(), 0);
    EXPECT_EQ(grid->aboutTWLink(), "http://www.example.com/twitter-page");
    EXPECT_EQ(ids(grid->allGridItems()), items);
}

// What "Grid2.json" may be besides a document: each is left unread at once, and the model stays.
TEST_F(KsxAppsGridDocumentTest, TheCacheIsReadOnlyFromASmallRegularFile)
{
    const QString path = KsxAppsGrid::dataFilePath();
    // Each row turns the data file path into something other than a small regular file.
    // updateAppsGridFromFile must return false within two seconds and leave no items. A blocking
    // read of /dev/zero or a FIFO would exceed that limit.
    const std::vector<std::pair<const char*, std::function<void()>>> rows = {
        {"a symlink to /dev/zero", [&] { ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(path)), 0); }},
        {"a symlink to /dev/urandom",
         [&] { ASSERT_EQ(::symlink("/dev/urandom", QFile::encodeName(path)), 0); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path), 0600), 0); }},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(path)); }},
        {"a document past the size limit",
         [&] {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(sampleGrid().toUtf8());
             // Pads the file to one byte past kMaximumDocumentSize.
             ASSERT_TRUE(f.resize(KsxAppsGrid::kMaximumDocumentSize + 1));
         }},
    };
    for (const auto& [name, make] : rows) {
        SCOPED_TRACE(name);
        // Both calls are needed because the previous row may have left a file, a link or a folder
        // behind.
        QFile::remove(path);
        QDir(path).removeRecursively();
        make();
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(grid->updateAppsGridFromFile());
        EXPECT_TRUE(grid->getGridItems().empty());
        EXPECT_LT(timer.elapsed(), 2000);
    }
    QDir(path).removeRecursively();
    // A normal file holding the sample does load, so the failures above do not come from the path
    // itself.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(sampleGrid().toUtf8());
    f.close();
    EXPECT_TRUE(grid->updateAppsGridFromFile());
    EXPECT_FALSE(grid->getGridItems().empty());
}

TEST_F(KsxAppsGridDocumentTest, EditionsAreShownByWhatIsInstalled)
{
    // Free and paid editions of ksxnewsdesk and of ksxother, plus ksxgone, which is hidden by "1"
    // and never shown in any case.
    const QString doc = R"({"appGroups": [{"appGroupItems": [
        {"friendId": "ksxnewsdesk", "price": 0, "appClassId": "own"},
        {"friendId": "ksxnewsdeskpro", "price": 1, "appClassId": "own", "position": 40},
        {"friendId": "ksxother", "price": 0, "appClassId": "other", "position": 1},
        {"friendId": "ksxotherpaid", "price": 1, "appClassId": "other", "position": 2},
        {"friendId": "ksxgone", "price": 0, "hidden": "1", "appClassId": "other", "position": 3}]}]})";
    struct Case
    {
        std::set<QString> installed;
        std::vector<QString> shown;
    };
    // With nothing installed, the free editions show. An installed paid edition shows instead of
    // its free one. With the free ksxnewsdesk installed, both of its editions show.
    const std::vector<Case> cases = {
        {{}, {"ksxnewsdesk", "ksxother"}},
        {{"ksxotherpaid"}, {"ksxnewsdesk", "ksxotherpaid"}},
        {{"ksxnewsdeskpro"}, {"ksxnewsdeskpro", "ksxother"}},
        {{"ksxnewsdesk"}, {"ksxnewsdesk", "ksxnewsdeskpro", "ksxother"}},
    };
    for (const Case& c : cases) {
        // The checker reads c by reference and is replaced on each pass; the document is parsed
        // again so that hiding is worked out anew.
        KsxAppsGridItem::setInstalledAppChecker([&](const QString& id) { return c.installed.count(id) > 0; });
        (void)grid->updateAppsGridWithJSONStr(doc, true);
        std::vector<QString> shown;
        for (const auto& item : grid->allGridItems()) {
            if (!item->isAppHidden())
                shown.push_back(item->appId());
        }
        EXPECT_EQ(shown, c.shown) << (c.installed.empty() ? "nothing" : c.installed.begin()->toStdString());
    }
}

TEST_F(KsxAppsGridDocumentTest, LongGroupsAreSplitIntoPages)
{
    ASSERT_TRUE(grid->updateAppsGridWithJSONStr(sampleGrid(), true));
    // Phone in landscape: 8 to a page; the featured group (6 items, one hidden) is one page.
    EXPECT_EQ(grid->getGroupCount(), 3);
    EXPECT_EQ(grid->getGridItemsForPage(1)->size(), 8u);
    EXPECT_EQ(grid->getGridItemsForPage(2)->size(), 4u);
    EXPECT_FALSE(grid->getGridItemsForPage(3).has_value());
    EXPECT_EQ(grid->getGridItemsForPage(-1)->size(), 18u);
    EXPECT_EQ(grid->homeGroup(), 0);

    platform::Device::setKind(platform::DeviceKind::Tablet);
    EXPECT_EQ(grid->getGroupCount(), 3);
    // A tablet fits 9 to a page, so the 12 items split into 9 and 3 with the same page count.
    EXPECT_EQ(grid->getGridItemsForPage(1)->size(), 9u);
    EXPECT_EQ(grid->getGridItemsForPage(2)->size(), 3u);
}

TEST_F(KsxAppsGridDocumentTest, HomePageHoldsThisApp)
{
    (void)grid->updateAppsGridWithJSONStr(
        R"({"appGroups": [{"id": "a", "appGroupItems": [{"friendId": "ksxa"}]},
        {"id": "b", "appGroupItems": [{"friendId": "ksxb"}, {"friendId": "ksxnewsdesk"}]}]})",
        false);
    // homeGroup is the index of the group holding ksxnewsdesk, which is group "b" at index 1.
    EXPECT_EQ(grid->homeGroup(), 1);
}

TEST_F(KsxAppsGridDocumentTest, RetinaImageAddresses)
{
    platform::Device::setKind(platform::DeviceKind::PhoneRetina);
    // On a retina phone, only the size numbers in the file name double, and an icon name without
    // them stays as it is. A plain phone leaves every address unchanged.
    EXPECT_EQ(KsxAppsGrid::getRetinaImageUrl("http://h/57/icon_57_57.png", true),
              "http://h/57/icon_114_114.png");
    EXPECT_EQ(KsxAppsGrid::getRetinaImageUrl("http://h/57/icon.png", true), "http://h/57/icon.png");
    EXPECT_EQ(KsxAppsGrid::getRetinaImageUrl("http://h/b/btn_60.png", false), "http://h/b/btn_120.png");
    platform::Device::setKind(platform::DeviceKind::Phone);
    EXPECT_EQ(KsxAppsGrid::getRetinaImageUrl("http://h/57/icon_57.png", true), "http://h/57/icon_57.png");
    EXPECT_EQ(KsxAppsGrid::getRetinaImageUrl("http://h/b/btn_120.png", false), "http://h/b/btn_120.png");
}

TEST_F(KsxAppsGridDocumentTest, OwnUrlSchemeFollowsTheBundle)
{
    // Builds bundle info whose URL types list the given schemes, or an empty list when none are
    // given.
    auto bundle = [](const QVariantList& schemes) {
        QVariantMap info = KsxAppsGridItem::defaultBundleInfo();
        info["CFBundleURLTypes"] =
            schemes.isEmpty() ? QVariantList{} : QVariantList{QVariantMap{{"CFBundleURLSchemes", schemes}}};
        return info;
    };
    KsxAppsGridItem::setBundleInfo(bundle({"fb123", "plain"}));
    // fb123 is passed over and ksxown is preferred to plain. With no schemes, the bundle id is
    // used, and the default bundle gives ksxnewsdesk.
    EXPECT_EQ(KsxAppsGridItem::getAppURLScheme(), "plain");
    KsxAppsGridItem::setBundleInfo(bundle({"plain", "ksxown"}));
    EXPECT_EQ(KsxAppsGridItem::getAppURLScheme(), "ksxown");
    KsxAppsGridItem::setBundleInfo(bundle({}));
    EXPECT_EQ(KsxAppsGridItem::getAppURLScheme(), KsxAppsGridItem::getBundleID());
    KsxAppsGridItem::setBundleInfo(KsxAppsGridItem::defaultBundleInfo());
    EXPECT_EQ(KsxAppsGridItem::getAppURLScheme(), "ksxnewsdesk");
}

TEST_F(KsxAppsGridDocumentTest, GiftLinksFillOnlyTheOnePlaceholder)
{
    // Only "%@" is replaced, by the value of the store address's id parameter, which is read
    // whatever its case. Other % sequences stay as they are. The result is null when the template
    // lacks "%@", when the store address has no id, or when the template is null.
    EXPECT_EQ(KsxAppsGridItem::giftUrlFor("http://x/g?id=%@", "http://s/app?ID=123&mt=8"),
              "http://x/g?id=123");
    EXPECT_EQ(KsxAppsGridItem::giftUrlFor("http://x/%s%n/%@/%d", "http://s/app?id=77"),
              "http://x/%s%n/77/%d");
    EXPECT_TRUE(KsxAppsGridItem::giftUrlFor("http://x/g", "http://s/app?id=77").isNull());
    EXPECT_TRUE(KsxAppsGridItem::giftUrlFor("http://x/%@", "http://s/app").isNull());
    EXPECT_TRUE(KsxAppsGridItem::giftUrlFor(QString(), "http://s/app?id=1").isNull());

    std::vector<QUrl> opened;
    // Records the opened addresses instead of opening them; the opener is cleared at the end of
    // the test.
    platform::Application::shared().setUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    ASSERT_TRUE(grid->updateAppsGridWithJSONStr(sampleGrid(), true));
    EXPECT_TRUE(grid->allGridItems()[0]->openAppStoreGiftUrl());
    EXPECT_TRUE(grid->allGridItems()[0]->openAppStoreUrl());
    ASSERT_EQ(opened.size(), 2u);
    // The gift link for the first sample item, filled with its store id.
    EXPECT_EQ(opened[0].toString(), "http://127.0.0.1:18080/store/gift?id=100000001");
    platform::Application::shared().setUrlOpener({});
}

} // namespace

/*
 * Drives the apps grid screen through PromoTest. loadGrid supplies the grid JSON, and open builds
 * a KsxAppsGridViewController with the fixture as delegate and runs its appear steps. The tests
 * then press buttons, swipe or emit clicks, and inspect pages, item views, recorded events, opened
 * addresses, sent mail and alerts. app and groups build items and groups with the keys the grid
 * reads, and closed counts appGridDidClose calls. TearDown clears the installed-app checker and
 * resets the device kind, because both are static settings.
 */
#include "promotestsupport.h"

#include "ksx/ksxappsgridrowcell.h"
#include "ksx/ksxappsgridviewcontroller.h"
#include "platform/ui/device.h"
#include "platform/ui/imagebutton.h"
#include "platform/ui/imageview.h"

#include <QLabel>

#include <QJsonArray>

using namespace promotest;

namespace {

// Builds one free item whose addresses are derived from id. Entries in extra are inserted
// afterwards and overwrite any default with the same key, as the store title in the badges test
// does.
QJsonObject app(const QString& id, const QJsonObject& extra = {})
{
    QJsonObject item{{"friendId", id},
                     {"title", "App " + id},
                     {"price", 0},
                     {"storeUrl", "http://127.0.0.1:1/store/app?id=" + id},
                     {"iconUrl", "http://127.0.0.1:1/img/icon_" + id + "_57.png"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        item.insert(it.key(), it.value());
    return item;
}

// Item ids are numbered across all groups, not per group. For example, sizes {a,2},{b,1} give app0
// and app1 in a and app2 in b, so every id in the grid is distinct.
QJsonArray groups(const std::vector<std::pair<QString, int>>& sizes)
{
    QJsonArray out;
    int n = 0;
    for (const auto& [title, size] : sizes) {
        QJsonArray items;
        for (int i = 0; i < size; ++i)
            items.append(app(QStringLiteral("app%1").arg(n++)));
        out.append(QJsonObject{{"id", title}, {"title", title}, {"appGroupItems", items}});
    }
    return out;
}

class AppsGridScreenTest : public PromoTest, public KsxAppsGridViewControllerDelegate
{
  protected:
    void SetUp() override
    {
        PromoTest::SetUp();
        // The status bar orientation is fixed for each test before any screen opens.
        platform::Application::shared().setStatusBarOrientation(4);
    }
    void TearDown() override
    {
        KsxAppsGridItem::setInstalledAppChecker({});
        platform::Device::setKind(platform::DeviceKind::Tablet);
        PromoTest::TearDown();
    }
    void appGridDidClose() override { ++closed; }
    // viewWillAppear and viewDidAppear are called in that order, as when the screen is shown.
    // Tests that reopen the grid take a new controller each time.
    std::unique_ptr<KsxAppsGridViewController> open()
    {
        auto grid = std::make_unique<KsxAppsGridViewController>(nullptr);
        grid->setDelegate(this);
        grid->viewWillAppear(false);
        grid->viewDidAppear(false);
        return grid;
    }

    int closed = 0;
};

TEST_F(AppsGridScreenTest, OneAppIsNotWorthAGrid)
{
    // A grid with a single item is not displayed, but one with two items is.
    loadGrid({{"appGroups", groups({{"a", 1}})}});
    EXPECT_FALSE(KsxAppsGridViewController::hasItemsToDisplay());
    loadGrid({{"appGroups", groups({{"a", 2}})}});
    EXPECT_TRUE(KsxAppsGridViewController::hasItemsToDisplay());
}

TEST_F(AppsGridScreenTest, BackgroundsChangeWithTheGroupNotThePage)
{
    const std::vector<std::pair<int, const char*>> names = {
        {0, "default"}, {1, "blue"}, {2, "red"}, {3, "blue"}, {4, "red"}};
    for (const auto& [index, colour] : names) {
        // Index 0 uses the default background, and later indexes alternate blue and red, so 1 and
        // 3 share a name. The first flag selects the ipad name; otherwise the second flag selects
        // the landscape or portrait name.
        EXPECT_EQ(KsxAppsGridViewController::backgroundName(index, true, true),
                  QStringLiteral("ipad-grid-bg-%1.jpg").arg(colour));
        EXPECT_EQ(KsxAppsGridViewController::backgroundName(index, false, true),
                  QStringLiteral("grid-bg-%1-landscape.png").arg(colour));
        EXPECT_EQ(KsxAppsGridViewController::backgroundName(index, false, false),
                  QStringLiteral("grid-bg-%1.png").arg(colour));
    }
    // The second group's 30 items span several pages, giving at least five pages in all. Every
    // page of that group must get index 1, and the fourth group's last page gets index 3.
    loadGrid({{"appGroups", groups({{"first", 3}, {"second", 30}, {"third", 3}, {"fourth", 3}})}});
    const auto& pages = KsxAppsGrid::sharedAppsGrid()->appsGridGroupsPreordered();
    ASSERT_GE(pages.size(), 5u);
    QList<int> indexes;
    for (int page = 0; page < static_cast<int>(pages.size()); ++page)
        indexes << KsxAppsGridViewController::backgroundIndexForPage(pages, page);
    EXPECT_EQ(indexes.first(), 0);
    EXPECT_EQ(indexes.last(), 3);
    EXPECT_EQ(indexes[1], 1) << "the long group's pages share one background";
    EXPECT_EQ(indexes[2], 1);
}

TEST_F(AppsGridScreenTest, ArrowsAndDotsMoveThePagesWithinRange)
{
    loadGrid({{"appGroups", groups({{"a", 3}, {"b", 3}, {"c", 3}})}});
    // Three groups of three items give three pages.
    auto grid = open();
    ASSERT_EQ(grid->numberOfPages(), 3);
    EXPECT_EQ(grid->currentPage(), 0);
    // Back on the first page and forward on the last leave desiredPage unchanged, so paging stays
    // within 0 to 2.
    grid->buttonBack();
    EXPECT_EQ(grid->desiredPage(), 0);
    grid->buttonForward();
    grid->buttonForward();
    EXPECT_EQ(grid->currentPage(), 2);
    grid->buttonForward();
    EXPECT_EQ(grid->desiredPage(), 2);
    grid->buttonPage(1);
    EXPECT_EQ(grid->currentPage(), 1);
    // This counts every GridPageShown event recorded since the screen opened, with its group
    // value.
    EXPECT_EQ(eventValues("GridPageShown", "group").size(), 4);

    // A swipe turns one page; pages load lazily and a memory warning drops the far ones.
    grid->swipe(-1);
    // After one swipe from page 1 to page 0, three pages are loaded. The memory warning then
    // unloads one of them, leaving two.
    EXPECT_EQ(grid->currentPage(), 0);
    EXPECT_EQ(grid->loadedPageCount(), 3);
    grid->didReceiveMemoryWarning();
    EXPECT_EQ(grid->loadedPageCount(), 2);
}

TEST_F(AppsGridScreenTest, RowsHoldThreeOrFourIcons)
{
    loadGrid({{"appGroups", groups({{"a", 9}})}});
    struct Case
    {
        platform::DeviceKind device;
        int perRow;
        int rows;
    };
    // With nine items in one group, the tablet's first page has three rows of three and the
    // phone's has two rows of four. rows() must agree with numberOfRows.
    for (const Case& c :
         {Case{platform::DeviceKind::Tablet, 3, 3}, Case{platform::DeviceKind::Phone, 4, 2}}) {
        platform::Device::setKind(c.device);
        auto grid = open();
        KsxAppsGridTableViewController* page = grid->pageAt(0);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->rowItems(), c.perRow);
        EXPECT_EQ(page->numberOfRows(), c.rows);
        EXPECT_EQ(page->rows().size(), c.rows);
    }
}

TEST_F(AppsGridScreenTest, BadgesGiftsAndTaps)
{
    // The third item's title holds markup characters so the test can check that its label shows
    // them as plain text.
    QJsonArray items{app("ksxnewsdesk"), app("installed"), app("store", {{"title", "Store <b>&</b> co"}})};
    loadGrid(
        {{"appGroups", QJsonArray{QJsonObject{{"id", "g"}, {"title", "Apps"}, {"appGroupItems", items}}}},
         {"promoRichText", QJsonValue::Null}});
    // An item counts as installed when the address passed to the checker starts with installed or
    // ksxnewsdesk.
    KsxAppsGridItem::setInstalledAppChecker(
        [](const QString& url) { return url.startsWith("installed") || url.startsWith("ksxnewsdesk"); });
    auto grid = open();
    // Item views are found by the object name gridItem_ followed by the item's id.
    const auto view = [&](const QString& id) {
        return grid->view()->findChild<KsxAppsGridItemView*>("gridItem_" + id);
    };
    ASSERT_TRUE(view("installed"));
    EXPECT_FALSE(view("installed")->installedBadge()->isHidden());
    EXPECT_TRUE(view("store")->installedBadge()->isHidden());
    // This app's own item offers to tell a friend, and then shows no badge.
    ASSERT_TRUE(view("ksxnewsdesk")->giftButton());
    EXPECT_FALSE(view("ksxnewsdesk")->giftButton()->isHidden());
    EXPECT_TRUE(view("ksxnewsdesk")->installedBadge()->isHidden());
    // Plain text keeps the server's title markup from being rendered in the label.
    EXPECT_EQ(view("store")->iconLabel()->textFormat(), Qt::PlainText);

    // The gift of a free app goes straight to the tell-a-friend mail.
    emit view("ksxnewsdesk")->giftButton()->clicked();
    // The message is composed at the click itself. settle then lets the sent event and the
    // confirmation alert arrive.
    ASSERT_EQ(mail.messages().size(), 1);
    EXPECT_EQ(mail.messages()[0].subject, "Check out App ksxnewsdesk");
    EXPECT_TRUE(mail.messages()[0].bodyIsHTML);
    EXPECT_TRUE(mail.messages()[0].body.contains("<a href=\"http://127.0.0.1:1/store/app?id=ksxnewsdesk\">"));
    settle();
    EXPECT_EQ(eventValues("GridTellAFriendEmailSent", "").size(), 1);
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0]->message(), "Mail was sent.");
    // The alert is dismissed so it does not appear in later alerts() checks.
    alerts()[0]->dismissWithClickedButtonIndex(0);

    // This app's own icon closes the grid and opens nothing.
    emit view("ksxnewsdesk")->iconButton()->clicked();
    // Tapping this program's own icon closes the grid without opening an address, and the tap is
    // logged as on device.
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(eventValues("GridIconClicked", "appName").last(), "ksxnewsdesk on device");

    // An app from the store opens its store page.
    grid = open();
    // A fresh controller is needed because the previous one closed. The store item's tap opens its
    // store address, closes the grid again and is logged as in store.
    emit grid->view()->findChild<KsxAppsGridItemView*>("gridItem_store")->iconButton()->clicked();
    EXPECT_EQ(opened, QStringList{"http://127.0.0.1:1/store/app?id=store"});
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(eventValues("GridIconClicked", "appName").last(), "store in store");
}

// Without a browser an app's icon does not just close the grid: the person is told, and gets
// the store page's address to copy.
TEST_F(AppsGridScreenTest, WithoutABrowserAnIconSaysSoAndShowsTheAddress)
{
    // The address is still recorded as opened, and the alert carries that same address as copyable
    // text.
    browser = false;
    QJsonArray items{app("ksxnewsdesk"), app("store")};
    loadGrid(
        {{"appGroups", QJsonArray{QJsonObject{{"id", "g"}, {"title", "Apps"}, {"appGroupItems", items}}}},
         {"promoRichText", QJsonValue::Null}});
    auto grid = open();
    emit grid->view()->findChild<KsxAppsGridItemView*>("gridItem_store")->iconButton()->clicked();
    EXPECT_EQ(opened, QStringList{"http://127.0.0.1:1/store/app?id=store"});
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0]->title(), platform::Application::kNoBrowserTitle);
    EXPECT_EQ(alerts()[0]->copyableText(), "http://127.0.0.1:1/store/app?id=store");
}

TEST_F(AppsGridScreenTest, TheTellAFriendBodyEscapesServerText)
{
    // tellAFriendBody escapes quotes and angle brackets in the icon address, the title and the
    // store address. When promo text is given, it replaces the title and link paragraphs and is
    // inserted unescaped.
    KsxAppsGridItem item("x");
    item.fillFromDictionary(app("x", {{"title", "A <script>"}, {"storeUrl", "http://s/\"><b>"}}));
    const QString plain = KsxAppsGridTableViewController::tellAFriendBody(item, "http://i/\"x", QString());
    EXPECT_EQ(plain, "<p><img src=\"http://i/&quot;x\">A &lt;script&gt;</p>"
                     "<p><a href=\"http://s/&quot;&gt;&lt;b&gt;\">http://s/&quot;&gt;&lt;b&gt;</a></p>");
    EXPECT_EQ(KsxAppsGridTableViewController::tellAFriendBody(item, "http://i", "<b>promo</b>"),
              "<p><img src=\"http://i\"></p><b>promo</b>");
}

TEST_F(AppsGridScreenTest, NoMailProgramSaysSo)
{
    loadGrid({{"appGroups",
               QJsonArray{QJsonObject{{"id", "g"},
                                      {"title", "Apps"},
                                      {"appGroupItems", QJsonArray{app("ksxnewsdesk"), app("b")}}}}}});
    // With mail unavailable, the gift tap raises an alert and composes nothing.
    mail.setCanSendMail(false);
    auto grid = open();
    emit grid->view()->findChild<KsxAppsGridItemView*>("gridItem_ksxnewsdesk")->giftButton()->clicked();
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0]->message(), "Cannot send email, you do not have configured mail client");
    EXPECT_TRUE(mail.messages().isEmpty());
}

} // namespace

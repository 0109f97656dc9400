/*
 * Tests how MediaList builds its Top, New and My lists from the grid's JSON and keeps them in step
 * with the personal list and its report list. It also tests how MediaInfo reads, stores and cleans
 * a record and which addresses it accepts. Each GalleryEnvironment starts the shared lists empty,
 * so one test's loads, likes and reports do not reach the next.
 */
#include "gallerytestsupport.h"

using namespace gallerytest;

namespace {

// One load: the videoLists value, the ids expected in Top and in New, and whether the gallery then
// counts as ready.
struct ListCase
{
    const char* name;
    QJsonValue videoLists;
    QStringList top;
    QStringList fresh;
    bool ready;
};

class MediaListTest : public ::testing::Test
{
  protected:
    GalleryEnvironment env;
};

TEST_F(MediaListTest, BuildsTopAndNewFromTheGridValue)
{
    // Items dropped from a list: a title of only whitespace, a missing video address and a numeric
    // title; the bare number 7 is no item at all.
    QJsonObject spaces = item("blank", "  \n ");
    QJsonObject noAddress = item("noaddr");
    noAddress.remove("videoUrl");
    QJsonObject numericTitle = item("numtitle");
    numericTitle["title"] = 42;
    const std::vector<ListCase> cases = {
        {"absent", QJsonValue(), {}, {}, false},
        {"a string", QJsonValue("lists"), {}, {}, false},
        {"one object stands for a list",
         lists(item("a"), QJsonArray{item("b"), item("c")}),
         {"a"},
         {"b", "c"},
         true},
        {"incomplete items dropped",
         lists(QJsonArray{spaces, item("a"), noAddress, numericTitle, 7}, QJsonValue()),
         {"a"},
         {},
         true},
        {"only New counts as ready", lists(QJsonArray{}, QJsonArray{item("n")}), {}, {"n"}, true},
        {"duplicates kept in order",
         lists(QJsonArray{item("d"), item("e"), item("d")}, {}),
         {"d", "e", "d"},
         {},
         true},
    };
    // The cases run in turn on one environment, so each load must replace what the previous one
    // left.
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        env.lists().updateListWithJson(c.videoLists);
        EXPECT_EQ(ids(*env.lists().listAt(MediaList::Top)), c.top);
        EXPECT_EQ(ids(*env.lists().listAt(MediaList::New)), c.fresh);
        EXPECT_EQ(env.lists().isDataReady(), c.ready);
    }
}

TEST_F(MediaListTest, ItemFieldsAndCountersAreRead)
{
    QJsonObject full = item("v1", "Title");
    // A number given as text is read, 3.0 becomes 3, and a non-numeric text counts as 0.
    full["viewCount"] = "1234";
    full["duration"] = 65;
    full["thumbsUpCount"] = 3.0;
    full["thumbsDownCount"] = "not a number";
    full["promoText"] = "Get it";
    full["promoUrl"] = "http://example.test/app";
    env.lists().updateListWithJson(lists(QJsonArray{full, item("bare")}, {}));
    const auto top = env.lists().listAt(MediaList::Top);
    ASSERT_EQ(top->size(), 2);
    EXPECT_EQ(top->at(0)->viewCount, 1234);
    EXPECT_EQ(top->at(0)->duration, 65);
    EXPECT_EQ(top->at(0)->thumbsUp, 3);
    EXPECT_EQ(top->at(0)->thumbsDown, 0);
    EXPECT_EQ(top->at(0)->promoText, "Get it");
    // A key the item lacks leaves a null string or zero.
    EXPECT_TRUE(top->at(1)->author.isNull());
    EXPECT_EQ(top->at(1)->duration, 0);
}

TEST_F(MediaListTest, ReportedVideosStayOutOfEveryLaterLoad)
{
    auto liked = MediaInfo::fromGridItem(item("mine"));
    env.mine().updateMedia(liked, true, false, false);
    // Reports "bad", which then stays out of Top and New.
    env.mine().mediaReport().updateMedia("bad", false, false, true);
    env.lists().updateListWithJson(lists(QJsonArray{item("bad"), item("good")}, QJsonArray{item("bad")}));
    EXPECT_EQ(ids(*env.lists().listAt(MediaList::Top)), QStringList{"good"});
    EXPECT_TRUE(env.lists().listAt(MediaList::New)->isEmpty());
    // My shows the personal list whatever the load holds.
    EXPECT_EQ(ids(*env.lists().listAt(MediaList::My)), QStringList{"mine"});

    // The My list alone does not make the gallery ready.
    env.lists().updateListWithJson(QJsonValue());
    EXPECT_FALSE(env.lists().isDataReady());
    EXPECT_EQ(ids(*env.lists().listAt(MediaList::My)), QStringList{"mine"});
}

TEST_F(MediaListTest, RemovalTakesEveryEntryAndIsSeenByThePersonalList)
{
    env.mine().updateMedia(MediaInfo::fromGridItem(item("x")), true, false, false);
    env.mine().updateMedia(MediaInfo::fromGridItem(item("y")), true, false, false);
    env.lists().updateListWithJson(
        lists(QJsonArray{item("x"), item("z")}, QJsonArray{item("x"), item("y"), item("x")}));
    // My is the same list object as the personal list, so a change to one shows in the other.
    EXPECT_EQ(env.lists().listAt(MediaList::My), env.mine().myList());

    // Every copy of "x" goes from Top, New and the personal list.
    env.lists().removeMedia("x");
    EXPECT_EQ(ids(*env.lists().listAt(MediaList::Top)), QStringList{"z"});
    EXPECT_EQ(ids(*env.lists().listAt(MediaList::New)), QStringList{"y"});
    EXPECT_EQ(ids(*env.mine().myList()), QStringList{"y"});

    env.lists().removeMediaFromMyList("y");
    // removeMediaFromMyList leaves New alone.
    EXPECT_EQ(ids(*env.lists().listAt(MediaList::New)), QStringList{"y"});
    EXPECT_TRUE(env.mine().myList()->isEmpty());
}

TEST(MediaInfoTest, ArchiveRoundTripAndMissingKeys)
{
    QJsonObject full = item("v9", "Nine");
    full["author"] = "someone";
    full["viewCount"] = 9;
    full["promoUrl"] = "https://example.test/p";
    const auto media = MediaInfo::fromGridItem(full);
    // archive writes a map that unarchive reads back.
    const auto back = MediaInfo::unarchive(media->archive());
    EXPECT_EQ(back->videoId, "v9");
    EXPECT_EQ(back->title, "Nine");
    EXPECT_EQ(back->author, "someone");
    EXPECT_EQ(back->viewCount, 9);
    EXPECT_EQ(back->promoUrl, "https://example.test/p");
    EXPECT_TRUE(back->promoText.isNull());

    // Stored keys carry a k prefix; keys that are missing come back as null strings or zero.
    const auto sparse = MediaInfo::unarchive({{"kvideoId", "only"}});
    EXPECT_EQ(sparse->videoId, "only");
    EXPECT_TRUE(sparse->title.isNull());
    EXPECT_EQ(sparse->thumbsUp, 0);
}

// Texts from the server are drawn as plain text in one direction: what could break a line or
// turn the rest of it around never reaches a label, from the grid or from the personal list.
TEST(MediaInfoTest, ServerTextsLoseControlCharactersAndDirectionOverrides)
{
    // Line breaks, tabs and the line and paragraph separators each become one space, CRLF
    // included. Other control characters and direction marks are dropped, while letters of any
    // script and emoji stay.
    const std::vector<std::pair<QString, QString>> cases = {
        {"plain title", "plain title"},
        {"two\nlines\r\nhere", "two lines here"},
        {"bell\a and \x1b[31mred", "bell and [31mred"},
        {"tab\there", "tab here"},
        {QString::fromUtf8("txt.\u202Egnp.exe"), "txt.gnp.exe"},
        {QString::fromUtf8("a\u2066b\u2067c\u2068d\u2069e\u202Af\u202Bg\u202Ch\u202Di"), "abcdefghi"},
        {QString::fromUtf8("line\u2028para\u2029end"), "line para end"},
        {QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD \u00E9t\u00E9 \U0001F600"),
         QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD \u00E9t\u00E9 \U0001F600")},
        {QString(QChar(0x85)) + "next", "next"},
    };
    for (const auto& [raw, shown] : cases) {
        SCOPED_TRACE(raw.toStdString());
        QJsonObject json = item("v1", raw);
        json["description"] = raw;
        json["author"] = raw;
        json["promoText"] = raw;
        const auto media = MediaInfo::fromGridItem(json);
        EXPECT_EQ(media->title, shown);
        EXPECT_EQ(media->description, shown);
        EXPECT_EQ(media->author, shown);
        EXPECT_EQ(media->promoText, shown);
        // Records read from the personal list's store are cleaned the same way.
        const auto stored = MediaInfo::unarchive({{"kvideoId", "v1"}, {"ktitle", raw}, {"kauthor", raw}});
        EXPECT_EQ(stored->title, shown);
        EXPECT_EQ(stored->author, shown);
    }
}

TEST(MediaInfoTest, OnlyWebAddressesMayBeOpened)
{
    const std::vector<std::pair<const char*, bool>> cases = {
        {"http://example.test/v", true},
        {"https://example.test/v?x=1", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.test/v", false},
        {"", false},
        {"http://", false},
        {"data:text/html,<b>x</b>", false},
    };
    for (const auto& [url, ok] : cases)
        EXPECT_EQ(MediaInfo::isWebAddress(url), ok) << url;
}

} // namespace

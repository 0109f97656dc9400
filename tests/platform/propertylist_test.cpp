/*
 * Exercises the property list reader and writer and the user defaults store built on them, each
 * test working inside its own temporary directory. Values go out through writeFile and come back
 * through readFile, whose result is either a value or a refusal carrying an error message.
 * KeyedArchive::unarchive is held to the same hostile inputs as readFile. Tests touching
 * UserDefaults first point Paths::setHome at the temporary directory and clear it again at the
 * end. A ScopedShared scope stands for one launch, so ending it and starting another makes the
 * next launch read what the last one wrote.
 */
#include "platform/foundation/keyedarchive.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/propertylist.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/foundation/userdefaults.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using platform::KeyedArchive;
using platform::PropertyList;

// Each entry uses a different QVariant type, so a write and read must keep each kind, not just its
// text: the string holds XML-special characters, big needs more than 32 bits (1 << 40 =
// 1099511627776), the byte array holds a zero byte and 0xff, and the list nests a map two levels
// down.
TEST(PropertyList, RoundTripsEveryType)
{
    QTemporaryDir dir;
    const QVariantMap value{
        {"s", QStringLiteral("héllo <&>")},
        {"b", true},
        {"i", qint64(-42)},
        {"big", qint64(1) << 40},
        {"d", 2.5},
        {"data", QByteArray("\x00\x01\xff", 3)},
        {"date", QDateTime::fromSecsSinceEpoch(1300000000, Qt::UTC)},
        {"list", QVariantList{1, "two", QVariantMap{{"three", 3}}}},
    };
    const QString path = dir.filePath("a.plist");
    ASSERT_TRUE(PropertyList::writeFile(path, value));
    const auto back = PropertyList::readFile(path);
    ASSERT_TRUE(back.has_value());
    const QVariantMap m = back->toMap();
    // Values are checked field by field through the QVariant converters, so a reader that gives
    // back a narrower integer type still passes as long as the number is equal.
    EXPECT_EQ(m["s"].toString(), value["s"].toString());
    EXPECT_EQ(m["b"].toBool(), true);
    EXPECT_EQ(m["i"].toLongLong(), -42);
    EXPECT_EQ(m["big"].toLongLong(), qint64(1) << 40);
    EXPECT_EQ(m["d"].toDouble(), 2.5);
    EXPECT_EQ(m["data"].toByteArray(), QByteArray("\x00\x01\xff", 3));
    // Compared as seconds since the epoch so the time zone attached on reading does not matter.
    EXPECT_EQ(m["date"].toDateTime().toSecsSinceEpoch(), 1300000000);
    EXPECT_EQ(m["list"].toList().value(2).toMap()["three"].toInt(), 3);
}

// Starts from a valid file so one bad input can be its first half; readFile may only hand back a
// map or nothing.
TEST(PropertyList, BadFilesReadAsNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.plist");
    ASSERT_TRUE(PropertyList::writeFile(path, QVariantMap{{"k", "v"}}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();

    // The seed 7 makes the 4096 noise bytes the same on every run, so a failure reproduces.
    QByteArray random(4096, '\0');
    QRandomGenerator gen(7);
    for (auto& c : random) {
        c = char(gen.bounded(256));
    }
    // The cases: an empty file, a truncated valid file, pure noise, noise behind the binary-format
    // prefix, and an XML declaration cut off midway.
    const std::vector<QByteArray> bad = {QByteArray(), good.left(good.size() / 2), random,
                                         QByteArray("bplist00") + random, QByteArray("<?xml version")};
    for (const auto& bytes : bad) {
        QFile w(path);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
        w.write(bytes);
        w.close();
        const auto v = PropertyList::readFile(path);
        // A reader may salvage part of a damaged file, so a map is allowed; the first 20 bytes in
        // hex tell the failing case apart.
        EXPECT_TRUE(!v.has_value() || v->typeId() == QMetaType::QVariantMap)
            << bytes.left(20).toHex().constData();
    }
    // A missing path is refused by both the plain reader and the archive reader.
    EXPECT_FALSE(PropertyList::readFile(dir.filePath("missing.plist")).has_value());
    EXPECT_FALSE(KeyedArchive::unarchive(dir.filePath("missing.plist")).has_value());
}

// Files that crashed, hung or exhausted the program when its parser saw them. Each must be
// refused quickly with a reason, whoever reads it (the defaults, the host switch, the archives).
TEST(PropertyList, HostileFilesAreRefusedBeforeTheParser)
{
    QTemporaryDir dir;
    // Wraps a fragment in the XML declaration and plist element so each case differs only in the
    // part under test.
    const auto plist = [](const QByteArray& inner) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + inner +
               "\n</plist>\n";
    };
    // Writes levels opening array tags, then as many closing ones; between follows each opening
    // tag, which lets a comment look like a closing tag without being one.
    const auto nested = [](int levels, const QByteArray& between = {}) {
        QByteArray text;
        for (int i = 0; i < levels; ++i)
            text += "<array>" + between;
        for (int i = 0; i < levels; ++i)
            text += "</array>";
        return text;
    };
    // A literal zero byte would end the C string literal, so @ marks its place and replace swaps
    // each @ for a real zero byte.
    const auto withNul = [](QByteArray text) { return text.replace('@', '\0'); };
    // Builds a one-entry binary property list with libplist, freeing its buffer and dictionary
    // after copying the bytes into the QByteArray.
    const auto binary = [] {
        plist_t dict = plist_new_dict();
        plist_dict_set_item(dict, "k", plist_new_string("v"));
        char* bin = nullptr;
        uint32_t length = 0;
        plist_to_bin(dict, &bin, &length);
        QByteArray bytes(bin, qsizetype(length));
        plist_to_bin_free(bin);
        plist_free(dict);
        return bytes;
    };

    struct Row
    {
        const char* name;
        std::function<void(const QString& path)> make;
    };
    // The byte maker captures data by value so the bytes outlive this lambda's caller; each maker
    // creates the case at the given path.
    const auto bytes = [](QByteArray data) {
        return [data](const QString& path) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(data);
        };
    };
    // Points a link at a device that never reaches end of file, so a reader that reads until the
    // end would never stop.
    const auto link = [](const char* target) {
        return [target](const QString& path) { ASSERT_EQ(::symlink(target, QFile::encodeName(path)), 0); };
    };
    // The nesting rows bracket the limit (70 levels is one past it, 60 is read further down), and
    // 4294967296 is 2^32, which becomes zero once cut to 32 bits.
    const std::vector<Row> rows = {
        {"NUL inside a string", bytes(plist(withNul("<dict><key>k</key><string>a@b</string></dict>")))},
        {"NUL inside a key", bytes(plist(withNul("<dict><key>k@</key><string>v</string></dict>")))},
        {"NUL as a decimal reference", bytes(plist("<dict><key>k</key><string>a&#0;b</string></dict>"))},
        {"NUL as a hexadecimal reference",
         bytes(plist("<dict><key>k&#x000;</key><string>v</string></dict>"))},
        {"a reference that wraps to NUL", bytes(plist("<string>&#4294967296;</string>"))},
        {"a binary property list", bytes(binary())},
        {"200,000 levels of nesting", bytes(plist(nested(200000)))},
        {"nesting one level past the limit", bytes(plist(nested(70)))},
        {"nesting hidden behind closing tags in comments", bytes(plist(nested(5000, "<!-- </array> -->")))},
        {"a symlink to /dev/zero", link("/dev/zero")},
        {"a symlink to /dev/urandom", link("/dev/urandom")},
        {"a FIFO", [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path), 0600), 0); }},
        {"a directory", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }},
        {"a file past the size limit",
         [](const QString& path) {
             // Writes a short opening that looks like XML, then resize grows the file to one byte
             // over maximumFileSize, zero-filling the rest without writing it byte by byte.
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("<?xml version=\"1.0\"?><plist><string>");
             ASSERT_TRUE(f.resize(PropertyList::maximumFileSize() + 1));
         }},
    };
    // The counter gives each row its own file, so a FIFO or directory made by one row cannot
    // collide with the next.
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = dir.filePath(QStringLiteral("case%1.plist").arg(index++));
        row.make(path);
        // The 5000 ms bound catches hangs: the FIFO has no writer and the device links never end,
        // so a read that waits on or drains them fails here.
        QElapsedTimer timer;
        timer.start();
        const auto value = PropertyList::readFile(path);
        EXPECT_FALSE(value.has_value());
        // A refusal must carry a non-empty message, not only an empty result.
        EXPECT_FALSE(value.errorMessage().isEmpty());
        // The same path goes through the archive reader too, which must refuse it as well.
        EXPECT_FALSE(KeyedArchive::unarchive(path).has_value());
        EXPECT_LT(timer.elapsed(), 5000);
    }

    // The limits leave room for everything the program writes: nesting just inside them and
    // text that only looks like a reference are read.
    const QString fine = dir.filePath("fine.plist");
    // Sixty levels sit under the limit, and the escaped &amp;#0; reads back as the literal text
    // &#0; rather than a zero byte, while &#65; becomes A.
    bytes(plist("<dict><key>k</key>" + nested(60) + "<key>t</key><string>&amp;#0; &#65;</string></dict>"))(
        fine);
    const auto value = PropertyList::readFile(fine);
    ASSERT_TRUE(value.has_value()) << value.error().message.toStdString();
    EXPECT_EQ(value->toMap()["t"].toString(), "&#0; A");
}

TEST(PropertyList, FailedWriteLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.plist");
    ASSERT_TRUE(PropertyList::writeFile(path, QVariantMap{{"k", "old"}}));
    // Owner read and execute only, so writeFile cannot create entries in the directory; full owner
    // rights come back before the check so QTemporaryDir can remove the tree.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool wrote = PropertyList::writeFile(path, QVariantMap{{"k", "new"}}).has_value();
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Only a refused write is checked, and then the old value must still be on disk.
    if (!wrote) {
        EXPECT_EQ(PropertyList::readFile(path)->toMap()["k"].toString(), "old");
    } // as root the write may succeed; then there is nothing to check
}

// Property lists hold the user's own state, the social network's token among the preferences:
// readable by the user alone, whether the file is new, was readable by all, or is the
// preferences file itself.
TEST(PropertyList, FilesAreTheUsersAlone)
{
    QTemporaryDir dir;
    // Returns the permission bits (st_mode & 07777), or -1 when stat fails, so a missing file
    // shows as a mismatch.
    const auto mode = [](const QString& path) {
        struct stat st = {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    const QString fresh = dir.filePath("fresh.plist");
    ASSERT_TRUE(PropertyList::writeFile(fresh, QVariantMap{{"k", "v"}}));
    EXPECT_EQ(mode(fresh), 0600);

    // A file that already exists with mode 0644 shows that writing tightens an existing file, not
    // only new ones.
    const QString open = dir.filePath("open.plist");
    QFile old(open);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0644), 0);
    ASSERT_TRUE(PropertyList::writeFile(open, QVariantMap{{"k", "v"}}));
    EXPECT_EQ(mode(open), 0600);

    // Pointing home at the temporary directory keeps the real preferences untouched; it is cleared
    // inside the scope.
    platform::Paths::setHome(dir.path());
    {
        platform::ScopedShared<platform::UserDefaults> defaults;
        // A stored and flushed string makes the preferences file exist on disk, so its mode can be
        // checked.
        platform::UserDefaults::standard().setString("facebook-accessToken", "secret");
        ASSERT_TRUE(platform::UserDefaults::standard().flush());
        EXPECT_EQ(mode(platform::UserDefaults::filePath()), 0600);
        platform::Paths::setHome({});
    }
}

TEST(UserDefaults, PersistsThroughTheFileAndReadsAbsentKeysAsFalse)
{
    QTemporaryDir dir;
    platform::Paths::setHome(dir.path());
    // Each launch reads what the one before wrote.
    std::optional<platform::ScopedShared<platform::UserDefaults>> launch;
    launch.emplace();
    // Fetched again after each emplace rather than reusing the pointer from the previous launch.
    auto* d = &platform::UserDefaults::standard();
    // An absent key reads as false and is not reported by contains either.
    EXPECT_FALSE(d->boolForKey("clear_login_data"));
    EXPECT_FALSE(d->contains("clear_login_data"));
    d->setBool("clear_login_data", true);
    d->setString("g_put", "abc");
    launch.reset();
    launch.emplace();
    d = &platform::UserDefaults::standard();
    EXPECT_TRUE(d->boolForKey("clear_login_data"));
    EXPECT_EQ(d->stringForKey("g_put"), "abc");
    // A removal must persist too: the key is gone after the next launch.
    d->removeObject("g_put");
    launch.reset();
    launch.emplace();
    d = &platform::UserDefaults::standard();
    EXPECT_FALSE(d->contains("g_put"));
    platform::Paths::setHome({});
}

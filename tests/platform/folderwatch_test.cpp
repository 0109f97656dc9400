#include "platform/foundation/folderwatch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using platform::FolderWatch;

namespace {

bool put(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile file(path);
    return file.open(mode) && file.write(bytes) == bytes.size();
}

} // namespace

// Each way a file in a watched folder can change is told, by the time the change is made,
// and only for that folder; a folder with no change is not told.
TEST(FolderWatch, TellsEveryKindOfChangeInAWatchedFolderAtOnce)
{
    QTemporaryDir dir;
    const QString watched = dir.filePath("watched");
    const QString other = dir.filePath("other");
    ASSERT_TRUE(QDir().mkpath(watched) && QDir().mkpath(other));
    const QString file = watched + "/frame_0001.png";
    ASSERT_TRUE(put(file, "first"));
    ASSERT_TRUE(put(other + "/x.png", "x"));

    FolderWatch watch;
    ASSERT_TRUE(watch.watch(watched));
    EXPECT_TRUE(watch.isWatched(watched));
    EXPECT_FALSE(watch.isWatched(other));
    EXPECT_TRUE(watch.changed().isEmpty());

    const struct
    {
        const char* what;
        std::function<bool()> change;
    } changes[] = {
        {"written in place", [&] { return put(file, "again", QIODevice::WriteOnly | QIODevice::Truncate); }},
        {"added", [&] { return put(watched + "/frame_0002.png", "second"); }},
        {"replaced by a rename",
         [&] {
             return put(watched + "/new.tmp", "third") && QFile::rename(watched + "/new.tmp", file + ".x");
         }},
        {"its mode changed", [&] { return ::chmod(QFile::encodeName(file).constData(), 0600) == 0; }},
        {"removed", [&] { return QFile::remove(file); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.change());
        EXPECT_EQ(watch.changed(), QSet<QString>{watched});
        EXPECT_TRUE(watch.changed().isEmpty()); // told once
    }
    ASSERT_TRUE(put(other + "/x.png", "changed", QIODevice::WriteOnly | QIODevice::Truncate));
    EXPECT_TRUE(watch.changed().isEmpty());
}

// A folder that does not exist cannot be watched; a watched folder that is removed is told
// once and is not watched any more, so a folder made under its name later is watched anew.
TEST(FolderWatch, AFolderRemovedIsToldAndNotWatchedAnyMore)
{
    QTemporaryDir dir;
    FolderWatch watch;
    EXPECT_FALSE(watch.watch(dir.filePath("missing")));
    EXPECT_FALSE(watch.isWatched(dir.filePath("missing")));

    const QString folder = dir.filePath("clip");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(put(folder + "/a.jpg", "a"));
    ASSERT_TRUE(watch.watch(folder));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_TRUE(watch.changed().contains(folder));
    EXPECT_FALSE(watch.isWatched(folder));
    EXPECT_TRUE(watch.changed().isEmpty());
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(watch.watch(folder));
    ASSERT_TRUE(put(folder + "/b.jpg", "b"));
    EXPECT_EQ(watch.changed(), QSet<QString>{folder});
}

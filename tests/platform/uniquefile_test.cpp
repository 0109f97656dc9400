#include "platform/foundation/paths.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/media/uniquefile.h"
#include "platform/ui/application.h"
#include "platform/ui/singleinstance.h"
#include "support/filesizelimit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using platform::UniqueFile;

namespace {

QStringList everything(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A file whose last change lies well before this run.
void leaveOld(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("half a movie");
    ASSERT_TRUE(f.flush());
    ASSERT_TRUE(
        f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
}

} // namespace

// The counter joins the stem as text: a stem with format markers of its own keeps them.
TEST(UniqueFile, TheSecondFileOfAStemIsNumberedWhateverTheStemHolds)
{
    QTemporaryDir dir;
    for (const QString stem : {"show %2", "%1 show", "100% %L1 done", "Vellumcast video"}) {
        SCOPED_TRACE(stem.toStdString());
        const auto first = UniqueFile::write(dir.path(), stem, "eml", "a");
        const auto second = UniqueFile::write(dir.path(), stem, "eml", "b");
        const auto third = UniqueFile::write(dir.path(), stem, "eml", "c");
        ASSERT_TRUE(first && second && third);
        EXPECT_EQ(QFileInfo(*first).fileName(), stem + ".eml");
        EXPECT_EQ(QFileInfo(*second).fileName(), stem + " 2.eml");
        EXPECT_EQ(QFileInfo(*third).fileName(), stem + " 3.eml");
    }
}

// A disk that fills up while the file is written: the person reads that the disk is full and in
// which of their folders, never the program's own paths or "Unknown error", and nothing is left.
TEST(UniqueFile, AFullDiskIsSaidAsSuchAndLeavesNothingBehind)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("Caches/ksxarc/AR_Video.mp4");
    QDir().mkpath(QFileInfo(source).path());
    QFile src(source);
    ASSERT_TRUE(src.open(QIODevice::WriteOnly));
    src.write(QByteArray(3 << 20, 'm'));
    src.close();
    const QByteArray data(3 << 20, 'e');

    struct Row
    {
        const char* name;
        bool copy;
        rlim_t room;
    };
    const std::vector<Row> rows = {
        {"write, no room at all", false, 0},
        {"write, room for part", false, 100000},
        {"copy, no room at all", true, 0},
        {"copy, room for part", true, (1 << 20) + 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString folder = dir.filePath(QStringLiteral("Videos/Vellumcast %1").arg(row.name));
        QDir().mkpath(folder);
        platform::Result<QString> saved = QString();
        {
            FileSizeLimit limit(row.room);
            saved = row.copy ? UniqueFile::copy(source, folder, "Vellumcast", "mp4")
                             : UniqueFile::write(folder, "Vellumcast", "eml", data);
        }
        ASSERT_FALSE(saved);
        const QString message = saved.errorMessage();
        EXPECT_TRUE(message.contains("disk is full")) << message.toStdString();
        EXPECT_TRUE(message.contains(folder)) << message.toStdString();
        EXPECT_FALSE(message.contains("Caches")) << message.toStdString();
        EXPECT_FALSE(message.contains("Unknown error")) << message.toStdString();
        EXPECT_TRUE(everything(folder).isEmpty()) << everything(folder).join(", ").toStdString();
    }
}

// A folder that cannot be made is named with the system's reason, and what stood in its way
// stays as it was.
TEST(UniqueFile, AFolderThatCannotBeMadeIsSaidWithTheReason)
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath("Videos");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a folder");
    file.close();
    const QString source = dir.filePath("movie.mp4");
    QFile src(source);
    ASSERT_TRUE(src.open(QIODevice::WriteOnly));
    src.write("a movie");
    src.close();

    struct Row
    {
        QString folder;
        const char* reason;
    };
    const std::vector<Row> rows = {
        {blocker, "Not a directory"},
        {blocker + "/Vellumcast", "Not a directory"},
        {dir.filePath(QString(300, 'x')), "File name too long"},
    };
    for (const Row& row : rows) {
        for (const bool copy : {false, true}) {
            SCOPED_TRACE(row.folder.right(40).toStdString() + (copy ? " copy" : " write"));
            const auto saved = copy ? UniqueFile::copy(source, row.folder, "Vellumcast", "mp4")
                                    : UniqueFile::write(row.folder, "Vellumcast", "eml", "mail");
            ASSERT_FALSE(saved);
            EXPECT_EQ(saved.errorMessage(),
                      QStringLiteral("The folder %1 cannot be created (%2).").arg(row.folder, row.reason));
        }
    }
    EXPECT_TRUE(QFileInfo(blocker).isFile());
    QFile kept(blocker);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "not a folder");
}

// Only the hidden files this class writes, and only those of an earlier run, are cleared.
TEST(UniqueFile, TheLeftoversOfAKilledRunAreClearedAndNothingElse)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    leaveOld(dir.filePath(".partial-Ab3dE9"));
    leaveOld(dir.filePath(".partial-zzzzzz"));
    leaveOld(dir.filePath(".partial-short"));
    leaveOld(dir.filePath(".partial-toolong7"));
    leaveOld(dir.filePath("partial-abcdef"));
    leaveOld(dir.filePath("Vellumcast 2026-01-01.mp4"));
    leaveOld(dir.filePath(".hidden-of-someone"));
    QDir().mkpath(dir.filePath(".partial-folder"));
    QFile fresh(dir.filePath(".partial-N0w0n3"));
    ASSERT_TRUE(fresh.open(QIODevice::WriteOnly));
    fresh.close();

    EXPECT_EQ(UniqueFile::removeLeftovers(folder), 2);
    EXPECT_EQ(everything(folder),
              (QStringList{".hidden-of-someone", ".partial-N0w0n3", ".partial-short", ".partial-toolong7",
                           "Vellumcast 2026-01-01.mp4", "partial-abcdef"}));
    EXPECT_TRUE(QFileInfo(dir.filePath(".partial-folder")).isDir());
    EXPECT_EQ(UniqueFile::removeLeftovers(dir.filePath("missing")), 0);
}

// The copy of the program that holds the home clears them as it starts, in the album and in the
// outbox. A process on the same home without the lock leaves them: one of them may be the save
// of the copy that holds it, under way.
TEST(UniqueFile, OnlyTheLaunchOfTheCopyThatHoldsTheHomeClearsTheAlbumAndTheOutbox)
{
    QTemporaryDir home;
    platform::Paths::setHome(home.path());
    const QString album = QDir(platform::Paths::videos()).filePath("Vellumcast");
    const QString outbox = platform::Paths::documentsPath("Outbox");
    QDir().mkpath(album);
    QDir().mkpath(outbox);
    leaveOld(album + "/.partial-a1b2c3");
    leaveOld(outbox + "/.partial-d4e5f6");
    leaveOld(album + "/Vellumcast.mp4");

    {
        platform::ScopedShared<platform::Application> application;
        (void)platform::Application::shared().launch({});
    }
    EXPECT_EQ(everything(album), (QStringList{".partial-a1b2c3", "Vellumcast.mp4"}));
    EXPECT_EQ(everything(outbox), QStringList{".partial-d4e5f6"});

    {
        platform::SingleInstance instance(platform::Paths::preferences());
        ASSERT_EQ(instance.claim(), platform::SingleInstance::Claim::Owner);
        EXPECT_TRUE(platform::SingleInstance::holds(home.path() + "/./Preferences"));
        platform::ScopedShared<platform::Application> application;
        (void)platform::Application::shared().launch({});
    }
    EXPECT_FALSE(platform::SingleInstance::holds(platform::Paths::preferences()));
    EXPECT_EQ(everything(album), QStringList{"Vellumcast.mp4"});
    EXPECT_TRUE(everything(outbox).isEmpty());
    platform::Paths::setHome({});
}

// A save whose temporary file something else deletes meanwhile says so, and saves nothing.
TEST(UniqueFile, ASaveWhoseTemporaryFileIsDeletedSaysSo)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("movie.mp4");
    QFile src(source);
    ASSERT_TRUE(src.open(QIODevice::WriteOnly));
    src.write(QByteArray(48 << 20, 'm'));
    src.close();
    const QString folder = dir.filePath("Videos");
    QDir().mkpath(folder);

    // Another process clears the folder's hidden files while the copy is written.
    std::atomic<bool> saved = false;
    platform::Result<QString> result = QString();
    std::thread save([&] {
        result = UniqueFile::copy(source, folder, "Vellumcast", "mp4");
        saved = true;
    });
    bool deleted = false;
    while (!deleted && !saved) {
        for (const QString& name : QDir(folder).entryList({".partial-*"}, QDir::Files | QDir::Hidden)) {
            deleted = QFile::remove(QDir(folder).filePath(name)) || deleted;
        }
    }
    save.join();
    ASSERT_TRUE(deleted) << "the copy ended before its temporary file was seen";
    ASSERT_FALSE(result);
    EXPECT_EQ(result.errorMessage(), "The file being saved into " + folder +
                                         " was deleted before the save ended; nothing was saved.");
    EXPECT_TRUE(everything(folder).isEmpty()) << everything(folder).join(", ").toStdString();
}

#include "platform/foundation/atomicfile.h"
#include "support/filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// A document the size of a real grid cache.
QByteArray document(char fill, int size = 6600)
{
    return QByteArray(size, fill);
}

TEST(WriteFileAtomically, ReplacesTheFileAndKeepsItsPermissions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/Grid2.json");
    ASSERT_TRUE(platform::writeFileAtomically(path, document('a')));
    EXPECT_EQ(readAll(path), document('a'));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(platform::writeFileAtomically(path, "new"));
    EXPECT_EQ(readAll(path), "new");
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(QDir(dir.filePath("sub")).entryList(QDir::Files | QDir::Hidden), QStringList{"Grid2.json"});
}

// A tmpfs of a few pages, mounted for the scope when the test may mount one.
class SmallFileSystem
{
  public:
    explicit SmallFileSystem(const QString& where) : m_where(QFile::encodeName(where))
    {
        QDir().mkpath(where);
        m_mounted = ::mount("tmpfs", m_where.constData(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(m_where.constData(), MNT_DETACH);
    }
    [[nodiscard]] bool mounted() const { return m_mounted; }

  private:
    QByteArray m_where;
    bool m_mounted = false;
};

// Every way the write can fail part-way: the old file stays byte for byte, the failure is
// reported with a reason, and nothing is left behind beside it.
TEST(WriteFileAtomically, AFailedWriteReportsItAndLeavesTheOldFile)
{
    struct Row
    {
        const char* name;
        // Prepares the failure around `path` (whose folder holds the old file) and writes.
        std::function<platform::Result<void>(const QString& folder, const QString& path)> write;
    };
    const std::vector<Row> rows = {
        // Smaller than a write buffer: a writer that buffers learns of the failure only when it
        // flushes, and must not rename the short file over the good one then.
        {"a file size limit the new data passes",
         [](const QString&, const QString& path) {
             FileSizeLimit limit(4096);
             return platform::writeFileAtomically(path, document('b'));
         }},
        {"the target is a folder's name",
         [](const QString& folder, const QString&) {
             QDir().mkpath(folder + "/taken/x");
             return platform::writeFileAtomically(folder + "/taken", document('b'));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("Grid2.json");
        ASSERT_TRUE(platform::writeFileAtomically(path, document('a')));
        const auto written = row.write(dir.path(), path);
        EXPECT_FALSE(written.has_value());
        EXPECT_FALSE(written.errorMessage().isEmpty());
        EXPECT_EQ(readAll(path), document('a'));
        QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left, QStringList{"Grid2.json"});
    }
}

TEST(WriteFileAtomically, AFullDiskIsAFailureAndTheOldFileStays)
{
    QTemporaryDir dir;
    SmallFileSystem fs(dir.filePath("small"));
    if (!fs.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs the right to mount); the file size limit case "
                        "covers a refused write";
    const QString path = dir.filePath("small/Grid2.json");
    ASSERT_TRUE(platform::writeFileAtomically(path, document('a')));
    // Fill what is left, so the next write runs out of room part-way.
    QFile filler(dir.filePath("small/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    while (filler.write(QByteArray(4096, 'f')) > 0) {
    }
    filler.close();
    // One page left: the new document (6.6 KB, less than a write buffer) runs out of room part-way.
    QFile::resize(dir.filePath("small/filler"), QFileInfo(dir.filePath("small/filler")).size() - 4096);

    const auto written = platform::writeFileAtomically(path, document('b'));
    EXPECT_FALSE(written.has_value());
    EXPECT_EQ(readAll(path), document('a'));
    QStringList left = QDir(dir.filePath("small")).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList{"Grid2.json", "filler"}));
}

} // namespace

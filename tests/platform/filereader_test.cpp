/*
 * Checks that platform::readRegularFile hands back a file's bytes only when the path leads,
 * directly or through a symlink, to a regular file no larger than the limit, and otherwise an
 * error naming the path. Each row makes something at a fresh path under a temporary folder, and
 * the loop reads it and requires an answer within two seconds. So a device or FIFO that blocks or
 * never ends fails the test instead of hanging it.
 */
#include "platform/foundation/filereader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A failed ASSERT here returns only from this helper: the failure is recorded and the write is
// skipped, while the calling row goes on.
void writeBytes(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// What may sit at a path in the home folder, and whether it is read. Whatever it is, the answer
// comes at once and never holds more than the limit.
TEST(ReadRegularFile, ReadsOnlyRegularFilesUpToTheLimit)
{
    QTemporaryDir dir;
    // The limit is inclusive: 100 bytes are read whole, 101 are refused.
    constexpr qint64 kLimit = 100;
    struct Row
    {
        const char* name;
        std::function<void(const QString&)> make;
        std::optional<QByteArray> expected; // nothing: refused
    };
    const std::vector<Row> rows = {
        {"an empty file", [](const QString& p) { writeBytes(p, {}); }, QByteArray()},
        {"a file of exactly the limit", [](const QString& p) { writeBytes(p, QByteArray(kLimit, 'a')); },
         QByteArray(kLimit, 'a')},
        {"a file one byte past the limit",
         [](const QString& p) { writeBytes(p, QByteArray(kLimit + 1, 'a')); }, std::nullopt},
        {"a symlink to a small file",
         [&](const QString& p) {
             writeBytes(dir.filePath("target"), "1024");
             ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath("target")), QFile::encodeName(p)), 0);
         },
         QByteArray("1024")},
        {"a symlink to /dev/zero",
         [](const QString& p) { ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(p)), 0); }, std::nullopt},
        {"a symlink to /dev/urandom",
         [](const QString& p) { ASSERT_EQ(::symlink("/dev/urandom", QFile::encodeName(p)), 0); },
         std::nullopt},
        {"a FIFO nobody writes to",
         [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p), 0600), 0); }, std::nullopt},
        {"a directory", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }, std::nullopt},
        {"a dangling symlink",
         [](const QString& p) { ASSERT_EQ(::symlink("/nonexistent/x", QFile::encodeName(p)), 0); },
         std::nullopt},
        {"nothing", [](const QString&) {}, std::nullopt},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs its own name (case0, case1 and so on): symlink and mkfifo fail on a path
        // that already exists, and the "nothing" row needs a path with nothing at it.
        const QString path = dir.filePath(QStringLiteral("case%1").arg(index++));
        row.make(path);
        QElapsedTimer timer;
        timer.start();
        const auto data = platform::readRegularFile(path, kLimit);
        EXPECT_LT(timer.elapsed(), 2000);
        ASSERT_EQ(data.has_value(), row.expected.has_value()) << data.errorMessage().toStdString();
        if (data)
            EXPECT_EQ(*data, *row.expected);
        else
            EXPECT_TRUE(data.errorMessage().contains(path));
    }
}

} // namespace

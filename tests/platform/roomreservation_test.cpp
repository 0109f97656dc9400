#include "platform/media/roomreservation.h"
#include "support/filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using platform::RoomReservation;

// Only a refusal for want of room counts: a folder that takes no file at all has another fault,
// which the person should read about instead of a full disk. The probe leaves nothing behind.
TEST(RoomReservation, OnlyALackOfRoomCountsAndTheProbeLeavesNothing)
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath("a file");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    constexpr qint64 kMovie = qint64(20) << 20;

    struct Row
    {
        const char* name;
        QString folder;
        std::optional<rlim_t> limit;
        bool lacksRoom;
    };
    const std::vector<Row> rows = {
        {"room enough", dir.path(), std::nullopt, false},
        {"files limited to less than asked", dir.path(), rlim_t(1) << 20, true},
        {"a folder still to be made, on a limited disk", dir.filePath("Caches/ksxarc"), rlim_t(1) << 20,
         true},
        {"a file where the folder goes", blocker + "/ksxarc", std::nullopt, false},
        {"a file where the folder goes, on a limited disk", blocker + "/ksxarc", rlim_t(1) << 20, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bool lacks = false;
        if (row.limit) {
            FileSizeLimit limit(*row.limit);
            lacks = RoomReservation::lacksRoomFor(row.folder, kMovie);
        } else {
            lacks = RoomReservation::lacksRoomFor(row.folder, kMovie);
        }
        EXPECT_EQ(lacks, row.lacksRoom);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"a file"});
    }
}

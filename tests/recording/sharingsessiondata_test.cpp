#include "recording/sharingsessiondata.h"
#include "support/virtualtime.h"

#include <QFile>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

class SharingSessionDataTest : public VirtualTimeTest
{
};

TEST_F(SharingSessionDataTest, ARecordComesBackFromItsArchive)
{
    EXPECT_FALSE(SharingSessionData::unarchive()) << "nothing archived yet";
    SharingSessionData fresh;
    EXPECT_EQ(fresh.shareType, ShareTypeNone);
    EXPECT_FALSE(fresh.isSingleSignOnActive);
    EXPECT_TRUE(fresh.videoPath.isNull() && fresh.youtubeVideoUrl.isNull());

    SharingSessionData d;
    d.shareType = ShareTypeYouTubeLinkToFacebook;
    d.isSingleSignOnActive = true;
    d.videoPath = "/home/u/Caches/ksxarc/AR_Video.mp4";
    d.ytTitle = "Vidéo";
    d.youtubeVideoUrl = "https://video.example/watch?v=1";
    d.youtubeVideoSwfUrl = "https://video.example/v/1&autoplay=1";
    ASSERT_TRUE(d.archive());
    EXPECT_TRUE(SharingSessionData::archivePath().endsWith("/Documents/sharingSettings.plist"));
    const auto back = SharingSessionData::unarchive();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->shareType, ShareTypeYouTubeLinkToFacebook);
    EXPECT_TRUE(back->isSingleSignOnActive);
    EXPECT_EQ(back->videoPath, d.videoPath);
    EXPECT_EQ(back->ytTitle, d.ytTitle);
    EXPECT_TRUE(back->imagePath.isNull());

    SharingSessionData cleared = *back;
    cleared.clearSingleSignOnData();
    EXPECT_EQ(cleared.youtubeVideoUrl, d.youtubeVideoUrl) << "the watch page is kept";
    EXPECT_TRUE(cleared.youtubeVideoSwfUrl.isNull());
    EXPECT_TRUE(cleared.videoPath.isNull());
    EXPECT_EQ(cleared.shareType, ShareTypeNone);
    EXPECT_FALSE(cleared.isSingleSignOnActive);
}

// The share type is stored as its number, as sessions saved earlier hold it; a number that names
// no type, or a value that is no number, reads as no share rather than as a type nothing handles.
TEST_F(SharingSessionDataTest, TheShareTypeIsStoredAsItsNumber)
{
    SharingSessionData d;
    d.shareType = ShareTypeSaveVideo;
    const QVariant stored = d.encode().value("sharingModeKey");
    EXPECT_EQ(stored.typeId(), QMetaType::Int);
    EXPECT_EQ(stored.toInt(), 4);

    const struct
    {
        QVariant stored;
        ShareType read;
    } cases[] = {
        {1, ShareTypeYouTubeVideo},
        {9, ShareTypeYouTubeLinkToFacebook},
        {qlonglong(7), ShareTypeSaveImage},
        {0, ShareTypeNone},
        {10, ShareTypeNone},
        {-1, ShareTypeNone},
        {qlonglong(1) << 32 | 4, ShareTypeNone},
        {"four", ShareTypeNone},
        {QVariant(), ShareTypeNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        QVariantMap archived;
        if (c.stored.isValid()) {
            archived.insert("sharingModeKey", c.stored);
        }
        EXPECT_EQ(SharingSessionData::decode(archived).shareType, c.read);
    }
}

// A process killed at any moment of a write leaves a readable archive: the one before or the
// one being written, never a broken file.
TEST_F(SharingSessionDataTest, AKillDuringAWriteLeavesTheArchiveReadable)
{
    SharingSessionData a;
    a.shareType = ShareTypeFacebookVideo;
    a.ytDescription = QString(400000, 'a');
    SharingSessionData b;
    b.shareType = ShareTypeYouTubeLinkToFacebook;
    b.ytDescription = QString(400000, 'b');
    ASSERT_TRUE(a.archive());
    for (int round = 0; round < 25; ++round) {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            for (int i = 0;; ++i) {
                const char tick = 1;
                if (write(pipeFds[1], &tick, 1) != 1) {
                    _exit(1);
                }
                (void)(i % 2 ? a : b).archive();
            }
        }
        close(pipeFds[1]);
        // Let the child get a few writes in, then cut it off in the middle of the next one.
        char tick = 0;
        for (int i = 0; i <= round % 5; ++i) {
            ASSERT_EQ(read(pipeFds[0], &tick, 1), 1);
        }
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(pipeFds[0]);
        const auto stored = SharingSessionData::unarchive();
        ASSERT_TRUE(stored) << "round " << round;
        EXPECT_TRUE(stored->shareType == ShareTypeFacebookVideo ||
                    stored->shareType == ShareTypeYouTubeLinkToFacebook);
        EXPECT_EQ(stored->ytDescription.size(), 400000);
    }
}

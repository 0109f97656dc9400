// Cancelling an upload halfway hangs up on the server: the movie the person gave up on never
// arrives whole, so the service neither keeps nor publishes it.

#include "ksx/ksxtestsupport.h"
#include "platform/social/desktopvideoserviceclient.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

using platform::DesktopVideoServiceClient;
using platform::VideoUploadEntry;
using platform::VideoUploadResult;

// Large enough that loopback cannot carry it whole before the cancel takes effect.
constexpr qint64 kMovieBytes = 96LL * 1024 * 1024;

} // namespace

TEST(UploadCancel, CancellingTheVideoUploadHalfwayEndsTheTransfer)
{
    ksxtest::MakerApi api;
    ASSERT_TRUE(api.isRunning());
    QTemporaryDir dir;
    QFile file(dir.filePath("AR_Video.mp4"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(kMovieBytes));
    file.close();

    DesktopVideoServiceClient::setHost(api.primary);
    DesktopVideoServiceClient client;
    client.setDeveloperKey(QString(98, QLatin1Char('k')));
    client.setUserCredentials("bob", "pw");
    VideoUploadEntry entry;
    entry.title = "Show";
    entry.filePath = file.fileName();
    entry.mimeType = "video/mp4";
    entry.slug = "AR_Video.mp4";

    bool ended = false;
    qint64 sentAtCancel = -1;
    platform::VideoServiceClient::Ticket ticket = platform::VideoServiceClient::kNoTicket;
    ticket = client.insertEntry(
        entry, client.uploadUrlForUser("default"),
        [&](qint64 sent, qint64 total) {
            if (sentAtCancel < 0 && sent > 0 && sent < total) {
                sentAtCancel = sent;
                client.cancel(ticket);
            }
        },
        [&ended](const VideoUploadResult&) { ended = true; });
    ASSERT_TRUE(ksxtest::waitUntil([&] { return sentAtCancel >= 0; }, 20000));

    // A small upload through the same client is answered after the server is done with the
    // cancelled one; only the small one is kept.
    QFile small(dir.filePath("small.mp4"));
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    small.write(QByteArray(1000, 's'));
    small.close();
    entry.filePath = small.fileName();
    std::optional<VideoUploadResult> second;
    (void)client.insertEntry(entry, client.uploadUrlForUser("default"), {},
                             [&second](const VideoUploadResult& r) { second = r; });
    ASSERT_TRUE(ksxtest::waitUntil([&] { return second.has_value(); }, 20000));
    EXPECT_TRUE(second->ok);
    EXPECT_FALSE(ended);
    const auto uploads = [&api] {
        return QJsonDocument::fromJson(api.control(api.primary, "/__ctl/video/uploads")).array();
    };
    // Loopback carries the rest of a movie that was not cut off in a fraction of this.
    EXPECT_FALSE(ksxtest::waitUntil([&] { return uploads().size() > 1; }, 2000));
    ASSERT_EQ(uploads().size(), 1);
    EXPECT_EQ(uploads()[0].toObject().value("movieSize").toInteger(), 1000);
    api.control(api.primary, "/__ctl/video?reset=1");
}

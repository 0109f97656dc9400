// The gallery's player on the desktop's media stack: a clip from the stand-in plays in place, and
// an address that is no media file offers the browser instead.

#include "gallery/mediaplayerview.h"
#include "ksx/ksxtestsupport.h"

namespace {

TEST(GalleryPlayback, AClipFromTheServerPlaysInPlace)
{
    ksxtest::MakerApi server;
    ASSERT_TRUE(server.isRunning());
    ksxtest::KsxEnvironment env(false);
    MediaPlayerView::setPlaysMedia(true);
    struct Case
    {
        const char* path;
        bool plays;
    };
    for (const Case& c : {Case{"/player/vid0001", true}, Case{"/store/app?id=1", false}}) {
        MediaPlayerView player;
        player.resize(300, 300);
        player.show();
        int loaded = 0;
        QObject::connect(&player, &MediaPlayerView::loaded, [&loaded] { ++loaded; });
        auto media = std::make_shared<MediaInfo>();
        media->videoId = "v";
        media->title = "A clip";
        media->mediaUrl = server.url(server.primary, c.path);
        player.load(media);
        ASSERT_TRUE(ksxtest::waitUntil([&] { return loaded > 0; }, 20000)) << c.path;
        EXPECT_EQ(player.isPlaying(), c.plays) << c.path;
        EXPECT_EQ(player.showsPagePanel(), !c.plays) << c.path;
        player.stop();
    }
}

} // namespace

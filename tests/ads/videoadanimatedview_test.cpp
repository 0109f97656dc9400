#include "ads/ksxvideoadcontroller.h"
#include "ads/videoadanimatedview.h"
#include "engine/framestore.h"
#include "engine/recordingseam.h"
#include "engine/soundanimation.h"
#include "ksx/ksxappsgriditem.h"
#include "platform/foundation/propertylist.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/foundation/trace.h"
#include "platform/services/reachability.h"
#include "platform/ui/application.h"
#include "support/peakmemory.h"
#include "support/testpictures.h"
#include "support/virtualtime.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Server ads are written straight into the cache as a previous launch would have left them: the
// cached list, and for each ad its unpacked frames with the "ready" marker.
struct CachedAd
{
    QString id;
    int frames = 2;
    QString appId = QStringLiteral("ksxother");
    QString link = QStringLiteral("http://maker.test/open");
    int shortCount = 0;
};

class VideoAdAnimatedViewTest : public VirtualTimeTest
{
  protected:
    void SetUp() override
    {
        VirtualTimeTest::SetUp();
        platform::Trace::setSink([this](const QString& kind, const QString& name) {
            if (kind == QLatin1String("animation-start")) {
                clips << name;
            }
        });
        platform::Application::shared().setUrlOpener([this](const QUrl& url) {
            opened << url.toString();
            return true;
        });
        KsxAppsGridItem::setInstalledAppChecker(
            [this](const QString& scheme) { return installed.contains(scheme); });
        makeFrames("newsIntro", 2);
    }
    void TearDown() override
    {
        controller.reset();
        KsxAppsGridItem::setInstalledAppChecker({});
        platform::Application::shared().setUrlOpener({});
        VirtualTimeTest::TearDown();
    }

    // A launch: a fresh list keeper, which reads what the cache holds.
    void launch()
    {
        controller.reset();
        controller.emplace(std::make_unique<KsxVideoAdController>());
    }

    void cacheAds(const std::vector<CachedAd>& ads)
    {
        QVariantList entries;
        for (const CachedAd& ad : ads) {
            QVariantMap first{{"imageURL", "http://maker.test/vads/404/" + ad.id + ".zip"}};
            if (!ad.link.isEmpty()) {
                first.insert("actionURL", ad.link);
            }
            entries << QVariantMap{{"advertisedAppId", ad.appId}, {"ad", QVariantList{first}}};
            const QString dir = home.path() + "/Caches/ksxvad/" + ad.id;
            writeFrames(dir, ad.id, ad.frames);
            QFile(dir + "/vad_e").open(QIODevice::WriteOnly);
            if (ad.shortCount > 0) {
                QFile f(dir + "/short.txt");
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(QByteArray::number(ad.shortCount));
            }
        }
        QDir().mkpath(home.path() + "/Caches/ksxvad");
        ASSERT_TRUE(platform::PropertyList::writeFile(KsxVideoAdController::cachedListPath(),
                                                      QVariantMap{{"ads", entries}}));
    }
    static void writeFrames(const QString& dir, const QString& prefix, int count)
    {
        QDir().mkpath(dir);
        for (int i = 0; i < count; ++i) {
            QImage image(16, 12, QImage::Format_RGB32);
            image.fill(QColor(10 * i, 0, 0));
            image.save(QStringLiteral("%1/%2_%3.jpg").arg(dir, prefix).arg(i), "JPG");
        }
    }

    QStringList clips;
    QStringList opened;
    QStringList installed;
    platform::FakeReachability reachability;
    platform::ScopedShared<platform::Reachability> reachabilityScope{reachability};
    std::optional<platform::ScopedShared<KsxVideoAdController>> controller;
};

} // namespace

TEST_F(VideoAdAnimatedViewTest, AdModePlaysTheIntroAsEveryFourthClip)
{
    cacheAds({{"A"}, {"B"}, {"C"}, {"D"}});
    launch();
    VideoAdAnimatedView view(44);
    view.play();
    advance(9 * 0.2 - 0.05);
    EXPECT_EQ(clips, QStringList({"newsIntro", "A", "B", "C", "newsIntro", "D", "A", "B", "newsIntro"}));
}

TEST_F(VideoAdAnimatedViewTest, WithoutReadyAdsOnlyTheIntroPlays)
{
    for (const bool noList : {true, false}) {
        SCOPED_TRACE(noList ? "no list" : "empty list");
        clips.clear();
        if (!noList) {
            cacheAds({});
        }
        launch();
        VideoAdAnimatedView view(44);
        view.play();
        advance(5 * 0.2 - 0.05);
        EXPECT_EQ(clips, QStringList(5, "newsIntro"));
    }
}

TEST_F(VideoAdAnimatedViewTest, AClipWithoutFramesGivesWayToTheIntro)
{
    cacheAds({{"A"}, {"B", 0}});
    launch();
    VideoAdAnimatedView view(44);
    view.play();
    advance(4 * 0.2 - 0.05);
    EXPECT_EQ(clips, QStringList({"newsIntro", "A", "newsIntro", "A"}));
}

TEST_F(VideoAdAnimatedViewTest, UserVideoLoopsThreeTimesBetweenIntros)
{
    launch();
    writeFrames(home.path() + "/movie", "u", 3);
    const QStringList frames = VideoAdAnimatedView::getAnimationImages(home.path() + "/movie");
    VideoAdAnimatedView view(44, frames);
    view.play();
    advance(3 * 0.3 + 0.2 + 3 * 0.3 + 0.2 - 0.05);
    EXPECT_EQ(clips,
              QStringList({"intro", "intro", "intro", "newsIntro", "intro", "intro", "intro", "newsIntro"}));
}

TEST_F(VideoAdAnimatedViewTest, UserVideoKeepsLoopingWhenTheIntroHasNoFrames)
{
    launch();
    QDir(bundleDir() + "/" + SoundAnimation::getAnimationsFolder() + "newsIntro").removeRecursively();
    writeFrames(home.path() + "/movie", "u", 3);
    VideoAdAnimatedView view(44, VideoAdAnimatedView::getAnimationImages(home.path() + "/movie"));
    view.play();
    advance(6 * 0.3 - 0.05);
    EXPECT_EQ(clips, QStringList(6, "intro"));
}

TEST_F(VideoAdAnimatedViewTest, FramesAreTheFoldersJpegsInNaturalOrder)
{
    const QString dir = home.path() + "/clip";
    QDir().mkpath(dir);
    for (const char* name : {"f10.jpg", "f2.jpg", "f1.jpg", "f02b.jpg", "._f3.jpg", "x.JPG", "y.png",
                             "f100.jpg", "short.txt", "vad_e", "a9.jpg"}) {
        QFile(dir + "/" + name).open(QIODevice::WriteOnly);
    }
    QDir().mkpath(dir + "/sub.jpg");
    QStringList names;
    for (const QString& path : VideoAdAnimatedView::getAnimationImages(dir)) {
        EXPECT_TRUE(path.startsWith(dir + "/"));
        names << path.section('/', -1);
    }
    EXPECT_EQ(names, QStringList({"a9.jpg", "f1.jpg", "f2.jpg", "f02b.jpg", "f10.jpg", "f100.jpg"}));
}

TEST_F(VideoAdAnimatedViewTest, ShortVersionOutsideFullModeAndRebuiltWhenTheModeChanges)
{
    cacheAds({{"A", 8, "ksxa", "http://maker.test/a", 5}});
    launch();
    auto framesOfA = [&] {
        const auto ads = KsxVideoAdController::sharedController()->videoAds();
        return ads.front()->adAnimation() ? int(ads.front()->adAnimation()->images().size()) : -1;
    };
    {
        // Online with the app not installed: full mode, the whole clip.
        VideoAdAnimatedView view(44);
        view.play();
        advance(0.25);
        ASSERT_EQ(clips.last(), "A");
        EXPECT_EQ(framesOfA(), 8);
    }
    {
        // Offline: the short version, built anew.
        reachability.setStatus(platform::NetworkStatus::NotReachable);
        VideoAdAnimatedView view(44);
        view.play();
        advance(0.25);
        ASSERT_EQ(clips.last(), "A");
        EXPECT_EQ(framesOfA(), 5);
    }
}

// The clips loop for as long as the stage shows: the TV has the frames it will play read in the
// background when it is set up (a short clip's first frames only), kept as their files, and
// plays them without reading one again, holding a few of them decoded at a time.
TEST_F(VideoAdAnimatedViewTest, TheClipsAreDecodedAheadOfTheirFirstShowing)
{
    reachability.setStatus(platform::NetworkStatus::NotReachable); // short clips
    cacheAds({{"A", 3}, {"B", 4, "ksxb", "http://maker.test/b", 2}});
    launch();
    SoundAnimation::clearStaticContent();
    FrameStore& store = SoundAnimation::shownFrameStore();
    VideoAdAnimatedView view(44);
    const int frames = 2 + 3 + 2;
    QElapsedTimer waited;
    waited.start();
    while (store.fetchedAhead() < frames && waited.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_EQ(store.fetchedAhead(), frames);
    EXPECT_EQ(store.count(), frames);
    EXPECT_EQ(store.decodes(), 0);
    view.play();
    advance(8 * 0.2);
    EXPECT_EQ(clips.mid(0, 4), QStringList({"newsIntro", "A", "B", "A"}));
    EXPECT_EQ(store.count(), frames);
    EXPECT_GE(store.decodedClipFrames(), 1);
    EXPECT_LE(store.decodedClipFrames(), 8);
}

// A clip's frames come from a downloaded archive: one claiming a size no TV shows is refused
// before it is decoded, whichever decoder takes it, and the TV goes on with the clips.
TEST_F(VideoAdAnimatedViewTest, AFrameClaimingAHugeSizeIsRefusedUndecodedAndTheClipsGoOn)
{
    cacheAds({{"A", 3}});
    const QString dir = home.path() + "/Caches/ksxvad/A";
    for (const auto& [name, bytes] :
         {std::pair{"A_1.jpg", jpegClaiming(30000)}, {"A_2.jpg", hugePngHeader(30000)}}) {
        QFile frame(dir + "/" + name);
        ASSERT_TRUE(frame.open(QIODevice::WriteOnly));
        frame.write(bytes);
    }
    launch();
    SoundAnimation::clearStaticContent();
    FrameStore& store = SoundAnimation::shownFrameStore();
    EXPECT_FALSE(store.image(dir + "/A_0.jpg").isNull());
    EXPECT_TRUE(store.image(dir + "/A_1.jpg").isNull());
    EXPECT_TRUE(store.image(dir + "/A_2.jpg").isNull());

    VideoAdAnimatedView view(44);
    view.play();
    advance(2.0);
    EXPECT_GE(clips.count("A"), 2) << clips.join(", ").toStdString();
}

// What the TV hands the recording: every frame it shows, with the box it fits it into.
class TvSeam : public RecordingSeam
{
  public:
    void addImageInBox(const QString& path, int layer, QRectF box, double, double) override
    {
        if (layer == 44 && !path.isNull()) {
            shown << path;
            boxes << box;
        }
    }
    QStringList shown;
    QList<QRectF> boxes;
};

// A clip whose frames are far larger than the TV (4000 x 4000 pixels, a tiny file each) plays
// within about what a clip of the TV's size costs: each frame is decoded no larger than the
// stage needs, not at 64 MB of pixels, and still shows, in its colour, and goes to the recording
// with the TV's box.
TEST_F(VideoAdAnimatedViewTest, AClipOfFramesFarLargerThanTheTvPlaysInLittleMemory)
{
    constexpr int kFrames = 30;
    cacheAds({{"L", kFrames}});
    const QString dir = home.path() + "/Caches/ksxvad/L";
    const QColor colours[] = {QColor(220, 30, 30), QColor(30, 200, 40), QColor(40, 60, 220)};
    for (int c = 0; c < 3; ++c) {
        const QByteArray jpeg = oneColourJpeg(4000, colours[c]);
        for (int i = c; i < kFrames; i += 3) {
            QFile frame(QStringLiteral("%1/L_%2.jpg").arg(dir).arg(i));
            ASSERT_TRUE(frame.open(QIODevice::WriteOnly));
            ASSERT_EQ(frame.write(jpeg), jpeg.size());
        }
    }
    launch();
    SoundAnimation::clearStaticContent();
    TvSeam seam;
    platform::ScopedShared<RecordingSeam> seamScope{seam};
    ASSERT_TRUE(peakmemory::reset());
    const qint64 before = peakmemory::peak();

    VideoAdAnimatedView view(44);
    const QRect tv(314, 518, 404, 228);
    view.setGeometry(tv);
    view.play();
    advance(0.15); // the intro's two frames
    ASSERT_EQ(clips.value(0), "newsIntro");
    // Every frame of the clip shows, each in its colour, as large as the stage needs at most.
    for (int i = 0; i < kFrames; ++i) {
        SCOPED_TRACE(i);
        advance(0.1);
        ASSERT_EQ(QFileInfo(seam.shown.value(seam.shown.size() - 1)).fileName().toStdString(),
                  QStringLiteral("L_%1.jpg").arg(i).toStdString())
            << QFileInfo(seam.shown.join(",")).fileName().toStdString();
        const QImage& shown = view.image();
        ASSERT_FALSE(shown.isNull());
        EXPECT_LE(shown.width(), 2 * 1024);
        const QColor centre = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        EXPECT_NEAR(centre.red(), colours[i % 3].red(), 12);
        EXPECT_NEAR(centre.green(), colours[i % 3].green(), 12);
        EXPECT_NEAR(centre.blue(), colours[i % 3].blue(), 12);
    }
    advance(4.0); // round again: the intro and the clip
    for (const QRectF& box : seam.boxes) {
        EXPECT_EQ(box, QRectF(tv));
    }
    const qint64 grown = peakmemory::peak() - before;
    // One frame decoded whole is 64 MB; the window of decoded frames alone would hold four. Each
    // showing decodes a frame of 1000 x 1000 pixels, which a sanitizer's quarantine holds on to.
    const qint64 decoded = qint64(seam.shown.size()) * 1000 * 1000 * 4;
    EXPECT_LT(grown, peakmemory::allowedGrowth(qint64(48) << 20, decoded)) << grown / (1 << 20) << " MB";
    EXPECT_EQ(clips.value(1), "L");
    EXPECT_LE(SoundAnimation::shownFrameStore().currentBytes(), SoundAnimation::shownFrameStore().maxBytes());
}

TEST_F(VideoAdAnimatedViewTest, TouchOpensTheLinkOnlyForALinkedClipInFullMode)
{
    cacheAds({{"A", 5, "ksxa", "http://maker.test/a"}, {"B", 5, "ksxb", QString()}});
    launch();
    auto press = [](QWidget& w) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &e);
    };
    {
        VideoAdAnimatedView view(44);
        view.play();
        press(view); // the intro: no link
        advance(0.25);
        ASSERT_EQ(clips.last(), "A");
        press(view);
        advance(0.5);
        ASSERT_EQ(clips.last(), "B");
        press(view); // no link
        EXPECT_EQ(opened, QStringList({"http://maker.test/a"}));
    }
    opened.clear();
    {
        // Offline the clips play short and a touch opens nothing.
        reachability.setStatus(platform::NetworkStatus::NotReachable);
        VideoAdAnimatedView view(44);
        view.play();
        advance(0.25);
        ASSERT_EQ(clips.last(), "A");
        press(view);
    }
    {
        // Nor does a touch on the user's own video.
        writeFrames(home.path() + "/movie", "u", 3);
        VideoAdAnimatedView view(44, VideoAdAnimatedView::getAnimationImages(home.path() + "/movie"));
        view.play();
        press(view);
    }
    EXPECT_TRUE(opened.isEmpty());
}

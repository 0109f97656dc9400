// The TV's frames in the movie: drawn where the TV showed them, fitted into its box as the TV fits
// them, whatever their own size and whatever the device (a retina phone's stage pictures hold two
// pixels to each of the points its places are recorded in), in both kinds of movie; a clip of
// frames far larger than the TV, progressive ones too, is exported within about the memory of a
// clip of the TV's own size, and every one of its frames is in the movie.

#include "recording/animrecording.h"
#include "recording/movieframecomposer.h"
#include "recording/recordingexportjob.h"

#include "platform/foundation/freedmemory.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/media/decodebudget.h"
#include "platform/media/picturedecoder.h"
#include "platform/ui/device.h"
#include "support/movieprobe.h"
#include "support/peakmemory.h"
#include "support/testpictures.h"
#include "support/virtualtime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace {

// A device's stage as the recording has it: its size in points, in which the TV's box is
// recorded, and the size of its pictures.
struct Stage
{
    const char* name;
    platform::DeviceKind kind;
    QSize points;
    QSize pictures;
    QRectF tv;     // points
    QSize tvFrame; // the size the user's own video is cut to for this device's TV
};
const Stage kTablet{"tablet",    platform::DeviceKind::Tablet, {1024, 768},
                    {1024, 768}, {314, 518, 404, 228},         {404, 228}};
const Stage kPhone{"phone",    platform::DeviceKind::Phone, {480, 320},
                   {480, 320}, {157, 216, 168, 94},         {168, 94}};
const Stage kRetina{"phone-retina",      platform::DeviceKind::PhoneRetina,
                    {480, 320},          {960, 640},
                    {157, 216, 168, 94}, {336, 188}};

// The TV's rectangle on the tablet stage, in points.
const QRectF kTvBox = kTablet.tv;
constexpr int kFrames = 30;
// The show: the clip once and half of it again; the recording pads it to whole seconds with its
// last frame.
constexpr int kShowFrames = 35;
const QColor kColours[] = {QColor(220, 30, 30), QColor(30, 200, 40), QColor(40, 60, 220)};
const QColor kStage(128, 128, 128);

enum class Movie { Mp4, Avi };

class TvClipExportTest : public VirtualTimeTest
{
  protected:
    // The program's allocator hands a block of a megabyte or more back to the system when it is
    // freed (main() sets it up): without it each thread's pool would keep the largest block its
    // decodes ever freed, and the peak would measure the pools rather than what decodes at once.
    static void SetUpTestSuite() { platform::returnFreedMemoryToTheSystem(); }
    void SetUp() override
    {
        VirtualTimeTest::SetUp();
        platform::Device::setKind(platform::DeviceKind::Tablet);
    }
    void TearDown() override
    {
        platform::Device::setKind(platform::DeviceKind::Tablet);
        VirtualTimeTest::TearDown();
    }

    // The stage picture of `stage`'s device, one grey, at its pictures' size.
    QString basePicture(const Stage& stage)
    {
        const QString path = bundleDir() + "/stage-" + stage.name + ".jpg";
        if (!QFile::exists(path)) {
            QImage picture(stage.pictures, QImage::Format_RGB32);
            picture.fill(kStage);
            EXPECT_TRUE(picture.save(path, "JPG", 95));
        }
        return path;
    }

    // A clip of `kFrames` one-colour frames of `size`, the colours in turn, as an unpacked
    // video-ad archive holds it; made once per test.
    QStringList writeClip(const QString& name, QSize size, bool progressive = false)
    {
        if (const auto made = m_clips.find(name); made != m_clips.end()) {
            return made->second;
        }
        const QString dir = homeDir() + "/" + name;
        QDir().mkpath(dir);
        QStringList paths;
        for (int c = 0; c < 3; ++c) {
            QByteArray jpeg;
            if (progressive) {
                EXPECT_EQ(size.width(), size.height());
                jpeg = oneColourProgressiveJpeg(size.width(), kColours[c]);
            } else if (size.width() == size.height()) {
                jpeg = oneColourJpeg(size.width(), kColours[c]);
            } else {
                QImage image(size, QImage::Format_RGB32);
                image.fill(kColours[c]);
                image.save(dir + "/frame.jpg", "JPG", 90);
                QFile file(dir + "/frame.jpg");
                file.open(QIODevice::ReadOnly);
                jpeg = file.readAll();
            }
            for (int i = c; i < kFrames; i += 3) {
                QFile frame(QStringLiteral("%1/f%2.jpg").arg(dir).arg(i, 3, 10, QLatin1Char('0')));
                EXPECT_TRUE(frame.open(QIODevice::WriteOnly));
                EXPECT_EQ(frame.write(jpeg), jpeg.size());
            }
        }
        QFile::remove(dir + "/frame.jpg");
        for (int i = 0; i < kFrames; ++i) {
            paths << QStringLiteral("%1/f%2.jpg").arg(dir).arg(i, 3, 10, QLatin1Char('0'));
        }
        m_clips[name] = paths;
        return paths;
    }

    // A show of one stage picture with the TV playing the clip, one frame a frame, recorded on
    // `stage`'s device; its export's growth of the peak memory, or -1 when it failed.
    qint64 exportShowOf(const QStringList& clip, const Stage& stage = kTablet, Movie movie = Movie::Mp4)
    {
        platform::Device::setKind(stage.kind);
        const QString base = basePicture(stage);
        rec = std::make_unique<AnimRecording>();
        rec->setIsFFmpegVideo(movie == Movie::Mp4);
        rec->startRecording();
        const double s = now();
        std::vector<std::int16_t> silence(2205, 0);
        for (int i = 0; i < kShowFrames; ++i) {
            clock->set(s + 0.1 * i);
            rec->addImage(base);
            rec->addImageInBox(clip[i % kFrames], 44, stage.tv, 1.0, 0.0);
            rec->addAudio(silence.data(), 2205);
        }
        clock->set(s + 0.1 * kShowFrames - 0.05);
        rec->stopRecording();
        if (!peakmemory::reset()) {
            return -1;
        }
        const qint64 before = peakmemory::peak();
        const bool made = rec->writeFilesForVideoEncoding(nullptr).has_value();
        const qint64 grown = std::max<qint64>(0, peakmemory::peak() - before);
        // The progress reports posted to the main thread reach the recording while it lives.
        QCoreApplication::processEvents();
        return made ? grown : -1;
    }

    std::unique_ptr<AnimRecording> rec;

  private:
    std::map<QString, QStringList> m_clips;
};

bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

TEST_F(TvClipExportTest, AClipOfHugeFramesIsExportedInTheMemoryOfANormalOneWithEveryFrameInTheTv)
{
    const qint64 normal = exportShowOf(writeClip("normal", QSize(404, 228)));
    ASSERT_GE(normal, 0);
    const qint64 huge = exportShowOf(writeClip("huge", QSize(4000, 4000)));
    ASSERT_GE(huge, 0);
    // One such frame decoded whole is 64 MB; the export once kept each of them.
    EXPECT_LT(huge, normal + (qint64(32) << 20))
        << "normal " << (normal >> 20) << " MB, huge " << (huge >> 20) << " MB";
    EXPECT_LE(rec->exportJob().frames().keptOverlayBytes(), 2 * MovieFrameComposer::kOverlayCacheBytes);

    const std::vector<QImage> movie = movieprobe::pictures(rec->videoRecordingPath());
    ASSERT_EQ(movie.size(), rec->imagePaths().size());
    ASSERT_GE(int(movie.size()), kShowFrames);
    // The movie is the stage at 0.625: the TV's box is (196, 324) to (449, 466), and a square
    // frame fitted into it is 142 pixels wide in its middle, from x 251 to 394.
    for (int i = 0; i < int(movie.size()); ++i) {
        SCOPED_TRACE(i);
        const QImage& picture = movie[std::size_t(i)];
        const QColor colour = kColours[(std::min(i, kShowFrames - 1) % kFrames) % 3];
        EXPECT_TRUE(near(picture.pixelColor(322, 395), colour, 20)) << "the frame in the TV";
        EXPECT_TRUE(near(picture.pixelColor(260, 330), colour, 20)) << "its top left corner";
        EXPECT_TRUE(near(picture.pixelColor(220, 395), kStage, 20)) << "beside it, in the box";
        EXPECT_TRUE(near(picture.pixelColor(322, 300), kStage, 20)) << "above the TV";
        EXPECT_TRUE(near(picture.pixelColor(100, 100), kStage, 20)) << "the stage";
    }
}

// A progressive frame holds the coefficients of all its pixels while it decodes, whatever size it
// is decoded at (some 50 MB at 4000 x 4000): the threads that compose the movie decode such
// frames within the program's decode budget, not one each at once.
TEST_F(TvClipExportTest, AClipOfHugeProgressiveFramesIsExportedWithinTheNormalMemory)
{
    platform::ScopedShared<platform::DecodeBudget> budget;
    const qint64 normal = exportShowOf(writeClip("normal", QSize(404, 228)));
    ASSERT_GE(normal, 0);
    const QStringList clip = writeClip("progressive", QSize(4000, 4000), true);
    QFile first(clip.first());
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const qint64 held = platform::PictureDecoder::jpegCoefficientBytes(first.readAll());
    ASSERT_GT(held, qint64(32) << 20);
    budget->resetCounts();
    const qint64 progressive = exportShowOf(clip);
    ASSERT_GE(progressive, 0);
    // Under a sanitizer every decode's coefficients wait in its quarantine after it.
    EXPECT_LT(progressive,
              peakmemory::allowedGrowth(normal + budget->capacity() + (qint64(16) << 20), kFrames * held))
        << "normal " << (normal >> 20) << " MB, progressive " << (progressive >> 20) << " MB";
    EXPECT_GE(budget->granted(), kFrames) << "every frame's decode is counted";
    EXPECT_LE(budget->peakBytesInUse(), budget->capacity());

    const std::vector<QImage> movie = movieprobe::pictures(rec->videoRecordingPath());
    ASSERT_EQ(movie.size(), rec->imagePaths().size());
    for (int i = 0; i < kShowFrames; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(near(movie[std::size_t(i)].pixelColor(322, 395), kColours[(i % kFrames) % 3], 20));
        EXPECT_TRUE(near(movie[std::size_t(i)].pixelColor(220, 395), kStage, 20));
    }
}

// Where a frame of `frame` pixels shows in a movie of `movie` pixels of `stage`'s show: the TV's
// box in the stage's points, scaled as the movie scales the stage's points, and the frame fitted
// into it with its proportions kept, in the middle.
QRectF fittedIn(const Stage& stage, QSize movie, QSize frame)
{
    const double sx = double(movie.width()) / stage.points.width();
    const double sy = double(movie.height()) / stage.points.height();
    const QRectF box(stage.tv.x() * sx, stage.tv.y() * sy, stage.tv.width() * sx, stage.tv.height() * sy);
    const QSizeF fit = QSizeF(frame).scaled(box.size(), Qt::KeepAspectRatio);
    return {box.x() + (box.width() - fit.width()) / 2, box.y() + (box.height() - fit.height()) / 2,
            fit.width(), fit.height()};
}

// Checks that the frame of the picture's fifth frame lies at `fitted` and the stage around it,
// `margin` pixels from its edges and within `tolerance` of their colours (the AVI's coarser
// compression rings through the whole block of 8 x 8 pixels at an edge).
void expectFrameAt(const QImage& picture, const QRectF& fitted, double margin = 3, int tolerance = 24)
{
    const QColor colour = kColours[4 % 3];
    // A frame too thin for the margin is looked at in its middle.
    const double m = std::min(margin, std::min(fitted.width(), fitted.height()) / 2);
    const QRectF inside = fitted.adjusted(m, m, -m, -m);
    for (const QPointF p : {inside.topLeft(), inside.bottomRight(), inside.center()}) {
        EXPECT_TRUE(near(picture.pixelColor(p.toPoint()), colour, tolerance))
            << "in the frame at " << p.x() << "," << p.y();
    }
    // Just outside the fitted frame, the stage shows; and where the box would be were the stage's
    // points taken for its pictures' pixels.
    const QRectF outside = fitted.adjusted(-5, -5, 5, 5);
    for (const QPointF p : {outside.topLeft(), outside.bottomRight(), fitted.center() / 2}) {
        EXPECT_TRUE(near(picture.pixelColor(p.toPoint()), kStage, tolerance))
            << "the stage at " << p.x() << "," << p.y();
    }
}

// A frame of the TV's own size fills the box; one smaller than the box, or of another shape,
// is fitted as the TV fits it: the movie shows what the stage showed.
TEST_F(TvClipExportTest, EachFrameFillsTheBoxAsFarAsItsProportionsLet)
{
    struct Case
    {
        const char* name;
        QSize size;
        QRect fitted; // in the movie, where the box is (196, 324) to (448, 466)
    };
    for (const Case& c : {Case{"own size", {404, 228}, QRect(196, 324, 253, 143)},
                          Case{"half size", {202, 114}, QRect(196, 324, 253, 143)},
                          Case{"tall", {100, 400}, QRect(305, 324, 36, 143)},
                          Case{"wide and large", {3200, 900}, QRect(196, 359, 253, 71)}}) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(exportShowOf(writeClip(c.name, c.size)), 0);
        const std::vector<QImage> movie = movieprobe::pictures(rec->videoRecordingPath());
        ASSERT_GE(int(movie.size()), kShowFrames);
        expectFrameAt(movie[4], QRectF(c.fitted));
    }
}

// The places and boxes are the stage's points, whatever its pictures hold: on the retina phone
// (pictures of 960 x 640 for 480 x 320 points) the TV's frames are where the stage shows them,
// in the MP4 and the AVI alike, as on the other devices.
TEST_F(TvClipExportTest, TheFramesAreWhereTheStageShowsThemOnEveryDeviceInBothMovies)
{
    // On the retina phone the movie has the stage's points as pixels: the TV is where its box is.
    EXPECT_EQ(fittedIn(kRetina, {480, 320}, kRetina.tvFrame), QRectF(157, 216, 168, 94));
    for (const Stage& stage : {kTablet, kPhone, kRetina}) {
        for (const Movie kind : {Movie::Mp4, Movie::Avi}) {
            for (const auto& [name, size] :
                 {std::pair{"own size", stage.tvFrame}, std::pair{"tall", QSize(100, 400)},
                  std::pair{"wide and large", QSize(3200, 900)}}) {
                SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                                 .arg(stage.name, kind == Movie::Mp4 ? "mp4" : "avi", name)
                                 .toStdString());
                ASSERT_GE(exportShowOf(
                              writeClip(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), size),
                              stage, kind),
                          0);
                const std::vector<QImage> movie = movieprobe::pictures(rec->videoRecordingPath());
                ASSERT_GE(int(movie.size()), kShowFrames);
                const QImage& picture = movie[4];
                EXPECT_EQ(picture.size(), rec->exportJob().exportParameters().size);
                expectFrameAt(picture, fittedIn(stage, picture.size(), size), kind == Movie::Mp4 ? 3 : 8,
                              kind == Movie::Mp4 ? 24 : 40);
            }
        }
    }
    // The whole stage picture of a retina show has the frame at twice its points.
    const AnimLayeredImage& frame = rec->imagePaths()[4];
    const QImage merged = rec->mergeLayers(frame);
    ASSERT_EQ(merged.size(), kRetina.pictures);
    expectFrameAt(merged, fittedIn(kRetina, kRetina.pictures, QSize(3200, 900)));
}

// An overlay recorded without a box is drawn at its own size in the stage's points where it was
// placed, on every device: a retina picture of 64 x 48 pixels is 32 x 24 points, as a plain
// one of 32 x 24 pixels is.
TEST_F(TvClipExportTest, AnOverlayWithoutABoxIsDrawnAtItsSizeInPointsOnEveryDevice)
{
    for (const Stage& stage : {kTablet, kPhone, kRetina}) {
        SCOPED_TRACE(stage.name);
        platform::Device::setKind(stage.kind);
        const double pixelsPerPoint = double(stage.pictures.width()) / stage.points.width();
        const QString badge = bundleDir() + "/badge-" + stage.name + ".jpg";
        QImage picture(QSize(32, 24) * pixelsPerPoint, QImage::Format_RGB32);
        picture.fill(kColours[1]);
        ASSERT_TRUE(picture.save(badge, "JPG", 95));
        AnimLayeredImage frame(basePicture(stage));
        frame.addLayeredImage(AnimRecordingImage{badge, 0, 5, QPointF(100, 60), 1.0f, QSizeF()});
        MovieFrameComposer composer;
        const QSize movie(stage.points * 0.75);
        const QImage composed = composer.composeForMovie(frame, movie, pixelsPerPoint);
        ASSERT_EQ(composed.size(), movie);
        // At 0.75 of the stage's points: (75, 45) to (99, 63).
        expectFrameAt(composed, QRectF(75, 45, 24, 18), 3);
        const QImage merged = composer.mergeLayers(frame, pixelsPerPoint);
        ASSERT_EQ(merged.size(), stage.pictures);
        expectFrameAt(merged, QRectF(QPointF(100, 60) * pixelsPerPoint, QSizeF(32, 24) * pixelsPerPoint), 3);
    }
}

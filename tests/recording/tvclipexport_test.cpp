// The TV's frames in the movie: drawn where the TV showed them, fitted into its box as the TV fits
// them, whatever their own size; a clip of frames far larger than the TV is exported within
// about the memory of a clip of the TV's own size, and every one of its frames is in the movie.

#include "recording/animrecording.h"
#include "recording/movieframecomposer.h"
#include "recording/recordingexportjob.h"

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
#include <memory>

namespace {

// The TV's rectangle on the tablet stage, in points.
const QRectF kTvBox(314, 518, 404, 228);
constexpr int kFrames = 30;
// The show: the clip once and half of it again; the recording pads it to whole seconds with its
// last frame.
constexpr int kShowFrames = 35;
const QColor kColours[] = {QColor(220, 30, 30), QColor(30, 200, 40), QColor(40, 60, 220)};
const QColor kStage(128, 128, 128);

class TvClipExportTest : public VirtualTimeTest
{
  protected:
    void SetUp() override
    {
        VirtualTimeTest::SetUp();
        platform::Device::setKind(platform::DeviceKind::Tablet);
        QImage stage(1024, 768, QImage::Format_RGB32);
        stage.fill(kStage);
        base = bundleDir() + "/stage.jpg";
        ASSERT_TRUE(stage.save(base, "JPG", 95));
    }

    // A clip of `kFrames` one-colour frames of `size`, the colours in turn, as an unpacked
    // video-ad archive holds it.
    QStringList writeClip(const QString& name, QSize size)
    {
        const QString dir = homeDir() + "/" + name;
        QDir().mkpath(dir);
        QStringList paths;
        for (int c = 0; c < 3; ++c) {
            QByteArray jpeg;
            if (size.width() == size.height()) {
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
        return paths;
    }

    // A show of one stage picture with the TV playing the clip, one frame a frame; its export's
    // growth of the peak memory, or -1 when it failed.
    qint64 exportShowOf(const QStringList& clip)
    {
        rec = std::make_unique<AnimRecording>();
        rec->setIsFFmpegVideo(true);
        rec->startRecording();
        const double s = now();
        std::vector<std::int16_t> silence(2205, 0);
        for (int i = 0; i < kShowFrames; ++i) {
            clock->set(s + 0.1 * i);
            rec->addImage(base);
            rec->addImageInBox(clip[i % kFrames], 44, kTvBox, 1.0, 0.0);
            rec->addAudio(silence.data(), 2205);
        }
        clock->set(s + 0.1 * kShowFrames - 0.05);
        rec->stopRecording();
        if (!peakmemory::reset()) {
            return -1;
        }
        const qint64 before = peakmemory::peak();
        const bool made = rec->writeFilesForVideoEncoding(nullptr).has_value();
        const qint64 grown = peakmemory::peak() - before;
        // The progress reports posted to the main thread reach the recording while it lives.
        QCoreApplication::processEvents();
        return made ? grown : -1;
    }

    QString base;
    std::unique_ptr<AnimRecording> rec;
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
        const QImage& picture = movie[4];
        const QColor colour = kColours[4 % 3];
        const QRect inside = c.fitted.adjusted(3, 3, -3, -3);
        for (const QPoint p : {inside.topLeft(), inside.bottomRight(), inside.center()}) {
            EXPECT_TRUE(near(picture.pixelColor(p), colour, 24)) << p.x() << "," << p.y();
        }
        // Just outside the fitted frame, the stage shows.
        const QRect outside = c.fitted.adjusted(-5, -5, 5, 5);
        for (const QPoint p : {outside.topLeft(), outside.bottomRight()}) {
            EXPECT_TRUE(near(picture.pixelColor(p), kStage, 24)) << p.x() << "," << p.y();
        }
    }
}

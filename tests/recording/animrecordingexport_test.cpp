// The movie export of a recorded show: the MP4 and AVI movies, progress, the one export per
// recording, the plain-picture cache, and every failure leaving no movie and the bundle intact.

#include "recording/animrecording.h"

#include "recording/animrecordingmovieexport.h"
#include "recording/mainffmpeg.h"
#include "recording/recordingexportjob.h"

#include "engine/soundanimation.h"
#include "platform/foundation/paths.h"
#include "platform/ui/device.h"
#include "support/filesizelimit.h"
#include "support/movieprobe.h"
#include "support/virtualtime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The mean difference of two pictures of one size, over every colour of every pixel (0 to 255).
double meanDifference(const QImage& a, const QImage& b)
{
    // Pictures of different sizes, or a null first picture, count as wholly different (255, the
    // largest possible mean). A frame that fails to decode therefore fails the caller's bound
    // instead of passing it.
    if (a.size() != b.size() || a.isNull()) {
        return 255;
    }
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        // Each row is read as 32-bit QRgb values, so both pictures must already be in a 32-bit
        // format. Alpha is ignored; only red, green and blue are compared.
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            sum += std::abs(qRed(pa[x]) - qRed(pb[x])) + std::abs(qGreen(pa[x]) - qGreen(pb[x])) +
                   std::abs(qBlue(pa[x]) - qBlue(pb[x]));
        }
    }
    // Divides by three values per pixel. For example, in a 2x2 picture where one pixel differs by
    // 30 in red only, the sum is 30 and the result is 30 / 12 = 2.5.
    return sum / (3.0 * a.width() * a.height());
}

// Names of the files made in a folder while it is watched.
class FolderWatch
{
  public:
    // The descriptor is non-blocking, so the read loop in made() ends with -1 once no events are
    // queued, instead of waiting for the next one.
    explicit FolderWatch(const QString& folder) : m_fd(inotify_init1(IN_NONBLOCK))
    {
        // If inotify cannot start, no watch is added and watching() reports false; the test
        // asserts on that before relying on made().
        if (m_fd >= 0) {
            // IN_CREATE catches files made in the folder. IN_MOVED_TO also catches a file written
            // elsewhere and renamed into it, so neither way of producing a file goes unseen.
            inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO);
        }
    }
    ~FolderWatch()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    // Copying is deleted so that the single descriptor is closed exactly once, by one destructor.
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    [[nodiscard]] bool watching() const { return m_fd >= 0; }
    // Drains the events queued since the watch began or since the last call. Each call returns
    // only names not yet reported, possibly with repeats if one name was both created and moved
    // in.
    [[nodiscard]] QStringList made() const
    {
        QStringList names;
        // The buffer is aligned like inotify_event so the cast below reads the header fields at a
        // proper alignment.
        alignas(inotify_event) char buffer[64 * 1024];
        // The kernel returns whole events per read; the loop repeats until read returns 0 or, with
        // nothing left on the non-blocking descriptor, -1.
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof(buffer))) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                // An event with no name concerns the watched folder itself. Named events carry the
                // file name, null-terminated within its padded length.
                if (event->len > 0) {
                    names += QString::fromLocal8Bit(event->name);
                }
                // Advances past the fixed header and the padded name, which together are the
                // event's full size in the buffer.
                p += sizeof(inotify_event) + event->len;
            }
        }
        return names;
    }

  private:
    int m_fd;
};

// Collects every progress value the export reports, in call order, so tests can check that
// progress only grows and ends at 1.
struct Progress : AnimRecordingDelegate
{
    void updateConvertProgress(float p) override { values.push_back(p); }
    std::vector<float> values;
};

class AnimRecordingExportTest : public VirtualTimeTest
{
  protected:
    void SetUp() override
    {
        VirtualTimeTest::SetUp();
        // frames holds the show's pictures as getImagesFromFolder lists them. recordShow cycles
        // through them, and bundleIntact checks that each still has bytes after an export or
        // deletion.
        makeFrames("show", 25);
        frames = SoundAnimation::getImagesFromFolder("show", "jpg");
        overlay = bundleDir() + "/overlay.png";
        // The overlay is an opaque, 8x8, pure-blue PNG. The merge test relies on its colour and
        // size to know which pixels it covers.
        QImage o(8, 8, QImage::Format_ARGB32);
        o.fill(QColor(0, 0, 255));
        ASSERT_TRUE(o.save(overlay));
        rec = std::make_unique<AnimRecording>();
        // The fixture defaults to the MP4 path; tests pass false for the AVI movie, whose path
        // ends in .avi.
        rec->setIsFFmpegVideo(true);
    }
    void TearDown() override
    {
        rec.reset();
        VirtualTimeTest::TearDown();
    }

    // `seconds` of show: base picture i % 25 in frame i, and an overlay in frames 5 to 14, with
    // a tone as its sound.
    void recordShow(double seconds, const QStringList& base = {})
    {
        // An empty list means the fixture's frames; failure cases pass a copy with one picture
        // swapped out.
        const QStringList pictures = base.isEmpty() ? frames : base;
        rec->startRecording();
        const double s = now();
        std::vector<std::int16_t> tone(2205);
        // Whole tenths of a second only: 2.3 s gives 23 pictures. The recording's own frame count,
        // which the tests assert (30 for 2.3 s), comes from the model.
        for (int i = 0; i < int(seconds * 10); ++i) {
            clock->set(s + 0.1 * i);
            rec->addImage(pictures[i % pictures.size()]);
            // The overlay appears in frame 5 at (4, 2). The empty path at frame 15 hides layer
            // 1000, so exactly frames 5 to 14 need composing.
            if (i == 5) {
                rec->addImage(overlay, 1000, QPointF(4, 2), 1.0f);
            } else if (i == 15) {
                rec->addImage(QString(), 1000, QPointF(), 1.0f);
            }
            // 2205 samples are one 0.1 s frame at 22050 samples per second. An amplitude of 8000
            // stays well inside the int16 range.
            for (int k = 0; k < 2205; ++k) {
                tone[std::size_t(k)] = std::int16_t(8000 * std::sin(k * 0.1));
            }
            rec->addAudio(tone.data(), 2205);
        }
        // The clock is put at the show's end before stopping, so the recorded length is exactly
        // `seconds` regardless of the last picture's time.
        clock->set(s + seconds);
        rec->stopRecording();
    }
    // Runs the export and delivers the progress reports posted to the main thread.
    bool exportMovie()
    {
        // The export succeeds when its result holds a value. Progress reports are posted to the
        // main thread, so processEvents must run before the test reads progress.values.
        const bool ok = rec->writeFilesForVideoEncoding(&progress).has_value();
        QCoreApplication::processEvents();
        return ok;
    }
    // What the export's two folders hold, once the composition folder's deletion has ended.
    [[nodiscard]] static QStringList workFilesLeft()
    {
        // Waits for the background deletion of the moved-aside composition folder, so the listing
        // below does not race with it.
        RecordingExportJob::finishDeletingFolders();
        QStringList left;
        // Entries are named "folder/entry", e.g. "ksxarc/AR_Video.mp4", which is the form the
        // launch-cleanup test compares against.
        for (const QString& folder : {AnimRecording::documentsPathAR(), AnimRecording::layersPathAR()}) {
            // Hidden and System are included so that dot-files and broken symbolic links also
            // count as leftovers.
            for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                              QDir::NoDotAndDotDot)) {
                left << QFileInfo(folder).fileName() + "/" + name;
            }
        }
        return left;
    }
    [[nodiscard]] bool bundleIntact() const
    {
        for (const QString& f : frames) {
            // A bundle picture that was removed or truncated reports size 0. A deletion that
            // followed a link into the bundle would therefore make this false.
            if (QFileInfo(f).size() == 0) {
                return false;
            }
        }
        return QFileInfo(overlay).size() > 0;
    }

    QStringList frames;
    QString overlay;
    std::unique_ptr<AnimRecording> rec;
    Progress progress;
};

// Runs once per device kind; the kind decides the movie's size (tablet 640x480, phone 480x320).
TEST_F(AnimRecordingExportTest, AnMp4MovieHasEveryFrameAtTenPerSecondWithItsAacSound)
{
    struct Case
    {
        platform::DeviceKind device;
        QSize size;
    };
    for (const Case& c :
         {Case{platform::DeviceKind::Tablet, {640, 480}}, Case{platform::DeviceKind::Phone, {480, 320}}}) {
        platform::Device::setKind(c.device);
        // 2.3 s of show makes 30 frames, and the probe must find the same 30 in the movie.
        recordShow(2.3);
        ASSERT_EQ(rec->imagePaths().size(), 30u);
        progress.values.clear();
        ASSERT_TRUE(exportMovie());
        EXPECT_EQ(rec->videoRecordingPath(), platform::Paths::cachesPath("ksxarc/AR_Video.mp4"));
        const auto m = movieprobe::probe(rec->videoRecordingPath());
        EXPECT_EQ(m.videoCodec, "mpeg4");
        EXPECT_EQ(m.pixelFormat, "yuv420p");
        EXPECT_EQ(QSize(m.width, m.height), c.size);
        EXPECT_NEAR(m.frameRate, 10.0, 1e-6);
        EXPECT_EQ(m.videoFrames, 30);
        EXPECT_EQ(m.audioCodec, "aac");
        // 30 frames at 10 per second give 3 s of sound. The tolerance is just over one AAC frame
        // of 1024 samples at 22050 Hz, about 0.047 s.
        EXPECT_NEAR(m.audioSeconds, 3.0, 1.01 * 1024 / 22050); // the encoder's priming frame
        EXPECT_TRUE(rec->isVideoProcessed());
        EXPECT_EQ(rec->processedVideoPath(), rec->videoRecordingPath());

        // Plain frames link to the bundle's own files; the composition folder is gone.
        EXPECT_EQ(QFileInfo(rec->documentsPathAR("AR_0000.jpg")).symLinkTarget(), frames[0]);
        // Frame 29 is linked and frame 30 is absent: the export writes exactly one entry per
        // frame, no more.
        EXPECT_TRUE(QFileInfo(rec->documentsPathAR("AR_0029.jpg")).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(rec->documentsPathAR("AR_0030.jpg")));
        EXPECT_FALSE(QFileInfo::exists(rec->layersPathAR()));

        // Progress only grows and ends at 1 once.
        ASSERT_FALSE(progress.values.empty());
        // is_sorted proves progress never falls. adjacent_find proves no value repeats, so 1.0
        // appears once, at the end.
        EXPECT_TRUE(std::is_sorted(progress.values.begin(), progress.values.end()));
        EXPECT_EQ(std::adjacent_find(progress.values.begin(), progress.values.end()), progress.values.end());
        EXPECT_FLOAT_EQ(progress.values.back(), 1.0f);
    }
}

TEST_F(AnimRecordingExportTest, CompositionFoldersAnEndedProcessLeftAreDeletedWithoutFollowingTheirLinks)
{
    // Process 0 is never this one: the folder is what an ended process was still deleting.
    const QString stale = platform::Paths::cachesPath(".ksxarl-discarded-0-3");
    ASSERT_TRUE(QDir().mkpath(stale));
    // A link into the bundle inside the stale folder: a deletion that followed it would empty or
    // remove frames[0], which bundleIntact below catches.
    ASSERT_TRUE(QFile::link(frames[0], stale + "/AR_0000.jpg"));
    QFile composed(stale + "/VideoFrame000.jpg");
    ASSERT_TRUE(composed.open(QIODevice::WriteOnly));
    composed.write("jpeg");
    composed.close();

    // The static deleteLayersDir is expected to remove such leftover discarded folders along with
    // the current one.
    AnimRecording::deleteLayersDir();
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(bundleIntact());
}

TEST_F(AnimRecordingExportTest, ARecordingIsExportedOnceAndANewRecordingAgain)
{
    recordShow(1.0);
    ASSERT_TRUE(exportMovie());
    // The modification time is kept to prove that the second export did not rewrite the movie.
    const QDateTime made = QFileInfo(rec->videoRecordingPath()).lastModified();
    progress.values.clear();
    ASSERT_TRUE(exportMovie());
    EXPECT_TRUE(progress.values.empty()) << "a second export of the same show does no work";
    EXPECT_EQ(QFileInfo(rec->videoRecordingPath()).lastModified(), made);

    // A new recording clears the processed state, so the same AnimRecording must export again and
    // report progress.
    rec->reInitForNewRecording();
    recordShow(1.0);
    EXPECT_FALSE(rec->isVideoProcessed());
    ASSERT_TRUE(exportMovie());
    EXPECT_FALSE(progress.values.empty());

    // Deleting the export files means the movie must be made again.
    rec->deleteFilesForVideoEncoding();
    // Deleting the export files clears the processed state and removes the documents folder,
    // without harming the bundle files its links pointed to.
    EXPECT_FALSE(rec->isVideoProcessed());
    EXPECT_FALSE(QFileInfo::exists(rec->documentsPathAR()));
    EXPECT_TRUE(bundleIntact());
    ASSERT_TRUE(exportMovie());
    EXPECT_TRUE(QFileInfo::exists(rec->videoRecordingPath()));
}

// 1.2 s gives 20 frames. With one second of PCM placed before every tenth frame, the movie carries
// 2 s of sound, checked below.
TEST_F(AnimRecordingExportTest, AnAviMovieCarriesMotionJpegAndOneSecondOfPcmBeforeEveryTenthFrame)
{
    rec->setIsFFmpegVideo(false);
    recordShow(1.2);
    ASSERT_EQ(rec->imagePaths().size(), 20u);
    ASSERT_TRUE(exportMovie());
    EXPECT_EQ(rec->videoRecordingPath(), platform::Paths::cachesPath("ksxarc/AR_Video.avi"));
    const auto m = movieprobe::probe(rec->videoRecordingPath());
    EXPECT_EQ(m.videoCodec, "mjpeg");
    // The AVI movie is 360x270 here, whatever the device kind.
    EXPECT_EQ(QSize(m.width, m.height), QSize(360, 270));
    EXPECT_EQ(m.videoFrames, 20);
    EXPECT_EQ(m.audioCodec, "pcm_s16le");
    EXPECT_NEAR(m.audioSeconds, 2.0, 1e-9);
    EXPECT_FLOAT_EQ(progress.values.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(progress.values.begin(), progress.values.end()));
}

// "ab/c.jpg" and "a/bc.jpg" would share a cache name if folder and file were joined without a
// separator. The test expects two paths, and expects the second to hold green.
TEST_F(AnimRecordingExportTest, APlainPictureIsCompressedOnceAndCacheNamesKeepFolderAndFileApart)
{
    rec->setIsFFmpegVideo(false);
    const QString dir = bundleDir() + "/cache";
    QDir().mkpath(dir + "/ab");
    QDir().mkpath(dir + "/a");
    QImage red(32, 24, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage green(32, 24, QImage::Format_RGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(red.save(dir + "/ab/c.jpg"));
    ASSERT_TRUE(green.save(dir + "/a/bc.jpg"));
    // The layers folder is made first because getJpgDataForLayeredImage writes its files there.
    ASSERT_TRUE(QDir().mkpath(rec->layersPathAR()));

    QByteArray first;
    QByteArray again;
    QByteArray other;
    const QString a =
        rec->getJpgDataForLayeredImage(AnimLayeredImage(dir + "/ab/c.jpg"), {360, 270}, 0, &first);
    const QDateTime made = QFileInfo(a).lastModified();
    // The same picture under another frame number must give the same file, so the cache is keyed
    // by source rather than by frame.
    const QString b =
        rec->getJpgDataForLayeredImage(AnimLayeredImage(dir + "/ab/c.jpg"), {360, 270}, 1, &again);
    const QString c =
        rec->getJpgDataForLayeredImage(AnimLayeredImage(dir + "/a/bc.jpg"), {360, 270}, 2, &other);
    EXPECT_EQ(a, b);
    EXPECT_EQ(first, again);
    // An unchanged modification time shows the second call reused the compressed file instead of
    // compressing again.
    EXPECT_EQ(QFileInfo(b).lastModified(), made);
    EXPECT_NE(a, c);
    // A non-zero green channel shows the third result came from the green picture, not from the
    // red picture's cached file.
    EXPECT_NE(QImage::fromData(other).pixelColor(10, 10).green(), 0);
    // The 32x24 source comes back at the requested 360x270.
    EXPECT_EQ(QImage::fromData(first).size(), QSize(360, 270));
}

TEST_F(AnimRecordingExportTest, OverlaysAreDrawnAtTheirPlaceAndOpacityWithoutTheStagesImageCache)
{
    // The stage's image cache is switched on, yet the final assertion expects sharedImageCache to
    // still be null after the merge.
    SoundAnimation::enableImageCache(true);
    QImage white(40, 30, QImage::Format_RGB32);
    white.fill(Qt::white);
    const QString base = bundleDir() + "/white.jpg";
    ASSERT_TRUE(white.save(base, "JPG", 100));
    AnimLayeredImage frame(base);
    frame.addLayeredImage(AnimRecordingImage{overlay, 0, 1000, QPointF(10, 5), 1.0f, QSizeF()});
    frame.addLayeredImage(AnimRecordingImage{overlay, 0, 1001, QPointF(30, 20), 0.5f, QSizeF()});
    // A layer without a path is hidden and draws nothing.
    frame.addLayeredImage(AnimRecordingImage{std::nullopt, 0, 1002, QPointF(0, 0), 1.0f, QSizeF()});
    const QImage merged = rec->mergeLayers(frame);
    ASSERT_EQ(merged.size(), QSize(40, 30));
    // The first overlay spans x 10–17 and y 5–12, so (12, 7) lies inside it at full opacity: pure
    // blue.
    EXPECT_EQ(merged.pixelColor(12, 7), QColor(0, 0, 255));
    // (32, 22) lies in the second overlay at half opacity over white. Red falls to about 255 × 0.5
    // ≈ 127 while blue stays at 255.
    const QColor half = merged.pixelColor(32, 22);
    EXPECT_NEAR(half.red(), 127, 3);
    EXPECT_NEAR(half.blue(), 255, 3);
    // (2, 2) is outside every overlay and keeps the white base.
    EXPECT_GT(merged.pixelColor(2, 2).red(), 250);
    EXPECT_EQ(SoundAnimation::sharedImageCache(), nullptr) << "the workers keep off the main thread's cache";
}

TEST_F(AnimRecordingExportTest, AComposedMovieFrameIsTheMergedStageScaledToTheMovie)
{
    // A full-size stage with detail everywhere, and two overlays, one half transparent.
    QImage stage(1024, 768, QImage::Format_RGB32);
    QPainter p(&stage);
    // 32-pixel tiles of distinct colours mean any wrong scale or offset moves tile edges and
    // raises the mean difference measured below.
    for (int y = 0; y < 768; y += 32) {
        for (int x = 0; x < 1024; x += 32) {
            p.fillRect(x, y, 32, 32, QColor((x * 7) % 256, (y * 5) % 256, ((x + y) * 3) % 256));
        }
    }
    p.end();
    const QString base = bundleDir() + "/stage.jpg";
    ASSERT_TRUE(stage.save(base, "JPG", 95));
    QImage tv(404, 228, QImage::Format_ARGB32);
    tv.fill(QColor(250, 240, 20));
    const QString tvPath = bundleDir() + "/tv.png";
    ASSERT_TRUE(tv.save(tvPath));
    AnimLayeredImage frame(base);
    // The 404x228 TV overlay at (560, 120) on the 1024x768 stage.
    frame.addLayeredImage(AnimRecordingImage{tvPath, 0, 1000, QPointF(560, 120), 1.0f, QSizeF()});
    frame.addLayeredImage(AnimRecordingImage{overlay, 0, 1001, QPointF(101, 333), 0.5f, QSizeF()});
    ASSERT_TRUE(QDir().mkpath(rec->layersPathAR()));

    QByteArray bytes;
    // Frame index 7 yields the three-digit name VideoFrame007.jpg.
    const QString path = rec->getJpgDataForLayeredImage(frame, {640, 480}, 7, &bytes);
    EXPECT_TRUE(path.endsWith("ksxarl/VideoFrame007.jpg"));
    const QImage made = QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
    // The reference merges the layers and smooth-scales 1024x768 down to 640x480, a factor of
    // 0.625.
    const QImage expected =
        rec->mergeLayers(frame).scaled(640, 480, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ASSERT_EQ(made.size(), expected.size());
    double sum = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const QRgb a = made.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            sum +=
                std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    }
    // A mean under 4 out of 255 allows for JPEG loss while still catching a misplaced or
    // mis-scaled layer.
    EXPECT_LT(sum / (3.0 * 640 * 480), 4.0);
    // The TV sits where the stage had it, scaled.
    EXPECT_NEAR(made.pixelColor(int(560 * 0.625) + 20, int(120 * 0.625) + 20).blue(), 20, 25);
}

TEST_F(AnimRecordingExportTest, EveryFailureReportsItselfLeavesNoMovieAndKeepsTheBundle)
{
    struct Case
    {
        const char* name;
        bool mp4;
        std::function<void()> arrange;
    };
    // Picture 3 falls outside the overlay frames 5 to 14, so this missing file is a plain, linked
    // frame.
    const auto missingFrame = [this] {
        QStringList pictures = frames;
        pictures[3] = bundleDir() + "/missing.jpg";
        recordShow(1.0, pictures);
    };
    // Picture 7 falls inside frames 5 to 14, so the missing file must be read for composing.
    const auto uncomposableFrame = [this] {
        // Frame 7 has an overlay, so it is composed, with the transcoder already waiting for it.
        QStringList pictures = frames;
        pictures[7] = bundleDir() + "/missing.jpg";
        recordShow(1.0, pictures);
    };
    const auto brokenFrame = [this] {
        // A picture the transcoder cannot read: it is linked, not composed.
        QFile bad(bundleDir() + "/broken.jpg");
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("not a picture");
        bad.close();
        QStringList pictures = frames;
        pictures[7] = bad.fileName();
        recordShow(1.0, pictures);
    };
    // The recording is made first, then the home moves under a plain file, so only the export's
    // folder creation fails.
    const auto unwritableCaches = [this] {
        recordShow(1.0);
        // A home whose folders cannot be made: a plain file stands where a folder should be.
        QFile blocker(bundleDir() + "/not-a-folder");
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        platform::Paths::setHome(blocker.fileName() + "/home");
    };
    const std::vector<Case> cases{
        {"unwritable caches, mp4", true, unwritableCaches},
        {"unwritable caches, avi", false, unwritableCaches},
        {"transcoder fails on a frame it cannot read", true, brokenFrame},
        {"missing frame, avi", false, missingFrame},
        {"missing frame, mp4", true, missingFrame},
        {"frame with an overlay that cannot be composed, mp4", true, uncomposableFrame},
        {"frame with an overlay that cannot be composed, avi", false, uncomposableFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the usable home and a fresh recording, so no state from one case
        // leaks into the next.
        platform::Paths::setHome(homeDir());
        rec = std::make_unique<AnimRecording>();
        rec->setIsFFmpegVideo(c.mp4);
        c.arrange();
        progress.values.clear();
        EXPECT_FALSE(exportMovie());
        EXPECT_FALSE(QFileInfo::exists(rec->videoRecordingPath()));
        EXPECT_FALSE(rec->isVideoProcessed());
        // On failure, the message lists the leftovers; workFilesLeft is evaluated again for it.
        EXPECT_TRUE(workFilesLeft().isEmpty()) << workFilesLeft().join(", ").toStdString();
        // On failure, progress may be empty or stop short, but it never reaches 1.
        EXPECT_TRUE(progress.values.empty() || progress.values.back() < 1.0f);
        EXPECT_TRUE(bundleIntact());
        rec->deleteFilesForVideoEncoding();
        EXPECT_TRUE(bundleIntact());
    }
    // The last case left the home blocked; it is restored before the out-of-space runs.
    platform::Paths::setHome(homeDir());

    for (const bool mp4 : {true, false}) {
        SCOPED_TRACE(mp4 ? "out of space, mp4" : "out of space, avi");
        rec = std::make_unique<AnimRecording>();
        rec->setIsFFmpegVideo(mp4);
        recordShow(3.0);
        bool ok = true;
        {
            // The limit holds only inside this block, so the retry after it runs without the
            // limit.
            FileSizeLimit limit(40000);
            ok = rec->writeFilesForVideoEncoding(&progress).has_value();
        }
        EXPECT_FALSE(ok);
        EXPECT_FALSE(QFileInfo::exists(rec->videoRecordingPath()));
        EXPECT_FALSE(rec->isVideoProcessed());
        // A full disk gets its room back as soon as the export gives up.
        EXPECT_TRUE(workFilesLeft().isEmpty()) << workFilesLeft().join(", ").toStdString();
        EXPECT_TRUE(bundleIntact());
        // With room again the same recording exports.
        EXPECT_TRUE(exportMovie());
    }
}

// What the share screen hears of a failed export: a disk without room as such, whichever write
// gave up first, and any other failure with its cause and the folder.
TEST_F(AnimRecordingExportTest, TheShareScreenHearsAFullDiskAsSuchAndAnyOtherFailureWithItsCause)
{
    for (const bool mp4 : {true, false}) {
        SCOPED_TRACE(mp4 ? "mp4" : "avi");
        rec = std::make_unique<AnimRecording>();
        rec->setIsFFmpegVideo(mp4);
        recordShow(3.0);
        // The exporter works on the fixture's recording and is called with an empty argument, so
        // no progress is collected here.
        AnimRecordingMovieExport exporter(rec.get());
        const auto run = [&] {
            auto made = exporter.writeFilesForVideoEncoding({});
            QCoreApplication::processEvents();
            return made;
        };
        // Assigned inside the limited block, so it is declared outside it. Its bool is false on
        // failure, and error() then carries noRoom and reason.
        std::optional<ShareMovieExport::Made> made;
        {
            FileSizeLimit limit(40000);
            made = run();
        }
        ASSERT_FALSE(*made);
        EXPECT_TRUE(made->error().noRoom) << made->error().reason.toStdString();

        // A file stands where the home's folders go.
        QFile blocker(homeDir() + "/blocked");
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        platform::Paths::setHome(blocker.fileName() + "/home");
        made = run();
        platform::Paths::setHome(homeDir());
        ASSERT_FALSE(*made);
        EXPECT_FALSE(made->error().noRoom);
        // The reason names the folder it could not create and the system's error text.
        EXPECT_EQ(made->error().reason, "cannot create the export folders under " + blocker.fileName() +
                                            "/home/Caches (Not a directory)");

        // With the home restored, the same exporter succeeds.
        EXPECT_TRUE(run());
    }
}

// What a process killed during an export leaves never passes for a finished movie: the launch
// clears it, whether the movie was caught under its working name or, as an older export wrote
// it, empty under its final one; a finished movie stays for the share that may resume with it.
TEST_F(AnimRecordingExportTest, TheLaunchClearsAKilledExportsFilesAndKeepsAFinishedMovie)
{
    // Makes the parent folder and writes the bytes; the file is closed when the QFile goes out of
    // scope.
    const auto leave = [](const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const auto leaveKilledExport = [&] {
        // Working names of a killed export, an empty AVI under its final name, and a link into the
        // bundle that cleanup must remove without following.
        leave(rec->documentsPathAR("AR_Video.partial.mp4"), QByteArray(3000, 'm'));
        leave(rec->documentsPathAR("AR_Audio.partial.m4a"), QByteArray(44, 'a'));
        leave(rec->documentsPathAR("AR_Audio.wav"), QByteArray(4000, 'w'));
        leave(rec->documentsPathAR("AR_Video.avi"), {});
        leave(rec->documentsPathAR("AR_Audio.m4a"), QByteArray(44, 'a'));
        leave(rec->layersPathAR("VideoFrame000.jpg"), "jpeg");
        ASSERT_TRUE(QFile::link(frames[0], rec->documentsPathAR("AR_0000.jpg")));
    };

    SCOPED_TRACE("killed before its movie was finished");
    // An empty MP4 under the final name counts as unfinished and must go.
    leave(rec->documentsPathAR("AR_Video.mp4"), {});
    leaveKilledExport();
    RecordingExportJob::removeUnfinishedExport();
    EXPECT_TRUE(workFilesLeft().isEmpty()) << workFilesLeft().join(", ").toStdString();
    EXPECT_TRUE(bundleIntact());

    SCOPED_TRACE("killed while sharing a finished movie");
    recordShow(1.0);
    ASSERT_TRUE(exportMovie());
    const QByteArray movie = [&] {
        QFile f(rec->videoRecordingPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(movie.isEmpty());
    // The export's own link is removed first; otherwise QFile::link in leaveKilledExport fails on
    // the existing name.
    QFile::remove(rec->documentsPathAR("AR_0000.jpg"));
    leaveKilledExport();
    RecordingExportJob::removeUnfinishedExport();
    // Only the finished movie remains; the empty AVI and every working file are cleared.
    EXPECT_EQ(workFilesLeft(), QStringList{"ksxarc/AR_Video.mp4"});
    QFile kept(rec->videoRecordingPath());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The kept movie's bytes are unchanged.
    EXPECT_EQ(kept.readAll(), movie);
}

TEST_F(AnimRecordingExportTest, AnEmptyFrameListFailsWithoutTouchingAnEarlierMovie)
{
    recordShow(1.0);
    ASSERT_TRUE(exportMovie());
    const QString movie = rec->videoRecordingPath();
    const qint64 size = QFileInfo(movie).size();

    // A fresh AnimRecording with no frames fails the export. The earlier movie's size and its
    // frame links stay as they were.
    rec = std::make_unique<AnimRecording>(); // a new process: nothing recorded yet
    rec->setIsFFmpegVideo(true);
    EXPECT_FALSE(exportMovie());
    EXPECT_EQ(QFileInfo(movie).size(), size);
    EXPECT_TRUE(QFileInfo(rec->documentsPathAR("AR_0000.jpg")).isSymLink());
}

TEST_F(AnimRecordingExportTest, AHomeFolderWithNonAsciiCharactersAndPercentSignsWorks)
{
    // The folder name holds non-ASCII letters, spaces and a %04d that a printf-style pattern would
    // read as a field.
    const QString odd = homeDir() + QStringLiteral("/Zoë %04d Ünïcødé");
    ASSERT_TRUE(QDir().mkpath(odd));
    platform::Paths::setHome(odd);
    for (const bool mp4 : {true, false}) {
        rec->setIsFFmpegVideo(mp4);
        recordShow(1.0);
        ASSERT_TRUE(exportMovie()) << mp4;
        EXPECT_TRUE(rec->videoRecordingPath().startsWith(odd));
        // Each format must produce its 20 frames from under the odd home.
        EXPECT_EQ(movieprobe::probe(rec->videoRecordingPath()).videoFrames, 20);
    }
}

} // namespace

namespace {

TEST_F(AnimRecordingExportTest, AnMp4ExportWritesNoPictureFileAndMatchesTheMovieMadeFromPictureFiles)
{
    platform::Device::setKind(platform::DeviceKind::Tablet);
    recordShow(1.0);
    const std::vector<AnimLayeredImage> frameList = rec->imagePaths();
    ASSERT_EQ(frameList.size(), 20u);
    // Frame 7 carries the overlay (frames 5 to 14) and frame 2 does not, so both kinds of frame
    // are covered.
    ASSERT_TRUE(frameList[7].hasLayers());
    ASSERT_FALSE(frameList[2].hasLayers());

    ASSERT_TRUE(QDir().mkpath(rec->layersPathAR()));
    // The watch starts after the folder exists, so every file made or moved into it during the
    // export is reported.
    FolderWatch watch(rec->layersPathAR());
    ASSERT_TRUE(watch.watching());
    ASSERT_TRUE(exportMovie());
    EXPECT_EQ(watch.made(), QStringList()) << "composed frames go to the encoder without a file";
    const std::vector<QImage> movie = movieprobe::pictures(rec->videoRecordingPath());
    ASSERT_EQ(movie.size(), 20u);

    // The same show through picture files: each composed frame compressed into its file, the
    // plain ones the bundle's own, read by the transcoder as a picture sequence.
    const QString files = homeDir() + "/through-files";
    ASSERT_TRUE(QDir().mkpath(files));
    ASSERT_TRUE(QDir().mkpath(rec->layersPathAR()));
    // Uses the export's own size, so the reference matches it.
    const QSize size = rec->exportJob().exportParameters().size;
    for (int i = 0; i < int(frameList.size()); ++i) {
        const AnimLayeredImage& frame = frameList[std::size_t(i)];
        // Composed frames are written to files by getJpgDataForLayeredImage (no bytes wanted);
        // plain frames use the bundle's file.
        const QString picture = frame.hasLayers() ? rec->getJpgDataForLayeredImage(frame, size, i, nullptr)
                                                  : frame.baseImagePath();
        ASSERT_FALSE(picture.isEmpty());
        // Copies are numbered AR_0000 to AR_0019 so the image2 pattern below reads them in frame
        // order.
        ASSERT_TRUE(QFile::copy(picture, files + QString::asprintf("/AR_%04d.jpg", i)));
    }
    const QByteArray sound = QFile::encodeName(rec->documentsPathAR("AR_Audio.m4a"));
    const QByteArray pattern = QFile::encodeName(files + "/AR_%04d.jpg");
    const QByteArray reference = QFile::encodeName(files + "/reference.mp4");
    // Copies the export's sound and reads the pictures at 10 per second, encoding MPEG-4 at 800000
    // bits per second at 640x480.
    const char* argv[] = {"ffmpeg",  "-i",      sound.constData(),
                          "-f",      "image2",  "-r",
                          "10",      "-i",      pattern.constData(),
                          "-r",      "10",      "-acodec",
                          "copy",    "-vcodec", "mpeg4",
                          "-b",      "800000",  "-s",
                          "640x480", "-y",      reference.constData()};
    // A zero return means the reference movie was written.
    ASSERT_EQ(main_ffmpeg(int(std::size(argv)), argv, {}, {}), 0);
    const std::vector<QImage> expected = movieprobe::pictures(QString::fromLocal8Bit(reference));
    ASSERT_EQ(expected.size(), movie.size());

    // Plain frames, frames with the overlay, the first and the last.
    for (const int i : {0, 2, 5, 7, 14, 15, 19}) {
        SCOPED_TRACE(i);
        EXPECT_LT(meanDifference(movie[std::size_t(i)], expected[std::size_t(i)]), 3.0);
    }
    // The tolerance tells frames apart: the overlay's frame against its plain neighbour.
    EXPECT_GT(meanDifference(movie[4], movie[5]), 10.0);
}

} // namespace

using AnimRecordingExportDeathTest = AnimRecordingExportTest;

// A process killed while its movie is being written leaves it under its working name only, and
// the next launch clears what it left.
TEST_F(AnimRecordingExportDeathTest, AKillDuringTheExportLeavesNoFileUnderAFinalName)
{
    // The threadsafe style runs the statement in a newly started copy of the test binary, which is
    // why the home travels in an environment variable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The test runs again in a new process for the statement: the home comes from the first.
    const QByteArray kHome = "KILLED_EXPORT_TEST_HOME";
    // The parent picks homeDir and stores it; the child reads it back, so both look at the same
    // caches.
    const QString home = qEnvironmentVariableIsSet(kHome) ? qEnvironmentVariable(kHome) : homeDir();
    qputenv(kHome, QFile::encodeName(home));
    platform::Paths::setHome(home);
    const auto killWhileTheMovieIsWritten = [&] {
        // The export makes its folder afresh: it is watched from its making on.
        ASSERT_TRUE(QDir().mkpath(platform::Paths::caches()));
        // A blocking descriptor, because the killer thread simply waits on read.
        const int watch = inotify_init1(0);
        ASSERT_GE(watch, 0);
        inotify_add_watch(watch, QFile::encodeName(platform::Paths::caches()).constData(), IN_CREATE);
        std::thread killer([watch] {
            const QByteArray exportFolder = QFile::encodeName(AnimRecording::documentsPathAR());
            alignas(inotify_event) char buffer[64 * 1024];
            for (ssize_t n; (n = ::read(watch, buffer, sizeof(buffer))) > 0;) {
                for (char* p = buffer; p < buffer + n;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(p);
                    const QByteArray name = event->len > 0 ? QByteArray(event->name) : QByteArray();
                    // When the export creates ksxarc, that folder is watched in turn for writes.
                    if (name == "ksxarc" && (event->mask & IN_CREATE)) {
                        inotify_add_watch(watch, exportFolder.constData(), IN_MODIFY);
                    } else if (name == "AR_Video.partial.mp4" && (event->mask & IN_MODIFY)) {
                        // The process dies at the first write to the working movie, so the kill
                        // lands mid-write.
                        std::raise(SIGKILL);
                    }
                    p += sizeof(inotify_event) + event->len;
                }
            }
        });
        killer.detach();
        // The killed process cannot remove its own test folders: the first one does.
        QFile own(home + "/killed-process-folders");
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write(QFile::encodeName(bundleDir() + "\n" + homeDir()));
        own.close();
        recordShow(3.0);
        (void)exportMovie();
        // Reached only if the export ended without the kill; EXPECT_EXIT then fails, since it
        // expects SIGKILL.
        std::exit(0);
    };
    EXPECT_EXIT(killWhileTheMovieIsWritten(), testing::KilledBySignal(SIGKILL), "");
    // Cleared so later tests in the parent do not take this home.
    qunsetenv(kHome);
    QFile own(home + "/killed-process-folders");
    if (own.open(QIODevice::ReadOnly)) {
        for (const QString& folder : QString::fromLocal8Bit(own.readAll()).split('\n')) {
            QDir(folder).removeRecursively();
        }
    }

    // In the parent: the working movie exists and nothing lies under the final name.
    EXPECT_TRUE(QFileInfo(AnimRecording::documentsPathAR("AR_Video.partial.mp4")).isFile());
    EXPECT_FALSE(QFileInfo::exists(AnimRecording::documentsPathAR("AR_Video.mp4")));
    RecordingExportJob::removeUnfinishedExport();
    EXPECT_TRUE(workFilesLeft().isEmpty()) << workFilesLeft().join(", ").toStdString();
}

// A process that ends right after an export still deletes the composition folder it moved
// aside: nothing is left for the next launch to clear up.
TEST(ExportFoldersDeathTest, AFolderBeingDeletedInTheBackgroundIsGoneWhenTheProcessEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The test runs again in a new process for the statement: the home comes from the first.
    const QByteArray kHome = "EXPORT_FOLDERS_TEST_HOME";
    // Only the parent makes the temporary home, which it removes when the test ends; the child
    // uses the path passed in the variable.
    std::optional<QTemporaryDir> made;
    if (!qEnvironmentVariableIsSet(kHome)) {
        made.emplace();
    }
    const QString home = made ? made->path() : qEnvironmentVariable(kHome);
    qputenv(kHome, QFile::encodeName(home));
    platform::Paths::setHome(home);
    const auto endRightAfterDeleting = [] {
        ASSERT_TRUE(QDir().mkpath(AnimRecording::layersPathAR()));
        // 4000 files make the background deletion take long enough to still be running when the
        // process exits.
        for (int i = 0; i < 4000; ++i) {
            QFile frame(AnimRecording::layersPathAR(QString::asprintf("VideoFrame%04d.jpg", i)));
            ASSERT_TRUE(frame.open(QIODevice::WriteOnly));
        }
        AnimRecording::deleteLayersDir();
        // Exits as soon as deleteLayersDir returns; the folder must be gone regardless.
        std::exit(0);
    };
    EXPECT_EXIT(endRightAfterDeleting(), testing::ExitedWithCode(0), "");
    qunsetenv(kHome);
    // Checked in the parent, after the child has ended.
    EXPECT_FALSE(QFileInfo::exists(AnimRecording::layersPathAR()));
    // Any folder left under the moved-aside name pattern, as in the stale-folder test, means
    // deletion did not finish.
    const QStringList left =
        QDir(platform::Paths::caches())
            .entryList({".ksxarl-discarded-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
}

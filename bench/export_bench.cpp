// The movie export of a 45-second tablet show on a busy stage (the base picture changing every
// frame, two overlay layers), from the stopped recording to the finished MP4. Also, for
// comparison, the way through picture files, stage by stage: every frame composed into a JPEG
// file on all cores, the soundtrack to AAC, the transcode of the linked files. The export itself
// hands its frames to the encoder in memory, so the whole export should take well under the
// sum of those stages. In the whole export the stages overlap (the sound is made and the frames
// are encoded while the pool composes a window ahead), so its stage times add up to more than
// its total: composition_s is when the last frame was composed, transcode_s the transcoder's
// whole run. BM_OneFrameSteps splits one frame into its steps, in RGB and in the encoder's YUV.
// BM_FfmpegProgram is the yardstick, in the same run: the ffmpeg program merely encoding 450
// ready JPEG pictures of 1024 x 768 with 45 s of AAC, as the export does; the whole export's
// total_over_ffmpeg_program compares the two.
// BM_ExportTvClip exports a 24-second show whose TV plays a clip, with the TV's own frames
// (404 x 228), with 90 one-colour frames of 4000 x 4000 pixels, with 90 tiny files claiming
// that size and with 90 such frames saved progressively: its time and the peak memory the export
// adds (grown_MB) should stay near the normal clip's.

#include "readyjpegframes.h"
#include "engine/convertaudioutils.h"
#include "engine/soundanimation.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/freedmemory.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/foundation/paths.h"
#include "recording/animlayeredimageoperation.h"
#include "recording/animrecording.h"
#include "recording/mainffmpeg.h"
#include "recording/memorypicturesource.h"
#include "recording/recordingexportjob.h"
#include "support/peakmemory.h"
#include "support/testpictures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/log.h>
}

#include <cmath>
#include <filesystem>
#include <memory>

namespace {

constexpr double kShowSeconds = 45.0;

struct Fixture
{
    QTemporaryDir home;
    platform::VirtualClock clock;
    platform::ScopedShared<platform::Clock> clockScope{clock};
    std::unique_ptr<AnimRecording> rec;
    bool ready = false;

    Fixture()
    {
        av_log_set_level(AV_LOG_QUIET);
        platform::Paths::setHome(home.path());
        platform::Paths::setBundle(QStringLiteral(VELLUMCAST_BIN_DIR "/bundle"));
        QStringList base;
        for (const char* folder :
             {"dorv_shooes", "app_intro", "quib_dorv_fight", "quib_squirt", "quib_impatient", "newsIntro",
              "quib_yawn", "dorv_box", "dorv_gun_hit", "dorv_gun_miss"}) {
            base += SoundAnimation::getImagesFromFolder(QString::fromLatin1(folder), QStringLiteral("jpg"));
        }
        const QStringList tv = SoundAnimation::getImagesFromFolder("promo_garden_404", "jpg");
        const QStringList corner = SoundAnimation::getImagesFromFolder("promo_puzzle_404", "jpg");
        if (base.size() < 100 || tv.isEmpty() || corner.isEmpty()) {
            return;
        }
        rec = std::make_unique<AnimRecording>();
        rec->setIsFFmpegVideo(ConvertAudioUtils::IsAACAudioEncoderAvailable());
        rec->startRecording();
        const double start = clock.now();
        std::vector<std::int16_t> sound(2205);
        for (int i = 0; i < int(kShowSeconds * 10); ++i) {
            clock.set(start + 0.1 * i);
            rec->addImage(base[i % base.size()]);
            rec->addImage(tv[i % tv.size()], 1000, QPointF(560, 120), 1.0f);
            rec->addImage(corner[(i / 2) % corner.size()], 1001, QPointF(40, 500), 0.8f);
            for (int k = 0; k < 2205; ++k) {
                sound[std::size_t(k)] = std::int16_t(6000 * std::sin((i * 2205 + k) * 0.05));
            }
            rec->addAudio(sound.data(), 2205);
        }
        clock.set(start + kShowSeconds);
        rec->stopRecording();
        ready = rec->isFFmpegVideo() && rec->imagePaths().size() == 460;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The sum of the stages alone and the ffmpeg program's time, once measured, for the whole
// export's comparison.
double g_sumAlone = 0;
double g_program = 0;

double seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// One whole export of the recording; its seconds in `total`. False, the benchmark told, when it
// failed.
bool exportOnce(AnimRecording& rec, benchmark::State& state, double& total)
{
    rec.setIsVideoProcessed(false);
    QElapsedTimer t;
    t.start();
    if (!rec.writeFilesForVideoEncoding(nullptr)) {
        state.SkipWithError("the export failed");
        return false;
    }
    total = seconds(t);
    return true;
}

void BM_ExportStagesAlone(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError("the recording could not be made (bundle or AAC encoder missing)");
        return;
    }
    AnimRecording& rec = *f.rec;
    const QSize size = rec.exportJob().exportParameters().size;
    double composition = 0, sound = 0, transcode = 0;
    for (auto _ : state) {
        QDir(AnimRecording::documentsPathAR()).removeRecursively();
        QDir().mkpath(AnimRecording::documentsPathAR());
        QDir().mkpath(AnimRecording::layersPathAR());

        QElapsedTimer t;
        t.start();
        std::vector<std::unique_ptr<AnimLayeredImageOperation>> ops;
        QThreadPool pool;
        pool.setMaxThreadCount(QThread::idealThreadCount());
        for (int i = 0; i < int(rec.imagePaths().size()); ++i) {
            ops.push_back(std::make_unique<AnimLayeredImageOperation>(&rec, &rec.imagePaths()[std::size_t(i)],
                                                                      size, i));
            pool.start(ops.back().get());
        }
        pool.waitForDone();
        composition = seconds(t);

        t.restart();
        const QString wav = AnimRecording::documentsPathAR("AR_Audio.wav");
        const QString aac = AnimRecording::documentsPathAR("AR_Audio.m4a");
        if (!rec.writeSoundToWAVFileMono(wav) ||
            !ConvertAudioUtils::ConvertToAAC(QFile::encodeName(wav).toStdString(),
                                             QFile::encodeName(aac).toStdString())) {
            state.SkipWithError("sound failed");
            return;
        }
        sound = seconds(t);

        for (std::size_t i = 0; i < ops.size(); ++i) {
            std::filesystem::create_symlink(
                QFile::encodeName(ops[i]->imgPath()).toStdString(),
                QFile::encodeName(AnimRecording::documentsPathAR(QString::asprintf("AR_%04d.jpg", int(i))))
                    .toStdString());
        }
        t.restart();
        const QByteArray a = QFile::encodeName(aac);
        const QByteArray p = QFile::encodeName(AnimRecording::documentsPathAR("AR_%04d.jpg"));
        const QByteArray o = QFile::encodeName(AnimRecording::documentsPathAR("alone.mp4"));
        const char* argv[] = {"ffmpeg", "-i",          a.constData(), "-f", "image2",  "-r",   "10",
                              "-i",     p.constData(), "-r",          "10", "-acodec", "copy", "-vcodec",
                              "mpeg4",  "-b",          "800000",      "-s", "640x480", "-y",   o.constData()};
        if (main_ffmpeg(int(std::size(argv)), argv, {}, {}) != 0) {
            state.SkipWithError("transcode failed");
            return;
        }
        transcode = seconds(t);
    }
    state.counters["composition_s"] = composition;
    state.counters["sound_s"] = sound;
    state.counters["transcode_s"] = transcode;
    state.counters["sum_s"] = composition + sound + transcode;
    g_sumAlone = composition + sound + transcode;
    AnimRecording::deleteLayersDir();
}

void BM_FfmpegProgram(benchmark::State& state)
{
    const ReadyJpegFrames pictures;
    g_program = pictures.timeProgram(state);
}

void BM_ExportWhole(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError("the recording could not be made (bundle or AAC encoder missing)");
        return;
    }
    AnimRecording& rec = *f.rec;
    RecordingExportJob::ExportTimes times;
    double total = 0;
    for (auto _ : state) {
        if (!exportOnce(rec, state, total)) {
            return;
        }
        times = rec.exportJob().lastExportTimes();
        QCoreApplication::processEvents();
    }
    state.counters["composition_s"] = times.composition;
    state.counters["sound_s"] = times.sound;
    state.counters["transcode_s"] = times.transcode;
    state.counters["total_s"] = total;
    state.counters["show_over_export"] = kShowSeconds / total;
    if (g_sumAlone > 0) {
        state.counters["total_over_sum_alone"] = total / g_sumAlone;
    }
    if (g_program > 0) {
        state.counters["total_over_ffmpeg_program"] = total / g_program;
    }
}

// One composed frame, single-threaded, split into its steps.
void BM_OneFrameSteps(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError("no recording");
        return;
    }
    const AnimLayeredImage& frame = f.rec->imagePaths()[100];
    double decode = 0, merge = 0, scale = 0, encode = 0, scaledDecode = 0, compose = 0, toEncoder = 0,
           fullToEncoder = 0, composeYuv = 0;
    const MemoryPictureSource pictures("bench", 640, 480, AV_PIX_FMT_YUV420P, AVRational{10, 1}, 1, {});
    int n = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QImage base(frame.baseImagePath());
        decode += seconds(t);
        t.restart();
        QImageReader reader(frame.baseImagePath());
        reader.setScaledSize(QSize(640, 480));
        QImage direct = reader.read();
        scaledDecode += seconds(t);
        benchmark::DoNotOptimize(direct.bits());
        t.restart();
        QImage merged = f.rec->mergeLayers(frame);
        merge += seconds(t);
        t.restart();
        QImage small = merged.scaled(QSize(640, 480), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scale += seconds(t);
        t.restart();
        QByteArray bytes = f.rec->resizeAndRecompressImageFrame(small, QSize(640, 480));
        encode += seconds(t);
        benchmark::DoNotOptimize(bytes.data());
        t.restart();
        const QImage composed =
            f.rec->exportJob().frames().composeForMovie(frame, QSize(640, 480), f.rec->pixelsPerPoint());
        compose += seconds(t);
        t.restart();
        platform::FramePtr picture = pictures.convert(composed);
        toEncoder += seconds(t);
        t.restart();
        picture = f.rec->exportJob().frames().composeForEncoder(frame, QSize(640, 480),
                                                                f.rec->pixelsPerPoint(), pictures);
        composeYuv += seconds(t);
        t.restart();
        picture = pictures.convert(merged);
        fullToEncoder += seconds(t);
        benchmark::DoNotOptimize(picture.get());
        ++n;
    }
    state.counters["decode_ms"] = decode / n * 1e3;
    state.counters["merge_ms"] = merge / n * 1e3;
    state.counters["scale_ms"] = scale / n * 1e3;
    state.counters["encode_ms"] = encode / n * 1e3;
    state.counters["decode_to_size_ms"] = scaledDecode / n * 1e3;
    // The in-memory path: composed at the movie's size, then converted for the encoder; or the
    // full-size merge scaled and converted in one step.
    state.counters["compose_ms"] = compose / n * 1e3;
    state.counters["to_encoder_ms"] = toEncoder / n * 1e3;
    state.counters["full_to_encoder_ms"] = fullToEncoder / n * 1e3;
    // What the export does: composed in the encoder's pixel format without an RGB picture.
    state.counters["compose_for_encoder_ms"] = composeYuv / n * 1e3;
}

// The TV's rectangle on the tablet stage, in points.
const QRectF kTvBox(314, 518, 404, 228);

// What a clip's frames cost the export: a 24-second show on the stage's frames with the TV
// playing the clip; arg 0 the TV's own frames, arg 1 90 frames of 4000 x 4000 pixels, arg 2 90
// files of a few hundred bytes that claim 4000 x 4000 pixels (the rest filled in as they decode),
// arg 3 90 frames of 4000 x 4000 pixels saved progressively (each holds some 50 MB of
// coefficients while it decodes, whatever size it is decoded at).
void BM_ExportTvClip(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError("the recording could not be made (bundle or AAC encoder missing)");
        return;
    }
    const bool large = state.range(0) != 0;
    QTemporaryDir clipDir;
    QStringList tv;
    if (large) {
        // A few colours made once, copied into 90 frames: 64 MB of pixels each to decode.
        const QColor colours[] = {QColor(220, 30, 30), QColor(30, 200, 40), QColor(40, 60, 220)};
        for (int c = 0; c < 3; ++c) {
            const QByteArray jpeg = state.range(0) == 2   ? jpegClaiming(4000)
                                    : state.range(0) == 3 ? oneColourProgressiveJpeg(4000, colours[c])
                                                          : oneColourJpeg(4000, colours[c]);
            for (int i = c; i < 90; i += 3) {
                QFile file(clipDir.filePath(QString::asprintf("f%03d.jpg", i)));
                if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size()) {
                    state.SkipWithError("the clip could not be written");
                    return;
                }
                tv << file.fileName();
            }
        }
        tv.sort();
    } else {
        tv = SoundAnimation::getImagesFromFolder("promo_garden_404", "jpg");
    }
    QStringList base;
    for (const char* folder : {"quib_yawn", "dorv_box", "quib_impatient", "dorv_shooes"}) {
        base += SoundAnimation::getImagesFromFolder(QString::fromLatin1(folder), QStringLiteral("jpg"));
    }
    AnimRecording rec;
    rec.setIsFFmpegVideo(true);
    rec.startRecording();
    const double start = f.clock.now();
    std::vector<std::int16_t> sound(2205, 0);
    for (int i = 0; i < 240; ++i) {
        f.clock.set(start + 0.1 * i);
        rec.addImage(base[i % base.size()]);
        rec.addImageInBox(tv[i % tv.size()], 44, kTvBox, 1.0, 0.0);
        rec.addAudio(sound.data(), 2205);
    }
    f.clock.set(start + 24.0);
    rec.stopRecording();

    double total = 0;
    qint64 grown = 0;
    qint64 peak = 0;
    for (auto _ : state) {
        const qint64 before = peakmemory::reset() ? peakmemory::peak() : -1;
        if (!exportOnce(rec, state, total)) {
            return;
        }
        peak = peakmemory::peak();
        grown = before >= 0 ? peak - before : -1;
        // Kept where asked, to compare the pictures of two builds.
        if (const QString keep = qEnvironmentVariable("VELLUMCAST_BENCH_MOVIE_DIR"); !keep.isEmpty()) {
            const QString kept = QDir(keep).filePath(QStringLiteral("tvclip-%1.mp4").arg(state.range(0)));
            QFile::remove(kept);
            QFile::copy(rec.videoRecordingPath(), kept);
        }
        QCoreApplication::processEvents();
    }
    state.counters["total_s"] = total;
    state.counters["grown_MB"] = double(grown) / (1 << 20);
    state.counters["peak_MB"] = double(peak) / (1 << 20);
}

} // namespace

BENCHMARK(BM_ExportTvClip)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_OneFrameSteps)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_ExportStagesAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FfmpegProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ExportWhole)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    // The program's allocator, whose peaks these are: a large block goes back to the system as
    // it is freed instead of staying in the pool of the thread that freed it.
    platform::returnFreedMemoryToTheSystem();
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

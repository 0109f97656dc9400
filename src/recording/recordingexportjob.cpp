#include "recording/recordingexportjob.h"

#include "engine/convertaudioutils.h"
#include "platform/audio/wavfile.h"
#include "platform/foundation/backgroundtasks.h"
#include "platform/foundation/freedmemory.h"
#include "platform/foundation/log.h"
#include "platform/foundation/mainthread.h"
#include "platform/foundation/paths.h"
#include "platform/ui/device.h"
#include "recording/animrecording.h"
#include "recording/aviwriter.h"
#include "recording/composedframes.h"
#include "recording/mainffmpeg.h"
#include "recording/memorypicturesource.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const QString kExportFolder = QStringLiteral("ksxarc");
const QString kLayersFolder = QStringLiteral("ksxarl");
const QString kSoundWav = QStringLiteral("AR_Audio.wav");
// AAC is carried in an MP4 audio file: nothing here writes AAC into CAF.
const QString kSoundAac = QStringLiteral("AR_Audio.m4a");
const QString kMovieMp4 = QStringLiteral("AR_Video.mp4");
const QString kMovieAvi = QStringLiteral("AR_Video.avi");

// Paths go to the file system and to the transcoder in the file system's encoding, so a home
// folder with non-ASCII characters works.
fs::path fsPath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

// Where a file of the export is written before it is whole: the final name with ".partial"
// before the extension, which the encoders still read the format from. Only a finished file
// takes its final name, so a process killed meanwhile leaves nothing that passes for one.
QString partialPath(const QString& path)
{
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".partial.") + info.suffix());
}

// Gives a finished file its final name, in place of whatever had it.
bool placeFinished(const QString& path)
{
    std::error_code ec;
    fs::rename(fsPath(partialPath(path)), fsPath(path), ec);
    if (ec) {
        platform::logError(QStringLiteral("export: cannot name %1 (%2)")
                               .arg(QFileInfo(path).fileName(), QString::fromStdString(ec.message())));
    }
    return !ec;
}

bool removeTree(const QString& path, std::error_code& ec)
{
    // remove_all deletes symbolic links themselves, never what they point at.
    fs::remove_all(fsPath(path), ec);
    return !ec;
}

bool removeTree(const QString& path)
{
    std::error_code ec;
    return removeTree(path, ec);
}

// Composition folders moved aside to be deleted; the process id keeps apart those a process
// is still deleting from those an ended process left behind.
const QString kDiscardedLayersPrefix = QStringLiteral(".ksxarl-discarded-");

QString discardedLayersName(qint64 pid, int number)
{
    return kDiscardedLayersPrefix + QString::number(pid) + QLatin1Char('-') + QString::number(number);
}

// Moves the folder aside at once and deletes it in the background: the composed frames are
// hundreds of files, and on a busy disk deleting them can take a second nobody needs to wait
// for. The program still waits for it before it ends. Where it cannot be moved it is deleted
// here and now.
void discardTree(const QString& path)
{
    static std::atomic<int> discarded{0};
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(fsPath(path), ec))) {
        return;
    }
    const QString aside = QFileInfo(path).dir().filePath(
        discardedLayersName(QCoreApplication::applicationPid(), discarded.fetch_add(1)));
    fs::rename(fsPath(path), fsPath(aside), ec);
    if (ec) {
        (void)removeTree(path);
        return;
    }
    platform::BackgroundTasks::program().start([aside = fsPath(aside)] {
        std::error_code ignored;
        fs::remove_all(aside, ignored);
    });
}

// Folders an ended process was still deleting when it stopped.
void removeAbandonedDiscards(const QString& folder)
{
    const QString ours =
        kDiscardedLayersPrefix + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-');
    const QStringList names = QDir(folder).entryList({kDiscardedLayersPrefix + QLatin1Char('*')},
                                                     QDir::Dirs | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!name.startsWith(ours)) {
            (void)removeTree(folder + QLatin1Char('/') + name);
        }
    }
}

bool makeFolder(const QString& path, std::error_code& ec)
{
    fs::create_directories(fsPath(path), ec);
    if (!ec && !fs::is_directory(fsPath(path), ec) && !ec) {
        ec = std::make_error_code(std::errc::not_a_directory);
    }
    return !ec;
}

bool makeFolder(const QString& path)
{
    std::error_code ec;
    return makeFolder(path, ec);
}

bool nonEmptyFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

} // namespace

RecordingExportJob::RecordingExportJob(const AnimRecording& recording) : m_recording(recording) {}

bool RecordingExportJob::isFFmpegVideo() const
{
    int kind = m_isFFmpegVideo.load();
    if (kind < 0) {
        const int decided =
            !AnimRecording::forceAviExport() && ConvertAudioUtils::IsAACAudioEncoderAvailable() ? 1 : 0;
        // A kind set meanwhile stands.
        m_isFFmpegVideo.compare_exchange_strong(kind, decided);
        kind = m_isFFmpegVideo.load();
    }
    return kind == 1;
}

QString RecordingExportJob::documentsPathAR(const QString& name)
{
    const QString folder = platform::Paths::cachesPath(kExportFolder);
    return name.isEmpty() ? folder : folder + QLatin1Char('/') + name;
}

QString RecordingExportJob::layersPathAR(const QString& name)
{
    const QString folder = platform::Paths::cachesPath(kLayersFolder);
    return name.isEmpty() ? folder : folder + QLatin1Char('/') + name;
}

QString RecordingExportJob::videoRecordingPath() const
{
    return documentsPathAR(isFFmpegVideo() ? kMovieMp4 : kMovieAvi);
}

QString RecordingExportJob::processedVideoPath() const
{
    std::scoped_lock lock(m_pathMutex);
    return m_processedVideoPath;
}

void RecordingExportJob::setProcessedVideoPath(const QString& path)
{
    std::scoped_lock lock(m_pathMutex);
    m_processedVideoPath = path;
}

void RecordingExportJob::deleteLayersDir()
{
    removeAbandonedDiscards(platform::Paths::caches());
    discardTree(layersPathAR());
}

void RecordingExportJob::removeUnfinishedExport()
{
    deleteLayersDir();
    const QString folder = documentsPathAR();
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // A finished movie stays for the share it was made for, which may resume after this
        // launch; an empty one is what a crash of an older export left, and is none.
        const bool movie = entry.fileName() == kMovieMp4 || entry.fileName() == kMovieAvi;
        if (movie && !entry.isSymLink() && nonEmptyFile(entry.filePath())) {
            continue;
        }
        (void)removeTree(entry.filePath());
    }
}

void RecordingExportJob::finishDeletingFolders()
{
    (void)platform::BackgroundTasks::program().wait();
}

void RecordingExportJob::deleteFilesForVideoEncoding()
{
    std::scoped_lock lock(m_exportMutex);
    (void)removeTree(documentsPathAR());
    deleteLayersDir();
    // The movie is gone: a later share must make it again.
    m_isVideoProcessed.store(false);
    setProcessedVideoPath(QString());
}

RecordingExportJob::ExportParameters RecordingExportJob::exportParameters() const
{
    const bool tablet = platform::Device::isTablet();
    ExportParameters p;
    if (isFFmpegVideo()) {
        p.size = tablet ? QSize(640, 480) : QSize(480, 320);
    } else {
        p.size = tablet ? QSize(360, 270) : QSize(360, 240);
    }
    p.bitRate = tablet ? 800000 : 400000;
    p.jpegQuality = jpegQuality();
    return p;
}

// --- progress ---

void RecordingExportJob::updateProgress(int framesDone)
{
    reportProgress(m_progressBarBase.load(), m_progressBarCurrentFactor.load(), framesDone);
}

void RecordingExportJob::reportProgress(float base, float factor, int framesDone)
{
    const auto count = int(m_recording.imagePaths().size());
    if (count == 0) {
        return;
    }
    const float share = std::min(1.0f, float(framesDone) / float(count));
    const float value = std::min(1.0f, base + factor * share);
    const int generation = m_progressGeneration.load();
    // Reports from the workers and the transcoder may arrive out of order: the delegate sees
    // each export's values only ever growing, and 1 once.
    platform::MainThread::post([this, value, generation] {
        if (generation != m_progressDeliveredGeneration) {
            m_progressDeliveredGeneration = generation;
            m_progressDelivered = -1;
        }
        if (value <= m_progressDelivered) {
            return;
        }
        m_progressDelivered = value;
        if (AnimRecordingDelegate* d = m_delegate.load()) {
            d->updateConvertProgress(value);
        }
    });
}

// --- frames ---

QString RecordingExportJob::getJpgDataForLayeredImage(const AnimLayeredImage& frame, QSize size,
                                                      int frameNumber, QByteArray* out)
{
    return m_frames.getJpgDataForLayeredImage(frame, size, m_recording.pixelsPerPoint(), frameNumber,
                                              jpegQuality(), out);
}

QByteArray RecordingExportJob::resizeAndRecompressImageFrame(const QImage& image, QSize size) const
{
    return MovieFrameComposer::resizeAndRecompressImageFrame(image, size, jpegQuality());
}

// --- sound ---

bool RecordingExportJob::writeSoundToWAVFileMono(const QString& path) const
{
    QFile::remove(path);
    const int samples = std::clamp(m_recording.currentAudioFrame(), 0, AnimRecording::kNumberOfFramesMax);
    const auto written = platform::WavFile::write(path, m_recording.audioBuffer(), std::size_t(samples),
                                                  platform::AudioFormat{});
    if (!written) {
        platform::logError(
            QStringLiteral("export: cannot write the soundtrack (%1)").arg(written.error().message));
        QFile::remove(path);
        return false;
    }
    return true;
}

bool RecordingExportJob::writeSoundFilesForVideoEncoding() const
{
    const QString wav = documentsPathAR(kSoundWav);
    if (!writeSoundToWAVFileMono(partialPath(wav)) || !nonEmptyFile(partialPath(wav)) ||
        !placeFinished(wav)) {
        return false;
    }
    const QString aac = documentsPathAR(kSoundAac);
    const auto conversion = ConvertAudioUtils::ConvertToAAC(
        QFile::encodeName(wav).toStdString(), QFile::encodeName(partialPath(aac)).toStdString());
    if (!conversion || !nonEmptyFile(partialPath(aac))) {
        platform::logError(
            QStringLiteral("export: AAC conversion failed (%1)").arg(conversion.errorMessage()));
        return false;
    }
    return placeFinished(aac);
}

bool RecordingExportJob::linkFramesForVideoEncoding() const
{
    for (std::size_t i = 0; i < m_imageFinalPaths.size(); ++i) {
        const QString link = documentsPathAR(QString::asprintf("AR_%04d.jpg", int(i)));
        std::error_code ec;
        fs::create_symlink(fsPath(m_imageFinalPaths[i]), fsPath(link), ec);
        if (ec) {
            platform::logError(QStringLiteral("export: cannot link frame %1").arg(i));
            return false;
        }
    }
    return true;
}

bool RecordingExportJob::writeFilesForVideoEncodingFFMPEG()
{
    if (!removeTree(documentsPathAR()) || !makeFolder(documentsPathAR())) {
        return false;
    }
    const bool soundWritten = writeSoundFilesForVideoEncoding();
    return linkFramesForVideoEncoding() && soundWritten;
}

// --- the export ---

platform::Result<> RecordingExportJob::writeFilesForVideoEncoding(AnimRecordingDelegate* delegate)
{
    if (m_isVideoProcessed.load()) {
        return {};
    }
    std::scoped_lock exportLock(m_exportMutex);
    if (m_recording.imagePaths().empty()) {
        // Nothing recorded in this process: whatever movie exists stays as it is.
        return platform::failure(QStringLiteral("there is no recorded show to export"));
    }
    m_progressGeneration.fetch_add(1);
    m_progressBarBase.store(0);
    m_progressBarCurrentFactor.store(1);
    m_delegate.store(delegate);
    m_exportTimes = {};

    if (std::error_code ec; !removeTree(documentsPathAR(), ec) || !makeFolder(documentsPathAR(), ec) ||
                            !makeFolder(layersPathAR(), ec)) {
        removeTree(documentsPathAR());
        deleteLayersDir();
        return platform::failure(QStringLiteral("cannot create the export folders under %1 (%2)")
                                     .arg(QDir::toNativeSeparators(platform::Paths::caches()),
                                          QString::fromStdString(ec.message())));
    }
    m_imageFinalPaths.clear();
    m_imageFinalPaths.reserve(m_recording.imagePaths().size());
    const ExportParameters parameters = exportParameters();
    platform::Result<> result = isFFmpegVideo() ? exportMP4(parameters) : exportAVI(parameters);

    m_imageFinalPaths.clear();
    m_frames.forget();
    if (result && !placeFinished(videoRecordingPath())) {
        result = platform::failure(QStringLiteral("the finished movie could not be named"));
    }
    if (result) {
        setProcessedVideoPath(videoRecordingPath());
        m_isVideoProcessed.store(true);
    } else {
        // Nothing of a failed export is of use, and its failure may be a full disk: the work
        // files go at once, not when the share screen closes. The folder held no other movie:
        // the export emptied it as it began.
        (void)removeTree(documentsPathAR());
        platform::logError(QStringLiteral("export failed: %1").arg(result.error().message));
    }
    deleteLayersDir();
    platform::giveBackFreedMemory();
    return result;
}

platform::Result<> RecordingExportJob::exportMP4(const ExportParameters& parameters)
{
    const int count = int(m_recording.imagePaths().size());
    const QSize size = parameters.size;

    for (int i = 0; i < count; ++i) {
        const AnimLayeredImage& frame = m_recording.imagePaths()[std::size_t(i)];
        if (frame.hasLayers()) {
            m_imageFinalPaths.push_back(MovieFrameComposer::composedFramePath(i));
        } else {
            const QString base = frame.baseImagePath();
            if (!nonEmptyFile(base)) {
                return platform::failure(QStringLiteral("frame %1's picture %2 is missing").arg(i).arg(base));
            }
            m_imageFinalPaths.push_back(base);
        }
    }
    if (!linkFramesForVideoEncoding()) {
        return platform::failure(QStringLiteral("the frame links could not be written"));
    }

    // The soundtrack needs nothing from the pictures: it is written and converted meanwhile.
    bool soundWritten = false;
    double soundSeconds = 0;
    platform::BackgroundTasks soundTask(1);
    soundTask.start([this, &soundWritten, &soundSeconds] {
        QElapsedTimer soundTimer;
        soundTimer.start();
        soundWritten = writeSoundFilesForVideoEncoding();
        soundSeconds = double(soundTimer.nsecsElapsed()) / 1e9;
    });
    // Read only once the task has ended.
    const auto soundResult = [&] {
        soundTask.wait();
        return soundWritten;
    };

    // Every frame is composed at the movie's size on the pool, in the encoder's pixel format,
    // and handed to the encoder in memory: a picture file for each would be compressed only to be
    // decoded again. The pool works a window ahead of the encoder, so that the pictures waiting
    // for it stay few whatever the length of the show; while the transcoder waits for the
    // soundtrack before it takes the first picture, the pool may get twice as far ahead.
    platform::BackgroundTasks pool;
    const int window = 2 * pool.maxThreads();
    const int startWindow = 2 * window;
    ComposedFrames composed{std::size_t(count)};
    std::atomic<bool> stopComposing{false};
    std::atomic<bool> compositionFailed{false};
    std::optional<MemoryPictureSource> pictures;
    int nextToCompose = 0; // on the transcoder's thread once it runs
    const auto composeUpTo = [&](int end) {
        for (; nextToCompose < std::min(end, count); ++nextToCompose) {
            pool.start([&, i = std::size_t(nextToCompose)] {
                platform::FramePtr picture;
                if (!stopComposing.load()) {
                    picture = m_frames.composeForEncoder(m_recording.imagePaths()[i], size,
                                                         m_recording.pixelsPerPoint(), *pictures);
                    if (!picture) {
                        platform::logError(QStringLiteral("export: frame %1 could not be composed").arg(i));
                        compositionFailed.store(true);
                    }
                }
                const bool layered = m_recording.imagePaths()[i].hasLayers();
                const int done = composed.finish(i, std::move(picture));
                if (layered) {
                    reportProgress(0, 0.5f, done);
                }
            });
        }
    };
    const std::string picturesName = "memory:composed-frames";
    pictures.emplace(picturesName, size.width(), size.height(), AV_PIX_FMT_YUV420P,
                     AVRational{AnimRecording::kFramesPerSecond, 1}, count, [&](int64_t index) {
                         composeUpTo(int(index) + 1 + window);
                         return composed.take(std::size_t(index));
                     });
    composeUpTo(startWindow);

    // The transcoder starts on the pictures while the soundtrack is still being made, and takes
    // the sound in once it is there.
    const std::string soundFile = QFile::encodeName(documentsPathAR(kSoundAac)).toStdString();
    const FileGate gate{[&](const std::string& path) { return path != soundFile || soundResult(); },
                        [&](const std::string& path) { return path != soundFile || soundTask.wait(0); }};

    const QByteArray soundArg = QFile::encodeName(documentsPathAR(kSoundAac));
    const QByteArray bitRateArg = QByteArray::number(parameters.bitRate);
    const QByteArray sizeArg = QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toLatin1();
    const QByteArray movieArg = QFile::encodeName(partialPath(videoRecordingPath()));
    // MPEG-4 Part 2 is asked for by name: left to itself the transcoder would pick an encoder
    // whose output many players refuse.
    const char* argv[] = {"ffmpeg",
                          "-i",
                          soundArg.constData(),
                          "-r",
                          "10",
                          "-i",
                          picturesName.c_str(),
                          "-r",
                          "10",
                          "-acodec",
                          "copy",
                          "-vcodec",
                          "mpeg4",
                          "-b",
                          bitRateArg.constData(),
                          "-s",
                          sizeArg.constData(),
                          "-y",
                          movieArg.constData()};
    int written = 0;
    QElapsedTimer transcodeTimer;
    transcodeTimer.start();
    const platform::Result<void> run = runTranscode(
        int(std::size(argv)), argv,
        [this, &written](int n) {
            written = std::max(written, n);
            reportProgress(0.5f, 0.5f, n);
        },
        {}, gate, *pictures);
    m_exportTimes.transcode = double(transcodeTimer.nsecsElapsed()) / 1e9;

    // Nothing more will be read: frames not started yet need not be made.
    stopComposing.store(true);
    pool.wait();
    m_exportTimes.composition = composed.lastFinishedAfter();
    const bool soundOk = soundResult();
    m_exportTimes.sound = soundSeconds;
    if (compositionFailed.load()) {
        return platform::failure(QStringLiteral("a frame could not be composed"));
    }
    if (!soundOk) {
        return platform::failure(QStringLiteral("the soundtrack could not be written"));
    }
    if (!run) {
        return platform::failure(QStringLiteral("the transcoder failed: %1").arg(run.error().message));
    }
    if (!nonEmptyFile(partialPath(videoRecordingPath()))) {
        return platform::failure(QStringLiteral("the transcoder left no movie"));
    }
    if (written < count) {
        return platform::failure(QStringLiteral("the movie has %1 of %2 frames").arg(written).arg(count));
    }
    return {};
}

platform::Result<> RecordingExportJob::exportAVI(const ExportParameters& parameters)
{
    QElapsedTimer timer;
    timer.start();
    m_progressBarBase.store(0);
    m_progressBarCurrentFactor.store(1);
    const AviWriterAudio audio{1, 16, AnimRecording::kSampleRate};
    auto writer = AviWriter::open(QFile::encodeName(partialPath(videoRecordingPath())).toStdString(),
                                  parameters.size.width(), parameters.size.height(), "MJPG",
                                  AnimRecording::kFramesPerSecond, &audio);
    if (!writer) {
        return platform::failure(QStringLiteral("cannot create %1").arg(videoRecordingPath()));
    }
    const int count = int(m_recording.imagePaths().size());
    const int soundTrack = std::clamp(m_recording.currentAudioFrame(), 0, AnimRecording::kNumberOfFramesMax);
    int nextSample = 0;
    int countdown = 0;
    bool ok = true;
    QByteArray bytes;
    for (int i = 0; i < count && ok; ++i) {
        if (countdown <= 0) {
            // One second of sound before every tenth frame.
            const int chunk = AnimRecording::kFramesPerSecond * AnimRecording::kSamplesPerFrame;
            if (soundTrack - nextSample >= chunk) {
                ok = writer->addAudio(m_recording.audioBuffer() + nextSample, std::size_t(chunk) * 2);
                nextSample += chunk;
            }
            countdown = 10;
        }
        const QString path =
            getJpgDataForLayeredImage(m_recording.imagePaths()[std::size_t(i)], parameters.size, i, &bytes);
        if (path.isEmpty() || bytes.isEmpty()) {
            platform::logError(QStringLiteral("export: frame %1 could not be made").arg(i));
            ok = false;
            break;
        }
        m_imageFinalPaths.push_back(path);
        ok = ok && writer->addFrame(bytes.constData(), std::size_t(bytes.size()));
        if (i % 10 == 0) {
            updateProgress(i);
        }
        countdown -= 1;
    }
    const auto closed = writer->close();
    m_exportTimes.composition = double(timer.nsecsElapsed()) / 1e9;
    if (!ok || !closed) {
        return platform::failure(
            QStringLiteral("the AVI movie could not be completed: %1")
                .arg(closed ? QStringLiteral("a frame could not be made") : closed.error().message));
    }
    updateProgress(count);
    return {};
}

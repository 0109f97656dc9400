/*
 * Builds the asset bundle. jobsFor() turns the requested devices into a flat list of jobs, each an
 * output path relative to the output folder plus a function that makes that file's bytes: JPEG
 * frames, WAV sounds, PNG and JPEG images and text files. run() returns early when the stamp file
 * already matches the options. Otherwise it creates every folder, runs the jobs on threads that
 * take indices from a shared atomic counter, writes only files whose bytes changed, deletes JPEG
 * frames no job produced under Animations folders, and writes the stamp last. Counts go to
 * atomics, and the single error message is written under a mutex.
 */
#include "bundlegenerator.h"

#include "actionanimations.h"
#include "buttonpainter.h"
#include "defaultbannerpainter.h"
#include "desktoppainter.h"
#include "gallerypainter.h"
#include "promopainter.h"
#include "sharepainter.h"
#include "idleanimations.h"
#include "reactionanimations.h"
#include "sharemenupainter.h"
#include "showanimations.h"
#include "soundbank.h"
#include "stagerenderer.h"
#include "tvclippainter.h"
#include "wavwriter.h"

#include "platform/foundation/atomicfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

namespace assetgen {

namespace {

enum class WriteOutcome { Written, Unchanged, Failed };

// Compares sizes before reading, so a file whose size differs is never read. Identical content is
// left untouched, keeping its timestamp. A file that exists but cannot be opened falls through to
// a write.
WriteOutcome writeIfChanged(const QString& path, const QByteArray& bytes)
{
    QFile existing(path);
    if (existing.exists() && existing.size() == bytes.size() && existing.open(QIODevice::ReadOnly)) {
        if (existing.readAll() == bytes) {
            return WriteOutcome::Unchanged;
        }
        existing.close();
    }
    return platform::writeFileAtomically(path, bytes) ? WriteOutcome::Written : WriteOutcome::Failed;
}

// Joins the four animation groups in a fixed order; each part is a copy, so its elements can be
// moved out.
FrameFolders allStageFolders()
{
    FrameFolders folders;
    for (FrameFolders part : {IdleAnimations::folders(), ReactionAnimations::folders(),
                              ActionAnimations::folders(), ShowAnimations::folders()}) {
        std::move(part.begin(), part.end(), std::back_inserter(folders));
    }
    return folders;
}

// The index is zero-padded to four digits, e.g. folder "x" and index 7 give "x_0007.jpg"; indices
// above 9999 simply get more digits.
QString frameName(const QString& folder, int index)
{
    return QStringLiteral("%1_%2.jpg").arg(folder).arg(index, 4, 10, QLatin1Char('0'));
}

// Version key and comma-joined device names, each followed by a newline. A change to either,
// including the device order, makes the stamp differ and forces a rebuild.
QString stampText(const BundleGenerator::Options& options)
{
    QStringList devices;
    for (Device d : options.devices) {
        devices << BundleGenerator::deviceName(d);
    }
    return options.versionKey + QLatin1Char('\n') + devices.join(QLatin1Char(',')) + QLatin1Char('\n');
}

// Sets the modification time to now; any error is ignored.
void touch(const QString& path)
{
    std::error_code ignored;
    std::filesystem::last_write_time(path.toStdString(), std::filesystem::file_time_type::clock::now(),
                                     ignored);
}

} // namespace

// PhoneRetina, and any value the switch does not list, both map to "phone-retina".
QString BundleGenerator::deviceName(Device device)
{
    switch (device) {
    case Device::Tablet:
        return QStringLiteral("tablet");
    case Device::Phone:
        return QStringLiteral("phone");
    case Device::PhoneRetina:
        break;
    }
    return QStringLiteral("phone-retina");
}

// Accepts "all" or exactly one device name; anything else, including a comma-separated list, gives
// nullopt.
std::optional<std::vector<Device>> BundleGenerator::parseDevices(const QString& text)
{
    if (text == QLatin1String("all")) {
        return std::vector<Device>{Device::Tablet, Device::PhoneRetina, Device::Phone};
    }
    for (Device d : {Device::Tablet, Device::PhoneRetina, Device::Phone}) {
        if (text == deviceName(d)) {
            return std::vector<Device>{d};
        }
    }
    return std::nullopt;
}

QString BundleGenerator::aboutText()
{
    return QStringLiteral(
        "Vellumcast\n"
        "\n"
        "Welcome to the news desk! Quib and Dorv read the news, and they read it your way:\n"
        "say something and the anchor whose turn it is repeats it in his own voice, while the\n"
        "other one reacts. Then the turn passes across the desk.\n"
        "\n"
        "Poke an anchor, swipe to spin him round, or press the buttons by the desk: Quib has\n"
        "his horn, his straw and his water pistol, Dorv his boxing glove and his toy gun, and\n"
        "the fight button lets the two of them settle it, until the studio has technical\n"
        "difficulties.\n"
        "\n"
        "Press the record button to film up to 45 seconds of the show, watch it again, and\n"
        "save or share the video.\n"
        "\n"
        "All pictures and sounds of Quib, Dorv and their studio were drawn and synthesised for\n"
        "this program. Have fun!\n");
}

// Only the image lists are painted here, in the calling thread, and each is shared by pointer so
// every job encodes one element. Stage frames, clip frames and sounds are rendered inside their
// jobs, on whichever worker runs them.
std::vector<BundleGenerator::Job> BundleGenerator::jobsFor(const std::vector<Device>& devices)
{
    std::vector<Job> jobs;
    const FrameFolders folders = allStageFolders();
    for (Device device : devices) {
        // Shared by every frame job of this device; the renderer is read-only once built.
        auto renderer = std::make_shared<StageRenderer>(device);
        const QString root = QString::fromLatin1(foldersFor(device).animations);
        for (const FrameFolder& folder : folders) {
            for (int i = 0; i < folder.frames; ++i) {
                jobs.push_back(
                    {root + QLatin1Char('/') + folder.name + QLatin1Char('/') + frameName(folder.name, i),
                     [renderer, describe = folder.frame, i] {
                         return StageRenderer::encodeJpeg(renderer->render(describe(i)));
                     }});
            }
        }
        // Each job captures the clip by value, so the list returned by clips() can go out of
        // scope.
        for (const TvClipPainter::Clip& clip : TvClipPainter::clips(device)) {
            for (int i = 0; i < clip.frames; ++i) {
                jobs.push_back(
                    {root + QLatin1Char('/') + clip.folder + QLatin1Char('/') + frameName(clip.folder, i),
                     [device, clip, i] { return StageRenderer::encodeJpeg(clip.paint(device, i)); }});
            }
        }
    }
    // Sounds go to one folder outside the device roots, so they are made once however many devices
    // are asked for.
    for (const QString& name : SoundBank::names()) {
        jobs.push_back({QStringLiteral("SoundsVellumcast/") + name + QStringLiteral(".wav"),
                        [name] { return WavWriter::encode(SoundBank::make(name)); }});
    }
    auto images = std::make_shared<std::vector<ButtonPainter::NamedImage>>(ButtonPainter::recordButtons());
    for (auto& other : ButtonPainter::otherButtons()) {
        images->push_back(std::move(other));
    }
    for (auto& gallery : GalleryPainter::images()) {
        images->push_back(std::move(gallery));
    }
    for (auto& share : SharePainter::images()) {
        images->push_back(std::move(share));
    }
    for (auto& banner : DefaultBannerPainter::banners()) {
        images->push_back(std::move(banner));
    }
    for (auto& menu : ShareMenuPainter::images()) {
        images->push_back(std::move(menu));
    }
    for (std::size_t i = 0; i < images->size(); ++i) {
        jobs.push_back(
            {(*images)[i].first, [images, i] { return StageRenderer::encodePng((*images)[i].second); }});
    }
    // The format follows each name's extension: ".jpg" names are encoded as JPEG and the rest as
    // PNG.
    auto promo = std::make_shared<std::vector<PromoPainter::NamedImage>>(PromoPainter::images());
    for (std::size_t i = 0; i < promo->size(); ++i) {
        const bool jpeg = (*promo)[i].first.endsWith(QStringLiteral(".jpg"));
        jobs.push_back({(*promo)[i].first, [promo, i, jpeg] {
                            const QImage& image = (*promo)[i].second;
                            return jpeg ? StageRenderer::encodeJpeg(image) : StageRenderer::encodePng(image);
                        }});
    }
    auto desktop = std::make_shared<std::vector<DesktopPainter::NamedImage>>(DesktopPainter::images());
    for (std::size_t i = 0; i < desktop->size(); ++i) {
        jobs.push_back(
            {(*desktop)[i].first, [desktop, i] { return StageRenderer::encodePng((*desktop)[i].second); }});
    }
    jobs.push_back({QStringLiteral("vellumcast.desktop"), [] { return DesktopPainter::desktopEntry(); }});
    jobs.push_back({QStringLiteral("about.html"), [] { return PromoPainter::aboutPage(); }});
    jobs.push_back({QStringLiteral("AboutQuib.txt"), [] { return aboutText().toUtf8(); }});
    return jobs;
}

BundleGenerator::Result BundleGenerator::run(const Options& options)
{
    Result result;
    const QDir out(options.outDir);
    const QString stampPath = out.filePath(QString::fromLatin1(kStampName));
    const QString stamp = stampText(options);
    if (!options.force) {
        QFile existing(stampPath);
        if (existing.open(QIODevice::ReadOnly) && QString::fromUtf8(existing.readAll()) == stamp) {
            existing.close();
            touch(stampPath); // keeps the build system from asking again
            result.upToDate = true;
            return result;
        }
    }

    // All folders are created before any thread starts, so workers never race to create the same
    // directory.
    const std::vector<Job> jobs = jobsFor(options.devices);
    QSet<QString> folders;
    QSet<QString> produced;
    for (const Job& job : jobs) {
        folders.insert(QFileInfo(job.path).path());
        produced.insert(job.path);
    }
    for (const QString& folder : folders) {
        if (!out.mkpath(folder)) {
            result.ok = false;
            result.error = QStringLiteral("cannot create folder %1").arg(out.filePath(folder));
            return result;
        }
    }

    std::atomic<std::size_t> next{0};
    std::atomic<int> written{0};
    std::atomic<int> unchanged{0};
    std::mutex errorLock;
    const auto work = [&] {
        // Each next++ is an atomic fetch-and-increment, so every index goes to exactly one worker.
        // A worker stops once its index passes the end of the list.
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            const QString path = out.filePath(jobs[i].path);
            switch (writeIfChanged(path, jobs[i].make())) {
            case WriteOutcome::Written:
                ++written;
                break;
            case WriteOutcome::Unchanged:
                ++unchanged;
                break;
            case WriteOutcome::Failed: {
                // If several writes fail, only the last failure's path is kept in the error.
                const std::scoped_lock lock(errorLock);
                result.ok = false;
                result.error = QStringLiteral("cannot write %1").arg(path);
                break;
            }
            }
        }
    };
    // Uses the requested count, or else the hardware thread count with a floor of 1. The calling
    // thread is one of the workers, so threads - 1 extra threads start, and a count of 1 runs
    // everything inline.
    const int threads =
        options.threads > 0 ? options.threads : int(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) {
        pool.emplace_back(work);
    }
    work();
    for (std::thread& t : pool) {
        t.join();
    }
    result.written = written;
    result.unchanged = unchanged;

    // Frames left over from an older generator that drew longer animations would play on.
    for (const QString& folder : folders) {
        if (!folder.startsWith(QLatin1String("Animations"))) {
            continue;
        }
        const QDir dir(out.filePath(folder));
        for (const QString& name : dir.entryList({QStringLiteral("*.jpg")}, QDir::Files)) {
            if (!produced.contains(folder + QLatin1Char('/') + name) && QFile::remove(dir.filePath(name))) {
                ++result.removed;
            }
        }
    }

    if (!result.ok) {
        QFile::remove(stampPath); // a half-written bundle must not pass for a finished one
        return result;
    }
    // The stamp is written only after every job succeeded, so its presence marks a complete
    // bundle.
    if (writeIfChanged(stampPath, stamp.toUtf8()) == WriteOutcome::Failed) {
        result.ok = false;
        result.error = QStringLiteral("cannot write %1").arg(stampPath);
        return result;
    }
    // Touched even when writeIfChanged left the old content and its old timestamp in place.
    touch(stampPath);
    return result;
}

} // namespace assetgen

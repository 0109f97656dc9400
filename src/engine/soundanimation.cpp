/*
 * Holds a list of frame paths and plays them on a 0.1 s clock, with random sounds, looping or a
 * repeat count, and reports each frame taken to the recording. play resets the run and starts a
 * scheduler tick. Each tick, playNextFrame counts the frames due from the elapsed time and takes
 * them through the virtual nextFramePath, shouldPlayNextFrame and playSound hooks; it records late
 * frames without showing them. Once finished, it stops the tick and tells the delegate. Images
 * come from a byte-bounded cache or a frame store kept in one class-wide state, together with the
 * retina flag and the start image.
 */
#include "engine/soundanimation.h"

#include "engine/framestore.h"
#include "engine/jpegframedecoder.h"
#include "engine/memimagecache.h"
#include "engine/recordingseam.h"
#include "ksx/ksxanalitics.h"
#include "platform/media/picturedecoder.h"
#include "ksx/ksxutils.h"
#include "platform/audio/systemsound.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/random.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/foundation/trace.h"
#include "platform/ui/device.h"
#include "platform/ui/imageview.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cmath>

SoundAnimation::ClassState::ClassState() = default;

SoundAnimation::ClassState::~ClassState() = default;

namespace {

SoundAnimation::ClassState& classState()
{
    // Every SoundAnimation goes through this one state, so the cache, the frame store and the
    // start image are shared, and clearStaticContent empties them for all of them.
    return platform::SharedInstance<SoundAnimation::ClassState>::orDefault();
}

// What the stage needs decoded at once: the anchors' idle loops and the animation playing, as
// patches over a few stage pictures, and the clip frames due next on the TV. What was shown
// long ago is read again when it comes back.
constexpr qint64 kTabletCacheBytes = 40 << 20;
// Both budgets are in bytes: 40 << 20 is 40 MiB for a tablet and 24 << 20 is 24 MiB for a phone.
// The same budget sizes both the image cache and the frame store.
constexpr qint64 kPhoneCacheBytes = 24 << 20;
// Frames due next that a clip has decoded ahead of its showing.
constexpr int kFramesAhead = 3;

// The TV's frames come from downloaded archives too: a frame claiming a size no stage shows
// is refused before it is decoded, and the TV shows nothing for it. A frame far larger than the
// whole stage is decoded no larger than it needs to be to fill it: the view it shows in is never
// larger, and a clip of such frames would hold tens of megabytes for each one decoded.
constexpr int kMaximumFrameSide = 4096;

// Runs on the frame store's own thread: the stage's size comes with it, read on the main thread
// when the store is made for the device.
QImage decodeFrame(const QByteArray& file, QSize stage)
{
    bool refused = false;
    // The JPEG decoder may refuse a frame outright. Only a frame it failed to decode without
    // refusing goes on to the general decoder.
    QImage image = JpegFrameDecoder::decode(file, kMaximumFrameSide, &refused, stage);
    if (image.isNull() && !refused) {
        // The callback asks for a size fitted to the stage only when the JPEG reduction for this
        // stage would be more than 1; otherwise it returns an empty size.
        image = platform::PictureDecoder::decode(file, kMaximumFrameSide, [stage](QSize natural) {
            return JpegFrameDecoder::reduction(natural, stage) > 1
                       ? platform::PictureDecoder::fitted(natural, QSizeF(stage))
                       : QSize();
        });
    }
    // A ratio of 2 makes a picture of double pixels lay out at half its pixel size, which is its
    // point size on a retina screen.
    if (!image.isNull() && classState().retina) {
        image.setDevicePixelRatio(2.0);
    }
    return image;
}

int clampIndex(int i, int count)
{
    // Clamps to 0..count, with count itself allowed as an end or insert position. For example, (7,
    // 5) gives 5 and (-3, 5) gives 0; a negative count clamps to 0.
    return std::clamp(i, 0, std::max(0, count));
}

} // namespace

SoundAnimation::SoundAnimation() = default;

SoundAnimation::SoundAnimation(const QString& folder, const SoundNames& sounds, bool pngs,
                               bool loadImagesPaths)
{
    m_loadPngImages = pngs;
    if (loadImagesPaths) {
        m_images = getImagesFromFolder(folder);
    }
    // An empty list plays nothing, like no list at all.
    if (sounds && !sounds->isEmpty()) {
        m_soundFilenames = sounds;
    }
    m_soundIDs = getSoundPathsFromNames(m_soundFilenames);
    m_imagesFolderName = folder;
}

SoundAnimation::SoundAnimation(const QString& folder, int from, int to, const SoundNames& sounds)
    : SoundAnimation(folder, sounds)
{
    const int count = int(m_images.size());
    const int first = clampIndex(from, count);
    const int last = std::min(to, count - 1);
    // For example, from 2 and to 4 over 10 frames keeps frames 2..4. A to past the end is cut to
    // frame 9, and a from past the end gives an empty list.
    m_images = last >= first ? m_images.mid(first, last - first + 1) : QStringList();
}

SoundAnimation::~SoundAnimation()
{
    // The repeating tick's callback uses this object, so it is cancelled before the object goes.
    stopTimer();
}

std::shared_ptr<SoundAnimation> SoundAnimation::animationWithFolder(const QString& folder,
                                                                    const SoundNames& sounds)
{
    return std::make_shared<SoundAnimation>(folder, sounds);
}

std::shared_ptr<SoundAnimation> SoundAnimation::animationWithFolder(const QString& folder,
                                                                    const QString& sound)
{
    // A null sound name means no sound list, rather than a list holding one null entry.
    return std::make_shared<SoundAnimation>(folder,
                                            sound.isNull() ? SoundNames() : SoundNames(QStringList{sound}));
}

std::shared_ptr<SoundAnimation> SoundAnimation::animationWithFolder(const QString& folder, int from, int to,
                                                                    const SoundNames& sounds)
{
    return std::make_shared<SoundAnimation>(folder, from, to, sounds);
}

// --- paths and images ---

QString SoundAnimation::getAnimationsFolder()
{
    // Tablets use their own folder whatever the screen, and leave the retina flag as it is. On a
    // phone, the retina check picks between the two phone folders and sets the flag that decoding
    // reads later.
    if (platform::Device::isTablet()) {
        return QStringLiteral("AnimationsVellumcastIpad/");
    }
    if (KsxUtils::isRetinaDisplay()) {
        classState().retina = true;
        return QStringLiteral("AnimationsVellumcast/");
    }
    return QStringLiteral("AnimationsVellumcastLow/");
}

QStringList SoundAnimation::getImagesFromFolder(const QString& folder, const QString& imageType)
{
    // The listen folder has no frames; addNewAnimationRecordingImage skips recording it as well.
    if (folder == QLatin1String("listen")) {
        return {};
    }
    const QDir dir(platform::Paths::bundlePath(getAnimationsFolder() + folder));
    QStringList names = dir.entryList({QStringLiteral("*.") + imageType}, QDir::Files);
    // Ascending file name is frame order, whatever order the file system lists them in.
    std::sort(names.begin(), names.end());
    QStringList paths;
    paths.reserve(names.size());
    for (const QString& name : names) {
        paths << dir.filePath(name);
    }
    return paths;
}

QStringList SoundAnimation::getImagesFromFolder(const QString& folder) const
{
    return getImagesFromFolder(folder, m_loadPngImages ? QStringLiteral("png") : QStringLiteral("jpg"));
}

QString SoundAnimation::getSoundPath(const QString& name, const QString& type)
{
    const QString path =
        platform::Paths::bundlePath(QStringLiteral("SoundsVellumcast/%1.%2").arg(name, type));
    // A null result means the bundle has no such sound; getSoundPathsFromNames then turns to the
    // documents folder.
    return QFileInfo::exists(path) ? path : QString();
}

QString SoundAnimation::getSoundPathInDocuments(const QString& name)
{
    return platform::Paths::documentsPath(name + QStringLiteral(".wav"));
}

SoundNames SoundAnimation::getSoundPathsFromNames(const SoundNames& names)
{
    if (!names) {
        return std::nullopt;
    }
    QStringList paths;
    for (const QString& name : *names) {
        // A null name keeps its place as a null path, so positions still match the names; a random
        // pick of it plays nothing, because audioQueuePlayFile ignores null paths.
        if (name.isNull()) {
            paths << QString();
            continue;
        }
        const QString bundled = getSoundPath(name);
        // A name missing from the bundle becomes a .wav path in documents, without checking that
        // the file exists.
        paths << (bundled.isNull() ? getSoundPathInDocuments(name) : bundled);
    }
    return paths;
}

QImage SoundAnimation::loadImageFromPathRetina(const QString& path)
{
    QImage image(path);
    if (!image.isNull() && classState().retina) {
        image.setDevicePixelRatio(2.0);
    }
    return image;
}

QImage SoundAnimation::loadCachedImageWithPath(const QString& path)
{
    ClassState& state = classState();
    // With the cache off, every call decodes the file again.
    if (!state.cacheEnabled) {
        return loadImageFromPathRetina(path);
    }
    if (!state.cache) {
        state.cache = std::make_unique<MemImageCache>(platform::Device::isTablet() ? kTabletCacheBytes
                                                                                   : kPhoneCacheBytes);
    }
    // Animations that share a frame folder share its images.
    const QFileInfo info(path);
    // For example, .../punch/f01.jpg gives the key punch/f01.jpg, so only the last folder name and
    // the file name identify the image.
    const QString key = info.dir().dirName() + QLatin1Char('/') + info.fileName();
    QImage image = state.cache->getImage(key);
    if (image.isNull()) {
        image = loadImageFromPathRetina(path);
        // A failed decode is not cached, so it is tried again on the next call.
        if (!image.isNull()) {
            state.cache->addImage(image, key);
        }
    }
    return image;
}

QImage SoundAnimation::loadImageWithPath(const QString& path) const
{
    if (m_isCachedAnimation) {
        return loadCachedImageWithPath(path);
    }
    // Frames are decoded again each time they show; decoding a stage-sized picture ten
    // times a second is most of what an idle stage costs, so the decoded pictures are kept
    // in the frame store, which gives back exactly what decoding would.
    return shownFrameStore().image(path);
}

void SoundAnimation::prefetchImages() const
{
    if (!m_isCachedAnimation) {
        // Only frame-store animations prefetch; cached animations are warmed by
        // loadAllImagesIntoCacheNow instead.
        shownFrameStore().prefetch(m_images);
    }
}

void SoundAnimation::showImage(platform::ImageView& view, const QString& path) const
{
    if (m_isCachedAnimation) {
        view.setImage(loadCachedImageWithPath(path));
        return;
    }
    FrameStore& store = shownFrameStore();
    const FrameStore::Frame frame = store.frame(path);
    view.setImage(frame.image, {frame.base, frame.differsIn});
    if (!frame.clip) {
        return; // the stage's frames are kept as patches, built when they show
    }
    // The clip's frames after this one, from where the clock stands: the first ones again
    // when the clip goes round once more.
    const bool loops = m_repeatCount == 0 || m_repeatCountCurrent > 1;
    QStringList next;
    for (int i = 0; i < kFramesAhead; ++i) {
        // The frame index has already moved past the frame shown. For example, with 10 frames at
        // index 9 and looping, the frames asked for are 9, then 10 % 10 = 0, then 1.
        const int at = std::max(0, m_currentFrame) + i;
        if (at < m_images.size()) {
            next << m_images[at];
        } else if (loops && !m_images.isEmpty()) {
            next << m_images[at % m_images.size()];
        }
    }
    store.lookAhead(next);
}

FrameStore& SoundAnimation::shownFrameStore()
{
    ClassState& state = classState();
    if (!state.shownFrames) {
        // The stage size is read once, here on the main thread, and captured for the decoder; an
        // existing store keeps it until clearStaticContent drops the store.
        state.shownFrames =
            std::make_unique<FrameStore>(platform::Device::isTablet() ? kTabletCacheBytes : kPhoneCacheBytes,
                                         [stage = platform::Device::pixelSize()](const QByteArray& file) {
                                             return decodeFrame(file, stage);
                                         });
    }
    return *state.shownFrames;
}

void SoundAnimation::loadAllImagesIntoCacheNow()
{
    // Only cached animations are loaded ahead; frame-store animations rely on prefetchImages.
    if (!m_isCachedAnimation) {
        return;
    }
    for (const QString& path : std::as_const(m_images)) {
        (void)loadCachedImageWithPath(path);
    }
}

void SoundAnimation::enableImageCache(bool enable)
{
    classState().cacheEnabled = enable;
}

bool SoundAnimation::isImageCacheEnabled()
{
    return classState().cacheEnabled;
}

void SoundAnimation::clearStaticContent()
{
    // Both stores are rebuilt lazily on next use, so later plays still work. The start image and
    // the retina flag are kept.
    classState().cache.reset();
    classState().shownFrames.reset();
}

MemImageCache* SoundAnimation::sharedImageCache()
{
    return classState().cache.get();
}

void SoundAnimation::setAnimationStartImagePath(const QString& path)
{
    classState().startImagePath = path;
    // The start image is decoded at once, without the retina ratio; showAnimationStartImage
    // prefers the frame store's version of it.
    classState().startImage = QImage(path);
}

QString SoundAnimation::animationStartImagePath()
{
    return classState().startImagePath;
}

QImage SoundAnimation::animationStartImage()
{
    return classState().startImage;
}

void SoundAnimation::showAnimationStartImage(platform::ImageView& view)
{
    const ClassState& state = classState();
    // Falls back to the directly loaded start image when no path is set or the store gives a null
    // frame.
    if (!state.startImagePath.isEmpty()) {
        const FrameStore::Frame frame = shownFrameStore().frame(state.startImagePath);
        if (!frame.image.isNull()) {
            view.setImage(frame.image, {frame.base, frame.differsIn});
            return;
        }
    }
    view.setImage(state.startImage);
}

void SoundAnimation::systemSoundPlayFile(const QString& name)
{
    const QString path = getSoundPath(name);
    if (path.isNull()) {
        platform::logWarning(QStringLiteral("No system sound named %1").arg(name));
        return;
    }
    if (const auto played = platform::SystemSound::play(path); !played) {
        platform::logWarning(QStringLiteral("System sound not played: %1").arg(played.error().message));
    }
}

void SoundAnimation::resetAnimation()
{
    // Uses m_imageView, not the view of the latest play, and does nothing without a view or
    // without frames.
    if (m_imageView && !m_images.isEmpty()) {
        m_imageView->setImage(loadImageWithPath(m_images.first()));
    }
}

// --- frame-list edits ---

void SoundAnimation::extendAnimationAtEndWithAnimation(const SoundAnimation& other)
{
    setImages(m_images + other.images());
}

void SoundAnimation::extendAnimationAtBeginningWithAnimation(const SoundAnimation& other)
{
    setImages(other.images() + m_images);
}

void SoundAnimation::extendAnimationAtEndWithReverseAnimation(const SoundAnimation& other)
{
    QStringList reversed = other.images();
    std::reverse(reversed.begin(), reversed.end());
    setImages(m_images + reversed);
}

void SoundAnimation::extendAnimationAtFrame(int index, const SoundAnimation& other, int from, int to)
{
    const QStringList& theirs = other.images();
    const int count = int(m_images.size());
    // Into an empty list only at 0; otherwise anywhere up to the end.
    if (index < 0 || index > count || (count == 0 && index != 0)) {
        return;
    }
    // Their frames from..to-1 are copied, with the end exclusive and both ends clamped. For
    // example, from 2 and to 5 inserts their frames 2, 3 and 4 at index.
    const int first = clampIndex(from, int(theirs.size()));
    const int end = clampIndex(to, int(theirs.size()));
    QStringList out = m_images.mid(0, index);
    for (int i = first; i < end; ++i) {
        out << theirs[i];
    }
    out << m_images.mid(index);
    setImages(out);
}

void SoundAnimation::extendAnimationAtEndWithAnimation(const SoundAnimation& other, int from, int to)
{
    // An index equal to the size appends.
    extendAnimationAtFrame(int(m_images.size()), other, from, to);
}

void SoundAnimation::extendAnimationAtBeginningWithAnimation(const SoundAnimation& other, int from, int to)
{
    extendAnimationAtFrame(0, other, from, to);
}

void SoundAnimation::extendAnimationAtFrameWithAnimationFrame(int index, const SoundAnimation& other,
                                                              int frame, int count)
{
    if (frame < 0 || frame >= other.images().size() || index < 0 || index > m_images.size()) {
        return;
    }
    QStringList out = m_images;
    for (int n = 0; n < count; ++n) {
        // Each insert at the same index goes ahead of the frame there, so count copies end up
        // before it; a count of 0 or less changes nothing.
        out.insert(index, other.images()[frame]);
    }
    setImages(out);
}

void SoundAnimation::extendAnimationAtEndWithAnimationFrame(const SoundAnimation& other, int frame, int count)
{
    // The copies go before the last frame, not after it: with 5 frames they go in at index 4, and
    // the old last frame stays last.
    extendAnimationAtFrameWithAnimationFrame(std::max(0, int(m_images.size()) - 1), other, frame, count);
}

void SoundAnimation::extendFrameAtIndex(int index, int repeatCount)
{
    if (index < 0 || index >= m_images.size()) {
        return;
    }
    QStringList out = m_images;
    for (int n = 0; n < repeatCount; ++n) {
        // The copies go before index, so that frame shows repeatCount + 1 times in a row.
        out.insert(index, m_images[index]);
    }
    setImages(out);
}

void SoundAnimation::extendAnimationAtEndWithFrame(const QString& path, int count)
{
    QStringList out = m_images;
    for (int n = 0; n < count; ++n) {
        out << path;
    }
    setImages(out);
}

void SoundAnimation::extendAnimationAtBeginningWithFrame(const QString& path, int count)
{
    QStringList out;
    for (int n = 0; n < count; ++n) {
        out << path;
    }
    setImages(out + m_images);
}

void SoundAnimation::extendAnimationAtEndWithLastFrames(int lastFrames, int repeat)
{
    // For example, lastFrames 2 and repeat 3 over [a,b,c,d] give [a,b,c,d,c,d,c,d,c,d]. A
    // lastFrames above the size repeats the whole list.
    const int k = std::clamp(lastFrames, 0, int(m_images.size()));
    const QStringList tail = m_images.mid(m_images.size() - k);
    QStringList out = m_images;
    for (int n = 0; n < repeat; ++n) {
        out << tail;
    }
    setImages(out);
}

QStringList SoundAnimation::deleteAnimationFramesFrom(int index)
{
    // A negative index removes every frame; an index past the end removes nothing and returns an
    // empty list.
    const int i = clampIndex(index, int(m_images.size()));
    QStringList removed = m_images.mid(i);
    setImages(m_images.mid(0, i));
    return removed;
}

// --- playing ---

void SoundAnimation::play(platform::ImageView* view)
{
    platform::Trace::event(QStringLiteral("animation-start"), m_imagesFolderName);
    // Frames always go to the view of the latest play, even when the clock of an earlier play
    // is still running.
    m_layerView = view;
    // The repeat count left starts full on each play.
    m_repeatCountCurrent = m_repeatCount;
    resetCurrentFrame();
    m_animationPaused = false;
    m_animationStart = true;
    m_animationFinished = false;
    m_waitingForSoundSync = false;
    m_animationStartTime = platform::Clock::shared().now();
    m_animationFrameCount = 0;
    // A tick already running from an earlier play is kept, so playing again does not add a second
    // tick.
    if (!m_timer) {
        m_timer = platform::Scheduler::shared().every(0.1, this, [this] { playNextFrame(); });
    }
    // The first frame is taken at once: with no frames taken and no time elapsed, round(0) + 1 = 1
    // frame is due.
    playNextFrame();
    KsxAnalitics::animStartEvent(m_imagesFolderName);
}

void SoundAnimation::stopTimer()
{
    if (m_timer) {
        platform::Scheduler::shared().cancel(m_timer);
        m_timer = 0;
    }
}

int SoundAnimation::animationTimeFrameNumber() const
{
    const double elapsed = platform::Clock::shared().now() - m_animationStartTime;
    // Frame 1 is due at the start. After 0.26 s, round(2.6) + 1 = 4 frames are due.
    return int(std::round(elapsed * 10.0)) + 1;
}

double SoundAnimation::getTimestampCorrection() const
{
    const double elapsed = platform::Clock::shared().now() - m_animationStartTime;
    // The result is negative when frames are taken late. For example, 3 frames taken at 0.25 s
    // give (3 - 3.5) / 10 = -0.05 s.
    return (double(m_animationFrameCount) - (elapsed * 10.0 + 1.0)) / 10.0;
}

void SoundAnimation::playNextFrame()
{
    // Each pass takes one frame. The loop repeats only to catch up overdue frames, so after a
    // stall several frames are taken in one tick and only the last is shown.
    for (;;) {
        // A frozen animation keeps its tick but takes no frame; a paused one also stops the tick.
        if (m_animationFrozen) {
            return;
        }
        if (m_animationPaused) {
            stopTimer();
            return;
        }
        // While a sound sync is pending the frame clock holds; doSoundSyncWithTimeInterval moves
        // the start time and lets it go on.
        if (m_waitingForSoundSync) {
            return;
        }
        const int due = animationTimeFrameNumber();
        if (m_animationFrameCount >= due) {
            return;
        }
        // The finish is handled on the take after the last frame, once that take is due, so the
        // last frame stays up its full 0.1 s.
        if (m_animationFinished) {
            // The clock stops before the delegate hears, so it may play this animation again.
            stopTimer();
            m_animationPaused = true;
            KsxAnalitics::animFinishedEvent(m_imagesFolderName);
            platform::Trace::event(QStringLiteral("animation-finish"), m_imagesFolderName);
            onAnimationFinished();
            if (m_delegate) {
                m_delegate->animationDidFinish(this);
            }
            return;
        }

        // Subclasses that start sounds from nextFramePath set m_soundFrameStart to -1.
        if (m_currentFrame == m_soundFrameStart) {
            playSound();
        }
        const QString path = nextFramePath();
        m_currentFrame += 1;
        // nextFramePath read the frame before the step, so shouldPlayNextFrame sees the index
        // after it; an index equal to the size means the list has just run out.
        const bool go = shouldPlayNextFrame(path);
        m_animationFrameCount += 1;
        // A one-frame animation is shown only on its first take, so a still picture that loops is
        // not set again on every tick.
        const bool show = !path.isNull() && (m_animationStart || m_images.size() != 1);
        if (!go) {
            m_animationFinished = true;
        }
        m_animationStart = false;

        if (m_animationFrameCount < due) {
            // Late: the frame is not shown, but the recording keeps the animation's timing.
            if (!path.isNull()) {
                addNewAnimationRecordingImage(path);
            }
            continue;
        }
        // A null path or a missing view shows nothing, but the clock and the frame count still
        // advance.
        if (show && m_layerView) {
            showImage(*m_layerView, path);
        }
        if (!path.isNull()) {
            addNewAnimationRecordingImage(path);
        }
        return;
    }
}

QString SoundAnimation::nextFramePath()
{
    if (m_currentFrame < 0 || m_currentFrame >= m_images.size()) {
        return {};
    }
    return m_images[m_currentFrame];
}

bool SoundAnimation::shouldPlayNextFrame(const QString& path)
{
    // At the end, a repeat count counts down by passes. For example, with 2 the first end gives 1
    // and the frames restart; the second end gives 0 and playing ends. A count of 0 loops forever.
    if (m_currentFrame != m_images.size() && !path.isNull()) {
        return true;
    }
    if (m_repeatCount != 0) {
        m_repeatCountCurrent -= 1;
        if (m_repeatCountCurrent <= 0) {
            return false;
        }
        m_currentFrame = 0;
        return true;
    }
    m_currentFrame = 0;
    return true;
}

void SoundAnimation::playSound()
{
    if (!m_soundIDs || m_soundIDs->isEmpty()) {
        return;
    }
    // The sound is picked at random: next32 modulo the list size.
    const auto index = platform::Random::shared().next32() % std::uint32_t(m_soundIDs->size());
    audioQueuePlayFile(m_soundIDs->at(int(index)));
}

void SoundAnimation::audioQueuePlayFile(const QString& path)
{
    // Sounds play only through the delegate; without one, nothing plays and no sync wait starts.
    if (path.isNull() || !m_delegate) {
        return;
    }
    // A requested sync is used once: the first sound played holds the frame clock until
    // doSoundSyncWithTimeInterval.
    if (m_waitForSoundSync) {
        m_waitingForSoundSync = true;
        m_waitForSoundSync = false;
    }
    m_delegate->animationPlaySound(path);
}

void SoundAnimation::doSoundSyncWithTimeInterval(double time)
{
    // Frames due are counted again from the given time, which is taken as the start of the run.
    m_animationStartTime = time;
    m_waitingForSoundSync = false;
}

void SoundAnimation::addCurrentFrameToRecording()
{
    // Records the frame at the current index without moving it; nothing is recorded when the index
    // lies outside the list.
    const QString path = nextFramePath();
    if (!path.isNull()) {
        addNewAnimationRecordingImage(path);
    }
}

void SoundAnimation::addNewAnimationRecordingImage(const QString& path)
{
    if (m_imagesFolderName == QLatin1String("listen") || m_doNotRecord) {
        return;
    }
    const double correction = getTimestampCorrection();
    // Layer 0 is the base layer and has no position. Other layers carry the box of the latest
    // play's view, or no position when there is no view.
    if (m_layerIndex == 0) {
        RecordingSeam::shared().addImage(path, correction);
    } else {
        if (m_layerView) {
            RecordingSeam::shared().addImageInBox(path, m_layerIndex, QRectF(m_layerView->geometry()), 1.0,
                                                  correction);
        } else {
            RecordingSeam::shared().addImage(path, m_layerIndex, QPointF(), 1.0, correction);
        }
    }
}

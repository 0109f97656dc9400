/*
 * Records a show as timestamped picture events per layer plus a 16-bit sound buffer, all measured
 * on a timeline from which pauses and listening spans are cut. startRecording resets the timeline
 * and keeps any sound that began before it. addImage and addAudio feed the timeline while
 * recording, and markListeningStart and markListeningStop cut spans from it by moving m_startTime
 * forward. stopRecording freezes the end and builds the frame list, one AnimLayeredImage per
 * frame, which the export job renders. Most calls must run on the main thread; m_lock guards the
 * buffer and timeline state.
 */
#include "recording/animrecording.h"

#include "engine/convertaudioutils.h"
#include "engine/soundanimation.h"
#include "engine/soundprocessing.h"
#include "platform/ffmpeg/ffmpegloader.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/foundation/threadaffinity.h"
#include "platform/ui/device.h"
#include "recording/recordingexportjob.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

// The sound buffer holds kNumberOfFramesMax zeroed samples from the start; the export job keeps a
// reference back to this recording.
AnimRecording::AnimRecording()
    : m_audioBuffer(std::size_t(kNumberOfFramesMax), 0), m_pixelsPerPoint(platform::Device::scale()),
      m_export(std::make_unique<RecordingExportJob>(*this))
{
    m_imagePaths.reserve(495);
}

void AnimRecording::setForceAviExport(bool force)
{
    // Stored in a shared atomic setting, so it applies to every recording and can be read from any
    // thread.
    platform::SharedInstance<ExportSettings>::orDefault().forceAvi.store(force);
}

bool AnimRecording::forceAviExport()
{
    return platform::SharedInstance<ExportSettings>::orDefault().forceAvi.load();
}

AnimRecording::~AnimRecording()
{
    RecordingExportJob::finishDeletingFolders();
    // Only this recording's own seam registration is removed; a different installed seam is left
    // in place.
    if (&RecordingSeam::shared() == this) {
        platform::SharedInstance<RecordingSeam>::exchange(nullptr);
    }
}

AnimRecording* AnimRecording::sharedRecording()
{
    // An installed recording wins; otherwise the process recording is made once and installed both
    // as the recording and as the seam.
    if (auto* installed = platform::SharedInstance<AnimRecording>::get()) {
        return installed;
    }
    // Kept for the life of the process and never destroyed, like the other instances made on
    // first use: static destruction runs after the clock it reads and the players and
    // animations that feed it are gone, in no order the program controls.
    static AnimRecording* processRecording = new AnimRecording;
    platform::SharedInstance<AnimRecording>::exchange(processRecording);
    platform::SharedInstance<RecordingSeam>::exchange(processRecording);
    return processRecording;
}

double AnimRecording::now() const
{
    return platform::Clock::shared().now();
}

double AnimRecording::endOrNow() const
{
    // An end time of 0 means the show is still running, so times are measured up to now.
    return m_endTime != 0 ? m_endTime : now();
}

double AnimRecording::recordingTime() const
{
    return endOrNow() - m_startTime;
}

double AnimRecording::listeningTime() const
{
    return endOrNow() - m_startListeningTime;
}

// --- lifecycle ---

void AnimRecording::startRecording()
{
    ONLY_MAIN_THREAD();
    // The show will be saved or exported through FFmpeg: its libraries are opened meanwhile.
    platform::ffmpeg::openInBackground();
    std::scoped_lock lock(m_lock);
    // Per-layer listening totals belong to the previous show.
    m_animationLayerTotalListeningTime.reset();
    m_isAnimationReplay = false;
    m_startTime = now();
    m_pixelsPerPoint = platform::Device::scale();

    // Sound that was already playing when the show started: keep the part still to be heard.
    bool keepLayers = false;
    if (m_didAddSoundWhileNotRecording) {
        // The lead is how long the sound had been playing before the start. For example, with a 2
        // s lead and no full pre-recording sound, 2·kSampleRate samples are dropped from the
        // front. With full pre-recording sound, the start moves back to the sound's start and the
        // layers are kept instead.
        const double lead = m_startTime - m_preRecSoundStartTime;
        if (lead > 0) {
            long skip = 0;
            if (m_addFullPreRecordingSound) {
                m_startTime = m_preRecSoundStartTime;
                keepLayers = true;
            } else {
                skip = long(lead * kSampleRate);
            }
            // The skip is capped at the samples held; the rest is shifted to the front (2 bytes
            // per sample).
            skip = std::min<long>(skip, m_currentAudioFrame);
            const long rest = m_currentAudioFrame - skip;
            if (rest > 0) {
                std::memmove(m_audioBuffer.data(), m_audioBuffer.data() + skip, std::size_t(rest) * 2);
                m_currentAudioFrame = int(rest);
            } else {
                m_currentAudioFrame = 0;
            }
        } else {
            m_currentAudioFrame = 0;
        }
        m_didAddSoundWhileNotRecording = false;
    } else {
        m_currentAudioFrame = 0;
    }
    // The tail past the kept sound is zeroed so no sound from an earlier show is heard.
    std::fill(m_audioBuffer.begin() + m_currentAudioFrame, m_audioBuffer.end(), std::int16_t(0));

    m_isRecording = true;
    m_imagePaths.clear();
    if (!keepLayers) {
        m_animationLayers.clear();
    }
    m_startListeningTime = now();
    // -1 marks "no listening start", so sound from the processing buffer is not written.
    m_startListeningAudioFrame = -1;
    m_didStartToListen = false;
    m_endTime = 0;
    m_didAddSoundFromLastClearAudioRecBuffer = false;

    if (m_recordingPaused) {
        // A pause set before the start is cut from the new show too.
        m_recordingPaused = false;
        // markListeningStart does nothing while paused, so the flag is briefly cleared to open a
        // span that unpausing will later cut.
        markListeningStart();
        m_recordingPaused = true;
    }
}

void AnimRecording::markRecordingStop()
{
    ONLY_MAIN_THREAD();
    m_endTime = now();
    // Unpausing after the end is frozen cuts the paused span only up to the stop.
    if (m_recordingPaused) {
        setRecordingPaused(false);
    }
}

void AnimRecording::stopRecording()
{
    ONLY_MAIN_THREAD();
    std::scoped_lock lock(m_lock);
    // Clearing this makes the export render the new show again.
    m_export->setIsVideoProcessed(false);
    m_isRecording = false;
    if (m_endTime == 0) {
        markRecordingStop();
    }
    // The replay state blocks addAudio and replaceLastSound from now on.
    m_isAnimationReplay = true;
    processImagesWithTime();
}

void AnimRecording::reInitForNewRecording()
{
    ONLY_MAIN_THREAD();
    // Only the stop state is cleared here; the events and sound stay until startRecording resets
    // them.
    m_endTime = 0;
    m_isAnimationReplay = false;
}

void AnimRecording::setRecordingPaused(bool paused)
{
    ONLY_MAIN_THREAD();
    std::scoped_lock lock(m_lock);
    // Order matters: the span must open while not yet paused and close after the pause is cleared,
    // because both marks return early while paused.
    if (paused) {
        markListeningStart();
        m_recordingPaused = true;
    } else {
        m_recordingPaused = false;
        markListeningStop();
    }
}

// --- listening ---

void AnimRecording::markListeningStart()
{
    ONLY_MAIN_THREAD();
    if (m_recordingPaused || !m_isRecording) {
        return;
    }
    m_didStartToListen = true;
    m_startListeningTime = now();
    // The sample index where listening began; for example, 1.5 s into the show gives
    // 1.5·kSampleRate.
    m_startListeningAudioFrame = int((m_startListeningTime - m_startTime) * kSampleRate);
}

void AnimRecording::markListeningStop()
{
    ONLY_MAIN_THREAD();
    if (m_recordingPaused || !m_isRecording || !m_didStartToListen) {
        return;
    }
    m_didStartToListen = false;
    const double span = listeningTime();
    if (span <= 0) {
        return;
    }
    // Cut the span from the timeline: what comes next continues from where listening began.
    m_startTime += span;
    if (m_ffLayersTimeStampsWhenListening) {
        if (!m_animationLayerTotalListeningTime) {
            m_animationLayerTotalListeningTime.emplace();
        }
        // Layers not tied to the base layer collect the cut time, and addImage adds it back to
        // their timestamps so their own spacing is kept.
        for (const auto& [layer, events] : m_animationLayers) {
            if (!isLayerKeyLinkedToBaseLayer(getLayerKey(layer))) {
                (*m_animationLayerTotalListeningTime)[layer] += span;
            }
        }
    }
}

// --- image events ---

void AnimRecording::addImage(const QString& path, int layer, QPointF position, float opacity,
                             double timestampCorrection, QSizeF box)
{
    ONLY_MAIN_THREAD();
    // A null path on the base layer is ignored; on any other layer it records a hide event.
    if (m_recordingPaused || !m_isRecording || (path.isNull() && layer == 0)) {
        return;
    }
    double t = 0;
    // An overlay with a NaN correction takes the last base picture's timestamp so the two line up;
    // otherwise the time is recording time plus the correction.
    if (std::isnan(timestampCorrection) && layer != 0) {
        t = m_lastBaseLayerTimestamp;
    } else {
        t = recordingTime() + (std::isnan(timestampCorrection) ? 0.0 : timestampCorrection);
        if (layer == 0) {
            m_lastBaseLayerTimestamp = t;
        }
    }
    const bool independent = !isLayerLinkedToBaseLayer(layer);
    if (m_ffLayersTimeStampsWhenListening && independent) {
        t += getLayerTotalListeningTime(layer);
    }
    std::optional<QString> image;
    if (path.isNull()) {
        // The layer's own clock starts again with its next picture.
        if (m_ffLayersTimeStampsWhenListening && m_animationLayerTotalListeningTime) {
            // A hidden layer's collected listening time is dropped, so its next picture follows
            // the main timeline again.
            m_animationLayerTotalListeningTime->erase(layer);
        }
    } else {
        image = path;
    }
    auto* events = getAnimationLayer(layer, true);
    events->push_back(AnimRecordingImage{std::move(image), t, layer, position, opacity, box});
}

std::vector<AnimRecordingImage>* AnimRecording::getAnimationLayer(int layer, bool createIfMissing)
{
    auto it = m_animationLayers.find(layer);
    if (it == m_animationLayers.end()) {
        if (!createIfMissing) {
            return nullptr;
        }
        it = m_animationLayers.emplace(layer, std::vector<AnimRecordingImage>()).first;
        // A new layer reserves room for its events up front.
        it->second.reserve(100);
    }
    return &it->second;
}

double AnimRecording::getLayerTotalListeningTime(int layer) const
{
    if (!m_animationLayerTotalListeningTime) {
        return 0;
    }
    const auto it = m_animationLayerTotalListeningTime->find(layer);
    return it == m_animationLayerTotalListeningTime->end() ? 0 : it->second;
}

std::vector<int> AnimRecording::getLayers() const
{
    std::vector<int> out;
    out.reserve(m_animationLayers.size());
    for (const auto& entry : m_animationLayers) {
        out.push_back(entry.first);
    }
    return out;
}

QStringList AnimRecording::getLayersKeys() const
{
    QStringList out;
    for (const auto& entry : m_animationLayers) {
        out << getLayerKey(entry.first);
    }
    return out;
}

// --- sound ---

int AnimRecording::addAudio(const std::int16_t* samples, int count)
{
    ONLY_MAIN_THREAD();
    // Sound is refused once the end is frozen or the show is replaying.
    if (m_isAnimationReplay || m_endTime != 0) {
        return 0;
    }
    std::scoped_lock lock(m_lock);
    // Sound that arrives before recording starts is flagged with its start time, so startRecording
    // can trim or keep it.
    if (!m_isRecording && !m_didAddSoundWhileNotRecording) {
        m_didAddSoundWhileNotRecording = true;
        m_preRecSoundStartTime = now();
    }
    // The count is clipped to the free space; for example, with 10 samples free and 100 offered,
    // 10 are copied and 10 is returned.
    const int n = std::max(0, std::min(count, kNumberOfFramesMax - m_currentAudioFrame));
    if (n > 0 && samples) {
        std::copy_n(samples, n, m_audioBuffer.begin() + m_currentAudioFrame);
        m_currentAudioFrame += n;
        m_didAddSoundFromLastClearAudioRecBuffer = true;
    }
    return samples ? n : 0;
}

// The count is capped before narrowing, so a huge size_t cannot wrap to a negative int.
void AnimRecording::addSound(const std::int16_t* samples, std::size_t count)
{
    (void)addAudio(samples, int(std::min<std::size_t>(count, std::size_t(kNumberOfFramesMax))));
}

void AnimRecording::replaceLastSound(const std::int16_t* samples, std::size_t count)
{
    ONLY_MAIN_THREAD();
    if (m_isAnimationReplay || m_endTime != 0 || !samples) {
        return;
    }
    std::scoped_lock lock(m_lock);
    // The input's last n samples overwrite the buffer's last n. For example, with 1000 held and
    // 300 given, samples 700 to 999 are replaced; with 2000 given, the input's second half
    // replaces all 1000.
    const int n = int(std::min<std::size_t>(count, std::size_t(m_currentAudioFrame)));
    std::copy_n(samples + (count - std::size_t(n)), n, m_audioBuffer.begin() + (m_currentAudioFrame - n));
}

int AnimRecording::readAudioFromBuffer(std::int16_t* out, unsigned long start, int count) const
{
    std::scoped_lock lock(m_lock);
    if (!out || count <= 0 || start >= static_cast<unsigned long>(m_currentAudioFrame)) {
        return 0;
    }
    // The read stops at the recorded end; for example, with 500 held, start 400 and count 200, 100
    // samples are copied.
    const int n = std::min(count, m_currentAudioFrame - int(start));
    std::copy_n(m_audioBuffer.begin() + long(start), n, out);
    return n;
}

int AnimRecording::addAudioFromSoundProcessingBufferToSoundStartMark(const SoundProcessing& pipeline)
{
    std::scoped_lock lock(m_lock);
    if (m_startListeningAudioFrame < 0 || m_startListeningAudioFrame >= kNumberOfFramesMax) {
        return 0;
    }
    // The pipeline writes at the listening mark, bounded by the buffer's end; a negative result is
    // reported as 0, and the fill level is not moved.
    return std::max(0, pipeline.CopyBuffer(m_audioBuffer.data() + m_startListeningAudioFrame,
                                           kNumberOfFramesMax - m_startListeningAudioFrame));
}

void AnimRecording::clearAudioBufferFromRecordingTime(bool force)
{
    ONLY_MAIN_THREAD();
    // A forced clear skips the replay and stop checks; processImagesWithTime relies on this.
    if (!force && (m_isAnimationReplay || m_endTime != 0)) {
        return;
    }
    std::scoped_lock lock(m_lock);
    // While recording, the fill level drops to the recording time and unheard samples are zeroed.
    // Otherwise pre-recording sound is dropped, and with full pre-recording sound the layers kept
    // for it are cleared as well.
    if (m_isRecording || force) {
        // Sound the player had queued but that was not heard by now is erased.
        const int old = m_currentAudioFrame;
        updateAudioBufferFromRecordingTime(force);
        if (m_currentAudioFrame < old) {
            std::fill(m_audioBuffer.begin() + m_currentAudioFrame, m_audioBuffer.begin() + old,
                      std::int16_t(0));
        }
        m_didAddSoundFromLastClearAudioRecBuffer = false;
        return;
    }
    m_currentAudioFrame = 0;
    m_didAddSoundWhileNotRecording = false;
    if (m_addFullPreRecordingSound) {
        m_animationLayers.clear();
        m_startTime = now();
        m_endTime = 0;
    }
}

void AnimRecording::updateAudioBufferFromRecordingTime(bool force)
{
    if (!m_isRecording && !force) {
        return;
    }
    // The fill level is elapsed seconds times kSampleRate, clamped to the buffer.
    const double samples = std::clamp(recordingTime() * kSampleRate, 0.0, double(kNumberOfFramesMax));
    m_currentAudioFrame = int(samples);
}

// --- frame list ---

int AnimRecording::frameCountForTime(double recordingTime)
{
    // A whole number of seconds, 7 to 16 frames past the timeline's end, and never more than
    // the sound buffer can carry.
    const double tenths = recordingTime * kFramesPerSecond + AnimRecordingImage::kFrameTolerance;
    const long n = long(std::clamp(tenths, 0.0, double(kMaxFrames)));
    const long r = n % 10;
    long frames = 0;
    // Cases: n = 20 gives 30 (10 past), n = 23 gives 30 (7 past), and n = 24 gives 40 (16 past).
    if (r == 0) {
        frames = n + 10;
    } else if (r <= 3) {
        frames = n + (10 - r);
    } else {
        frames = n + (10 - r) + 10;
    }
    return int(std::min<long>(frames, kMaxFrames));
}

void AnimRecording::processImagesWithTime()
{
    std::scoped_lock lock(m_lock);
    m_imagePaths.clear();
    clearAudioBufferFromRecordingTime(true);

    const int frames = frameCountForTime(recordingTime());
    // The sound then spans the whole frame list; the samples past the recorded sound are already
    // zero.
    m_currentAudioFrame = frames * kSamplesPerFrame;

    auto* base = getAnimationLayer(0, true);
    if (base->empty()) {
        // A show without base pictures shows the stage at rest.
        const bool wasRecording = m_isRecording;
        // addImage does nothing unless recording, so the flag is set briefly to add the rest
        // picture.
        m_isRecording = true;
        addImage(SoundAnimation::animationStartImagePath());
        m_isRecording = wasRecording;
        // Fetched again because addImage may have changed the layer.
        base = getAnimationLayer(0, true);
        if (base->empty()) {
            // Even without a rest picture the frame list keeps its length.
            base->push_back(AnimRecordingImage::animationImage(QString(), 0));
        }
    }
    const std::vector<int> layers = getLayers();
    // Frames before the first base event show that first event.
    const AnimRecordingImage* current = &base->front();
    m_imagePaths.reserve(std::size_t(frames));
    for (int i = 0; i < frames; ++i) {
        // A frame with no newer event keeps the previous picture.
        if (const AnimRecordingImage* e = getBestRecImageForFrame(i, *base)) {
            current = e;
        }
        m_imagePaths.push_back(genLayeredImageForBaseImage(*current, layers, i));
    }
}

const AnimRecordingImage*
AnimRecording::getBestRecImageForFrame(int frame, const std::vector<AnimRecordingImage>& events)
{
    // Searching from the end gives the last event in list order whose frame is at or before this
    // one.
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        if (it->frameForFPS(kFramesPerSecond) <= frame) {
            return &*it;
        }
    }
    return nullptr;
}

AnimLayeredImage AnimRecording::genLayeredImageForBaseImage(const AnimRecordingImage& base,
                                                            const std::vector<int>& layers, int frame) const
{
    // A base event without a path gives an empty base path.
    AnimLayeredImage out(base.imagePath.value_or(QString()));
    for (int layer : layers) {
        if (layer == 0) {
            continue;
        }
        const auto it = m_animationLayers.find(layer);
        if (it == m_animationLayers.end()) {
            continue;
        }
        // The latest event of each overlay layer is added, hide events included, so layer order
        // stays intact.
        if (const AnimRecordingImage* e = getBestRecImageForFrame(frame, it->second)) {
            out.addLayeredImage(*e);
        }
    }
    return out;
}

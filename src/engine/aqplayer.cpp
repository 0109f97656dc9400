/*
 * Plays one sound at a time through an audio output, from whichever source the last CreateQueueFor
 * call set: WAV samples held in memory, a RecordingSeam, or a SoundProcessing buffer. Each Create
 * call sets its source and calls SetupNewQueue, which opens the output and sizes the buffers.
 * StartQueue fills each buffer through AQBufferCallback, and bufferDone refills a buffer that is
 * handed back, until a source runs dry and the output is told to stop. Files named in kLoopRegions
 * repeat a region while held; on release they either play on or fade out with an echo, and
 * mendReleaseFade takes back a fade that is not yet heard. Every filled buffer also goes to
 * RecordingSeam, and runningChanged posts start and stop notifications.
 */
#include "engine/aqplayer.h"

#include "engine/aqrecorder.h"
#include "engine/recordingseam.h"
#include "engine/soundprocessing.h"
#include "platform/audio/audiodevices.h"
#include "platform/audio/wavfile.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notificationcenter.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// These bound a file buffer in bytes: at least 16384, and at most 65536 unless a single packet is
// larger.
constexpr int kMinBufferBytes = 0x4000;
constexpr int kMaxBufferBytes = 0x10000;
// This is the number of packets per buffer when the source is a recording or processing buffer
// rather than a file.
constexpr int kSourceBufferPackets = 22050;

// A region of a file, in packets, that repeats while the sound is held. fade decides whether a
// release fades out or plays on past the region.
struct LoopRegion
{
    const char* file;
    int start;
    int end;
    bool fade;
};

// Regions are matched by file name only, after the queue is set up. A file named in neither entry
// plays straight through.
constexpr LoopRegion kLoopRegions[] = {
    {"horn.wav", 38906, 64193, true},
    {"quib_squirt_loop.wav", 28665, 42895, false},
};

} // namespace

// The echo history starts silent. It is zeroed again on each new queue and on each mended fade.
AQPlayer::AQPlayer() : m_echoBuffer(kEchoLength, 0) {}

AQPlayer::~AQPlayer()
{
    DisposeQueue(true);
}

void AQPlayer::CalculateBytesForTime(const platform::AudioFormat& format, int maxPacketSize, double seconds,
                                     int* outBufferSize, int* outNumPackets)
{
    const int framesPerPacket = 1;
    int bytes = 0;
    if (framesPerPacket > 0) {
        // Example for 16-bit mono at 22050 Hz and 0.1 s: 22050 × 0.1 × 2 = 4410 bytes, which is
        // raised to 16384 below, giving 8192 packets.
        bytes = int(format.sampleRate / framesPerPacket * seconds * maxPacketSize);
    } else {
        bytes = std::max(maxPacketSize, kMaxBufferBytes);
    }
    // A size above the maximum is cut to it only when a single packet still fits. Otherwise the
    // computed size stands.
    if (bytes > kMaxBufferBytes && maxPacketSize < kMaxBufferBytes) {
        bytes = kMaxBufferBytes;
    } else if (bytes < kMinBufferBytes) {
        bytes = kMinBufferBytes;
    }
    *outBufferSize = bytes;
    *outNumPackets = maxPacketSize > 0 ? bytes / maxPacketSize : 0;
}

bool AQPlayer::CreateQueueForFile(const QString& path)
{
    // The old queue and file go first, so each Create call starts with no source at all.
    m_soundProcessing = nullptr;
    m_animRecording = nullptr;
    DisposeQueue(true);
    // A loop held when the previous sound was cut off must not carry over to this one.
    m_looping = false;
    m_reenterLoop = false;

    auto contents = platform::WavFile::read(path);
    if (!contents) {
        platform::logError(QStringLiteral("Error: can't open file (%1)").arg(contents.error().message));
        return false;
    }
    m_fileSamples = std::move(contents->samples);
    const platform::AudioFormat fileFormat = contents->format;
    // Samples are copied straight into the buffers, so only the recording format is accepted. On a
    // mismatch the samples are dropped.
    if (!(fileFormat == AQRecorder::GetRecordingAudioFormat())) {
        platform::logError(
            QStringLiteral("Error: couldn't get file's data format (%1: not 22050 Hz mono)").arg(path));
        m_fileSamples.clear();
        return false;
    }
    m_format = fileFormat;
    m_hasFile = true;
    m_filePath = path;
    // SetupNewQueue zeroes the loop region, so the region is set only after it returns.
    if (!SetupNewQueue()) {
        return false;
    }
    const QString name = QFileInfo(path).fileName();
    for (const LoopRegion& region : kLoopRegions) {
        if (name == QLatin1String(region.file)) {
            m_loopStart = region.start;
            m_loopEnd = region.end;
            // A fading region starts with m_fadeRemaining at 0, so a release starts the fade. A
            // value of 1 blocks the fade in applyReleaseFade, and the sound plays on past the loop
            // end.
            m_fadeRemaining = region.fade ? 0 : 1;
            m_looping = true;
        }
    }
    return true;
}

bool AQPlayer::CreateQueueForSoundProcessingBuffer(SoundProcessing* processing,
                                                   const platform::AudioFormat& format)
{
    m_soundProcessing = nullptr;
    m_animRecording = nullptr;
    DisposeQueue(true);
    // DisposeQueue(true) cleared m_hasFile, so AQBufferCallback reads this processing buffer.
    m_soundProcessing = processing;
    m_format = format;
    return SetupNewQueue();
}

bool AQPlayer::CreateQueueForAnimRecordingBuffer(const RecordingSeam* recording,
                                                 const platform::AudioFormat& format)
{
    m_soundProcessing = nullptr;
    m_animRecording = nullptr;
    DisposeQueue(true);
    // With no file and no processing buffer set, AQBufferCallback reads this recording.
    m_animRecording = recording;
    m_format = format;
    return SetupNewQueue();
}

bool AQPlayer::SetupNewQueue()
{
    // A new queue starts with no loop, no fade, a silent echo and no fill to mend.
    m_loopStart = 0;
    m_loopEnd = 0;
    m_fadeRemaining = 0;
    m_fadeLength = 0;
    std::fill(m_echoBuffer.begin(), m_echoBuffer.end(), 0);
    m_isRunning = false;
    m_lastFillId = -1;
    m_lastFillFaded = false;
    m_heldBufferId = -1;

    auto output = platform::AudioDevices::createOutput();
    // If opening fails, m_initialised stays false and StartQueue refuses to start.
    if (!output || !output->open(m_format, this)) {
        platform::logError(QStringLiteral("Error: AudioQueueNew failed"));
        return false;
    }
    if (m_hasFile) {
        int bytes = 0;
        // A file buffer holds about 0.1 s, as traced in CalculateBytesForTime. Only the packet
        // count is kept.
        CalculateBytesForTime(m_format, m_format.bytesPerFrame(), 0.1, &bytes, &m_packetsPerRead);
    } else {
        m_packetsPerRead = kSourceBufferPackets;
    }
    // Each buffer is sized here, and every read puts at most m_packetsPerRead samples into it.
    for (auto& buffer : m_buffers) {
        buffer.assign(std::size_t(m_packetsPerRead), 0);
    }
    output->setVolume(1.0f);
    m_output = std::move(output);
    m_initialised = true;
    return true;
}

bool AQPlayer::StartQueue(bool resume)
{
    if (!m_initialised || !m_output) {
        return false;
    }
    // Listening is paused for playback. It is given back when the output reports that it stopped,
    // or at once if starting fails.
    const bool pausedListening = m_listenDuringPlayback && m_recorder;
    if (pausedListening) {
        m_recorder->PauseListening();
    }
    m_stopping = false;
    m_heldBufferId = -1;
    // resume keeps the read position, so a paused sound carries on where it was.
    if (!resume) {
        m_packetIndex = 0;
    }
    RecordingSeam::shared().clearAudioBufferFromRecordingTime(false);
    // Buffers are primed only when the output is not running, so a running output keeps the
    // buffers it has queued.
    if (!m_isRunning) {
        for (int i = 0; i < kBufferCount; ++i) {
            AQBufferCallback(i);
        }
    }
    // This stays pending until runningChanged reports the output's state.
    m_startPending = true;
    if (!m_output->start()) {
        // Nothing will ever report running: say so now, and give listening back.
        m_startPending = false;
        if (pausedListening) {
            m_recorder->ResumeListening();
        }
        platform::logError(QStringLiteral("Error: AudioQueueStart failed"));
        return false;
    }
    return true;
}

void AQPlayer::StopQueue()
{
    if (m_output) {
        m_output->stop(true);
    }
}

void AQPlayer::PauseQueue()
{
    if (m_output) {
        m_output->pause();
    }
}

void AQPlayer::SetQueueVolume(float volume)
{
    if (m_output) {
        m_output->setVolume(volume);
    }
}

void AQPlayer::DisposeQueue(bool disposeFile)
{
    // Closing the output drops its queued buffers. With disposeFile false, the samples and path
    // stay.
    m_isRunning = false;
    if (m_output) {
        m_output->close();
        m_output.reset();
    }
    if (disposeFile) {
        m_fileSamples.clear();
        m_hasFile = false;
        m_filePath.clear();
    }
    m_initialised = false;
    m_startPending = false;
}

int AQPlayer::readPackets(std::int64_t from, int count, std::int16_t* out) const
{
    const auto size = std::int64_t(m_fileSamples.size());
    // Any start outside the samples, including a position moved past the end, reads nothing.
    // AQBufferCallback takes 0 as the end of the sound.
    if (from < 0 || from >= size || count <= 0) {
        return 0;
    }
    const int n = int(std::min<std::int64_t>(count, size - from));
    std::copy_n(m_fileSamples.begin() + from, n, out);
    return n;
}

int AQPlayer::readFileBuffer(std::int16_t* out)
{
    // A region needs a start above 0 and an end after the start. Other files never loop or skip.
    const bool hasLoop = m_loopStart > 0 && m_loopEnd > m_loopStart;
    // m_reenterLoop sends one buffer through the loop even after release, and using it clears it.
    if (hasLoop && (m_looping || m_reenterLoop)) {
        m_reenterLoop = false;
        // Example with 8192 packets per read and the region 38906 to 64193: from 60000, a full
        // read would cross 64193. So 4193 packets come from 60000, 3999 come from 38906, and the
        // next read starts at 42905.
        if (m_packetIndex < m_loopEnd - m_packetsPerRead) {
            const int n = readPackets(m_packetIndex, m_packetsPerRead, out);
            m_packetIndex += n;
            return n;
        }
        // Wrap: play up to the loop's end, then on from its start.
        m_packetIndex = std::min<std::int64_t>(m_packetIndex, m_loopEnd);
        const int head = readPackets(m_packetIndex, int(m_loopEnd - m_packetIndex), out);
        const int tail = readPackets(m_loopStart, m_packetsPerRead - head, out + head);
        m_packetIndex = m_loopStart + tail;
        return head + tail;
    }
    // Example: released at 35000 with 8192 packets per read, 3906 packets reach 38906, 4286 follow
    // from 64193, and reading goes on at 68479.
    if (hasLoop && m_packetIndex < m_loopStart && m_loopStart < m_packetIndex + m_packetsPerRead) {
        // Released before the loop began: skip the loop region.
        const int head = readPackets(m_packetIndex, int(m_loopStart - m_packetIndex), out);
        const int tail = readPackets(m_loopEnd, m_packetsPerRead - head, out + head);
        m_packetIndex = m_loopEnd + tail;
        return head + tail;
    }
    const int n = readPackets(m_packetIndex, m_packetsPerRead, out);
    m_packetIndex += n;
    return n;
}

void AQPlayer::applyReleaseFade(std::int16_t* samples, int n)
{
    if (m_looping && m_fadeLength != 0) {
        // Held again while the release fade ran: the loop plays on at its full level, and a
        // later release starts a fresh fade with a clean echo.
        m_fadeLength = 0;
        m_fadeRemaining = 0;
        std::fill(m_echoBuffer.begin(), m_echoBuffer.end(), 0);
    }
    // A release of a file with a loop region starts the fade only when m_fadeRemaining is not
    // positive. A region without a fade keeps it at 1.
    if (!m_looping && m_loopEnd >= 1 && m_fadeRemaining <= 0) {
        m_fadeLength = kFadeLength;
    }
    if (m_fadeLength == 0) {
        return;
    }
    // The fade counts down over kFadeLength samples and scales each by remaining over length, a
    // straight line to silence. When it reaches 0, the read position moves past the end, the rest
    // of this buffer is zeroed, and the next buffer ends the sound.
    if (m_fadeRemaining == 0) {
        m_fadeRemaining = m_fadeLength;
    }
    for (int i = 0; i < n; ++i) {
        if (m_fadeRemaining > 0) {
            samples[i] = std::int16_t(int(float(samples[i]) * float(m_fadeRemaining) / float(m_fadeLength)));
            if (--m_fadeRemaining == 0) {
                m_packetIndex = kPastTheEnd;
            }
        } else {
            samples[i] = 0;
        }
    }
    // Each sample gets 0.3 of the sample kEchoTail before it, which has already been echoed, so
    // the echo repeats and dies away. The first kEchoTail samples draw on the tail kept from the
    // previous buffer.
    const std::int16_t* kept = m_echoBuffer.data() + kEchoLength - kEchoTail;
    for (int i = 0; i < n; ++i) {
        const std::int16_t earlier = i < kEchoTail ? kept[i] : samples[i - kEchoTail];
        samples[i] = SoundProcessing::mixAudioSamples(samples[i], std::int16_t(int(0.3 * earlier)));
    }
    // The last samples are kept at the end of m_echoBuffer for the start of the next buffer.
    const int tail = std::min(n, kEchoTail);
    std::copy_n(samples + n - tail, tail, m_echoBuffer.end() - tail);
}

void AQPlayer::setLooping(bool looping)
{
    // Only a new press mends a fade. A second true in a row, or a release, does nothing more.
    const bool pressedAgain = looping && !m_looping;
    m_looping = looping;
    if (pressedAgain) {
        mendReleaseFade();
    }
}

void AQPlayer::mendReleaseFade()
{
    // The fade goes into the buffer filled after the release, which the output plays only once
    // the buffers before it have played, most of a second later. Pressed again before then, that
    // buffer is read again at full level in its place, and a stop that its end of sound asked for
    // is taken back, so that nothing of the fade is ever heard.
    if (!m_output || !m_hasFile || !m_lastFillFaded || m_lastFillId < 0) {
        return;
    }
    // The state is saved so that a refused replace leaves reading as it was.
    std::int16_t* data = m_buffers[std::size_t(m_lastFillId)].data();
    const std::int64_t packetIndex = m_packetIndex;
    const bool reenterLoop = m_reenterLoop;
    const int fadeLength = m_fadeLength;
    const int fadeRemaining = m_fadeRemaining;
    // The buffer is read again from its own start with no fade. m_looping is already true, so it
    // refills from the loop at full level.
    m_packetIndex = m_lastFillStart;
    m_fadeLength = 0;
    m_fadeRemaining = 0;
    const int n = readFileBuffer(data);
    if (n > 0 && m_output->replace(m_lastFillId, data, std::size_t(n))) {
        // The recording gets the same samples, so it matches what is heard.
        RecordingSeam::shared().replaceLastSound(data, std::size_t(n));
        m_lastFillFaded = false;
        std::fill(m_echoBuffer.begin(), m_echoBuffer.end(), 0);
    } else {
        // Already playing: the fade is heard, and the loop comes back after it.
        m_packetIndex = packetIndex;
        m_reenterLoop = reenterLoop;
        m_fadeLength = fadeLength;
        m_fadeRemaining = fadeRemaining;
    }
    // An end of sound that came while the faded buffer was queued left the output draining and one
    // buffer held. Both are undone and the held buffer is refilled.
    if (m_stopping) {
        m_stopping = false;
        m_output->cancelDrain();
        if (m_heldBufferId >= 0) {
            const int id = m_heldBufferId;
            m_heldBufferId = -1;
            AQBufferCallback(id);
        }
    }
}

void AQPlayer::AQBufferCallback(int bufferId)
{
    // Nothing is read while stopping, so buffers handed back during a drain are not refilled.
    if (m_stopping || !m_output || bufferId < 0 || bufferId >= kBufferCount) {
        return;
    }
    std::int16_t* data = m_buffers[std::size_t(bufferId)].data();
    // The start is kept so that mendReleaseFade can read this buffer again.
    const std::int64_t start = m_packetIndex;
    int n = 0;
    // A file comes first, then a recording, then a processing buffer. The last two advance by the
    // count they returned.
    if (m_hasFile) {
        n = readFileBuffer(data);
    } else if (m_animRecording) {
        n = m_animRecording->readAudioFromBuffer(data, static_cast<unsigned long>(m_packetIndex),
                                                 m_packetsPerRead);
        m_packetIndex += n;
    } else if (m_soundProcessing) {
        n = m_soundProcessing->ReadFromBuffer(data, std::size_t(m_packetIndex), m_packetsPerRead);
        m_packetIndex += n;
    }
    // A source that returned nothing ends the sound. The buffer id is held for mendReleaseFade,
    // and stop(false) can be taken back there with cancelDrain.
    if (n == 0) {
        m_stopping = true;
        m_heldBufferId = bufferId;
        m_output->stop(false);
        return;
    }
    m_lastFillId = bufferId;
    m_lastFillStart = start;
    m_lastFillFaded = false;
    if (m_hasFile) {
        applyReleaseFade(data, n);
        // The buffer is marked faded whenever a fade ran while it was filled, which is what
        // mendReleaseFade checks.
        m_lastFillFaded = m_fadeLength != 0;
    }
    // The recording gets each buffer as it is queued, fade and echo included.
    RecordingSeam::shared().addSound(data, std::size_t(n));
    if (!m_output->enqueue(bufferId, data, std::size_t(n))) {
        platform::logError(QStringLiteral("Error: AudioQueueEnqueueBuffer failed"));
    }
}

void AQPlayer::bufferDone(int bufferId)
{
    // A buffer that is handed back is refilled at once with the next samples.
    AQBufferCallback(bufferId);
}

void AQPlayer::runningChanged(bool running)
{
    // The start notification carries the clock's time. A stop gives back the listening that
    // StartQueue paused.
    m_isRunning = running;
    m_startPending = false;
    auto& center = platform::NotificationCenter::defaultCenter();
    if (running) {
        center.post(QStringLiteral("playbackQueueStarted"), std::any(platform::Clock::shared().now()));
        return;
    }
    if (m_listenDuringPlayback && m_recorder) {
        m_recorder->ResumeListening();
    }
    center.post(QStringLiteral("playbackQueueStopped"));
}

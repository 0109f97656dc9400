#include "engine/aqrecorder.h"

#include "engine/soundprocessing.h"
#include "platform/audio/audiodevices.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/foundation/scheduler.h"

#include <algorithm>
#include <cmath>
#include <mutex>

AQRecorder::AQRecorder()
    : m_soundProcessing(std::make_unique<SoundProcessing>(SoundProcessing::kOutputCapacity,
                                                          SoundProcessing::kReceiveChunk)),
      m_format(GetRecordingAudioFormat())
{
}

namespace {
const QString kInputWatch = QStringLiteral("inputWatch");
const QString kInputReopen = QStringLiteral("inputReopen");
} // namespace

AQRecorder::~AQRecorder()
{
    stopInputWatch();
    // The input's thread must be gone before the pipeline it feeds.
    disposeInput();
}

platform::AudioFormat AQRecorder::GetRecordingAudioFormat()
{
    return platform::AudioFormat{22050.0, 1, 16};
}

int AQRecorder::ComputeRecordBufferSize(const platform::AudioFormat& format, float seconds)
{
    // 0.1f is slightly above 0.1, so a 0.1 s buffer holds 2206 frames, not 2205.
    const int frames = int(std::ceil(double(seconds) * format.sampleRate));
    return frames * format.bytesPerFrame();
}

bool AQRecorder::StartRecord(const QString& fileName)
{
    stopInputWatch();
    disposeInput();
    m_soundProcessing->ClearBuffer();
    m_endHandled.store(false);
    m_fileName = fileName;

    auto input = platform::AudioDevices::createInput();
    if (!input) {
        platform::logError(QStringLiteral("Error: AudioQueueNewInput failed (no input device)"));
        m_endHandled.store(true);
        return false;
    }
    m_format = GetRecordingAudioFormat();
    m_bufferFrames = ComputeRecordBufferSize(m_format, 0.1f) / m_format.bytesPerFrame();
    const bool opened =
        input->open(m_format, std::size_t(m_bufferFrames),
                    [this](const std::int16_t* samples, std::size_t n) { MyInputBufferHandler(samples, n); });
    if (!opened) {
        platform::logError(QStringLiteral("Error: AudioQueueNewInput failed"));
        m_endHandled.store(true);
        return false;
    }
    m_format = input->format();
    countBuffersPassedWhileOff();
    // Running only once the device really runs: a start that failed must not look like a
    // recorder that is listening.
    m_running.store(true);
    if (!input->start()) {
        m_running.store(false);
        input->close();
        m_endHandled.store(true);
        platform::logError(QStringLiteral("Error: AudioQueueStart failed"));
        return false;
    }
    m_input = std::move(input);
    startInputWatch();
    return true;
}

void AQRecorder::StopRecord()
{
    if (m_running.load()) {
        m_stoppedAt = platform::Clock::shared().now();
    }
    m_running.store(false);
    stopInputWatch();
    if (m_input) {
        m_input->stop();
    }
    CopyEncoderCookieToFile();
    disposeInput();
    m_fileName.clear();
    m_endHandled.store(true);
}

void AQRecorder::CopyEncoderCookieToFile()
{
    // No record file is ever open (see the header): nothing to do.
}

void AQRecorder::disposeInput()
{
    if (m_input) {
        m_input->stop();
        m_input->close();
        m_input.reset();
    }
}

void AQRecorder::PauseListening()
{
    m_soundProcessing->setClearRequested(true);
    m_resumeCountdown.store(0);
    m_listeningPaused.store(true);
}

void AQRecorder::ResumeListening()
{
    m_resumeAskedAt = platform::Clock::shared().now();
    m_resumeCountdown.store(3);
}

void AQRecorder::countBuffersPassedWhileOff()
{
    const int countdown = m_resumeCountdown.load();
    if (countdown < 1) {
        return;
    }
    // The countdown lets the tail of a sound go by before listening again; a sound that ended
    // while the recorder was off has gone by unheard.
    const double off = platform::Clock::shared().now() - std::max(m_stoppedAt, m_resumeAskedAt);
    const double buffer = double(m_bufferFrames) / m_format.sampleRate;
    const int passed = int(std::floor(off / buffer + 1e-6));
    if (passed >= countdown) {
        m_resumeCountdown.store(0);
        m_listeningPaused.store(false);
    } else if (passed > 0) {
        m_resumeCountdown.store(countdown - passed);
    }
}

void AQRecorder::startInputWatch()
{
    m_arrivedSeen = m_buffersArrived.load();
    m_lastArrival = platform::Clock::shared().now();
    m_gapBuffersFed = 0;
    m_silence.assign(std::size_t(m_bufferFrames), 0);
    m_watching = true;
    platform::Scheduler::shared().every(
        kInputWatchInterval, this, [this] { watchInput(); }, kInputWatch);
}

void AQRecorder::stopInputWatch()
{
    if (m_watching) {
        m_watching = false;
        platform::Scheduler::shared().cancel(this, kInputWatch);
        platform::Scheduler::shared().cancel(this, kInputReopen);
    }
}

void AQRecorder::watchInput()
{
    const double now = platform::Clock::shared().now();
    const std::uint64_t arrived = m_buffersArrived.load();
    if (arrived != m_arrivedSeen) {
        m_arrivedSeen = arrived;
        m_lastArrival = now;
        return;
    }
    if (!m_running.load() || now - m_lastArrival < kInputGap) {
        return;
    }
    // A microphone that is gone is not a stalled one: what it would have heard is not silence,
    // and silence must not end the utterance it cut (the loss drops that utterance). When it is
    // there again all the same, it went and came back between two looks of the session, which
    // then tells nobody: the recorder opens it afresh, as the return would have.
    if (m_input && m_input->sourceGone()) {
        if (platform::AudioDevices::inputAvailable()) {
            platform::Scheduler::shared().after(
                0, this,
                [this] {
                    if (m_running.load() && m_input && m_input->sourceGone()) {
                        (void)StartRecord(m_fileName);
                    }
                },
                kInputReopen);
        }
        return;
    }
    // One watch interval is one buffer of time that brought no sound.
    ++m_gapBuffersFed;
    feedBuffer(m_silence.data(), m_silence.size());
}

void AQRecorder::MyInputBufferHandler(const std::int16_t* samples, std::size_t n)
{
    if (n == 0) {
        return;
    }
    m_buffersArrived.fetch_add(1);
    feedBuffer(samples, n);
}

void AQRecorder::feedBuffer(const std::int16_t* samples, std::size_t n)
{
    if (n == 0) {
        return;
    }
    std::scoped_lock lock(m_soundProcessing->feedMutex());
    if (m_soundProcessing->speechEnded()) {
        if (!m_endHandled.load()) {
            m_soundProcessing->FlushProcessingBuffer();
            // Only now is the utterance complete; the main thread reads it once it sees this.
            m_endHandled.store(true);
        }
        return;
    }
    int countdown = m_resumeCountdown.load();
    if (countdown >= 1) {
        m_resumeCountdown.store(--countdown);
        if (countdown == 0) {
            m_listeningPaused.store(false);
        }
    }
    if (!m_listeningPaused.load()) {
        m_soundProcessing->Add16BitData(samples, n);
    }
}

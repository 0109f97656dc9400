/*
 * Plays queued buffers by the program clock instead of a device. start arms a scheduler tick every
 * kTick that calls consumeDue. consumeDue works out how many frames are due since the last anchor
 * and hands them, scaled by the volume, to the timeline and to the heard list. Buffers finish in
 * queue order, with one bufferDone for each, and running changes are posted through the scheduler.
 * A draining stop finishes once the queue empties; an immediate stop clears the queue and finishes
 * at once.
 */
#include "platform/audio/file/captureoutput.h"

#include "platform/audio/file/capturetimeline.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/scheduler.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
const QString kTickName = QStringLiteral("audio-output-tick");
const QString kReportName = QStringLiteral("audio-output-report");
} // namespace

CaptureOutput::CaptureOutput(CaptureTimeline* timeline, bool keepHeard)
    : m_timeline(timeline), m_keepHeard(keepHeard)
{
}

CaptureOutput::~CaptureOutput()
{
    close();
}

bool CaptureOutput::open(const AudioFormat& format, AudioOutputListener* listener)
{
    // Only mono 16-bit at 22050 is accepted, the fixed rate that consumeDue counts frames at.
    if (format.channels != 1 || format.bitsPerChannel != 16 || format.sampleRate != 22050.0) {
        return false;
    }
    m_listener = listener;
    m_open = true;
    return true;
}

bool CaptureOutput::enqueue(int bufferId, const std::int16_t* samples, std::size_t frames)
{
    if (!m_open || (frames > 0 && !samples)) {
        return false;
    }
    // The samples are copied, so the caller may reuse its buffer at once.
    m_queue.push_back({bufferId, std::vector<std::int16_t>(samples, samples + frames)});
    return true;
}

bool CaptureOutput::replace(int bufferId, const std::int16_t* samples, std::size_t frames)
{
    if (frames > 0 && !samples) {
        return false;
    }
    for (Queued& q : m_queue) {
        if (q.id == bufferId) {
            // A buffer that has begun to play can no longer be replaced.
            if (q.played != 0) {
                return false;
            }
            q.samples.assign(samples, samples + frames);
            return true;
        }
    }
    return false;
}

std::size_t CaptureOutput::queuedFrames() const
{
    std::size_t n = 0;
    for (const auto& q : m_queue) {
        n += q.samples.size() - q.played;
    }
    return n;
}

void CaptureOutput::anchor()
{
    m_anchorTime = Clock::shared().now();
    m_anchorPlayed = m_played;
}

bool CaptureOutput::start()
{
    if (!m_open) {
        return false;
    }
    // Resuming from a pause re-anchors, so the paused time does not come due; runningChanged(true)
    // is sent only when starting from stopped, not when resuming.
    if (m_running && !m_paused) {
        return true;
    }
    anchor();
    const bool wasRunning = m_running;
    m_running = true;
    m_paused = false;
    Scheduler::shared().every(
        kTick, this, [this] { consumeDue(); }, kTickName);
    if (!wasRunning) {
        reportRunning(true);
    }
    return true;
}

void CaptureOutput::pause()
{
    if (!m_running || m_paused) {
        return;
    }
    // Plays what was due up to now before the ticks stop.
    consumeDue();
    m_paused = true;
    Scheduler::shared().cancel(this, kTickName);
}

void CaptureOutput::stop(bool immediate)
{
    if (!immediate) {
        m_drain = true;
        // With frames still queued, consumeDue finishes when the queue runs dry; while paused, the
        // drain waits for a resume.
        if (m_running && !m_paused && m_queue.empty()) {
            finish();
        }
        return;
    }
    m_queue.clear();
    if (m_running) {
        finish();
    }
}

void CaptureOutput::close()
{
    if (m_open || m_running) {
        // Cancels the tick and any pending running report, so none runs after close.
        Scheduler::shared().cancelAll(this);
    }
    m_open = false;
    m_running = false;
    m_listener = nullptr;
    m_queue.clear();
}

void CaptureOutput::finish()
{
    m_running = false;
    m_paused = false;
    m_drain = false;
    Scheduler::shared().cancel(this, kTickName);
    reportRunning(false);
}

void CaptureOutput::reportRunning(bool running)
{
    // Told later, as a device would, so that the listener never runs inside its own call.
    Scheduler::shared().after(
        0, this,
        [this, running] {
            if (m_listener) {
                m_listener->runningChanged(running);
            }
        },
        kReportName);
}

void CaptureOutput::consumeDue()
{
    if (!m_running || m_paused) {
        return;
    }
    const double now = Clock::shared().now();
    // Example: anchored at 1.0 s with 0 frames played, at 1.01 s the count is 0.01 × 22050 =
    // 220.5, and floor gives 220 frames due. The 1e-6 keeps a product that lands a hair below a
    // whole number from losing a frame.
    const auto due = m_anchorPlayed + std::int64_t(std::floor((now - m_anchorTime) * 22050.0 + 1e-6));
    while (m_played < due && !m_queue.empty()) {
        Queued& front = m_queue.front();
        const auto take = std::size_t(
            std::min<std::int64_t>(due - m_played, std::int64_t(front.samples.size() - front.played)));
        const std::int16_t* from = front.samples.data() + front.played;
        if (m_timeline) {
            // Clock time at which the first of these frames should sound.
            const double at = m_anchorTime + double(m_played - m_anchorPlayed) / 22050.0;
            m_timeline->mix(at, from, take, m_volume);
        }
        for (std::size_t i = 0; m_keepHeard && i < take; ++i) {
            m_heard.push_back(std::int16_t(std::lround(from[i] * double(m_volume))));
        }
        front.played += take;
        m_played += std::int64_t(take);
        if (front.played == front.samples.size()) {
            const int id = front.id;
            m_queue.pop_front();
            // The listener may stop or close the output inside bufferDone, and the check after it
            // stops the loop before it touches the queue again.
            if (m_listener) {
                m_listener->bufferDone(id);
            }
            if (!m_running || !m_open) {
                return;
            }
        }
    }
    if (m_queue.empty()) {
        // Nothing to play: the clock runs on without us (an underrun is silence).
        anchor();
        if (m_drain) {
            finish();
        }
    }
}

} // namespace platform

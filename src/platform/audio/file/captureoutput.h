#pragma once

#include "platform/audio/audiodevice.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace platform {

class CaptureTimeline;

// An output that plays at 22050 samples per second of the program's clock, on the program's
// scheduler: on the virtual clock of tests and of the stage driver it is exact and repeatable.
// What it plays goes into a capture timeline when it has one; without one it is the null
// output of a machine with no sound card.
class CaptureOutput : public AudioOutput
{
  public:
    // How often the output takes what has come due.
    static constexpr double kTick = 0.01;

    explicit CaptureOutput(CaptureTimeline* timeline = nullptr, bool keepHeard = true);
    ~CaptureOutput() override;

    [[nodiscard]] bool open(const AudioFormat& format, AudioOutputListener* listener) override;
    [[nodiscard]] bool enqueue(int bufferId, const std::int16_t* samples, std::size_t frames) override;
    [[nodiscard]] bool start() override;
    void pause() override;
    void stop(bool immediate) override;
    void cancelDrain() override { m_drain = false; }
    [[nodiscard]] bool replace(int bufferId, const std::int16_t* samples, std::size_t frames) override;
    void setVolume(float volume) override { m_volume = volume; }
    void close() override;
    [[nodiscard]] bool isRunning() const override { return m_running; }

    // Everything played so far, in order (volume applied).
    [[nodiscard]] const std::vector<std::int16_t>& heard() const { return m_heard; }
    [[nodiscard]] std::size_t queuedFrames() const;
    [[nodiscard]] float volume() const { return m_volume; }

    // Takes what has come due by now (the scheduler's ticks call it).
    void consumeDue();

  private:
    struct Queued
    {
        int id;
        std::vector<std::int16_t> samples;
        std::size_t played = 0;
    };
    void anchor();
    void finish();
    void reportRunning(bool running);

    CaptureTimeline* m_timeline;
    bool m_keepHeard;
    AudioOutputListener* m_listener = nullptr;
    bool m_open = false;
    bool m_running = false;
    bool m_paused = false;
    bool m_drain = false;
    float m_volume = 1.0f;
    std::deque<Queued> m_queue;
    std::vector<std::int16_t> m_heard;
    double m_anchorTime = 0;
    std::int64_t m_anchorPlayed = 0;
    std::int64_t m_played = 0;
};

} // namespace platform

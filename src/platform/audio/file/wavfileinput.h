#pragma once

#include "platform/audio/audiodevice.h"
#include "platform/foundation/result.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace platform {

// A microphone that hears a sound file, then silence. Buffers come every framesPerBuffer /
// 22050 s of the program's clock (scheduler ticks on the main thread); each is delivered on
// the input's own thread while the tick waits for the callback to finish, so runs on the
// virtual clock are repeatable. pump() delivers one buffer at once, for tests.
class WavFileInput : public AudioInput
{
  public:
    using Samples = std::shared_ptr<const std::vector<std::int16_t>>;

    // origin: the clock time at which the file starts playing in the room; a start then hears
    // the file from where the room has got to. Without one, each buffer follows the last.
    explicit WavFileInput(Samples samples, std::optional<double> origin = std::nullopt);
    ~WavFileInput() override;

    // The file as 22050 Hz mono 16-bit samples (several channels are mixed).
    [[nodiscard]] static Result<Samples> load(const QString& path);

    [[nodiscard]] bool open(const AudioFormat& format, std::size_t framesPerBuffer,
                            BufferCallback callback) override;
    [[nodiscard]] bool start() override;
    void stop() override;
    void close() override;
    [[nodiscard]] AudioFormat format() const override { return AudioFormat{}; }
    [[nodiscard]] bool isStarted() const override { return m_started; }

    // Delivers the next buffer now (on the input's thread) and waits for it; false when not started.
    bool pump();
    [[nodiscard]] std::int64_t position() const { return m_position; }
    [[nodiscard]] std::size_t framesPerBuffer() const { return m_framesPerBuffer; }
    [[nodiscard]] int buffersDelivered() const { return m_delivered; }

  protected:
    // The frames of the next buffer; a subclass may make it shorter (an empty buffer).
    virtual std::size_t nextBufferFrames() { return m_framesPerBuffer; }

  private:
    void deliver(const std::int16_t* samples, std::size_t frames);
    void worker();

    Samples m_samples;
    std::optional<double> m_origin;
    BufferCallback m_callback;
    std::size_t m_framesPerBuffer = 0;
    bool m_open = false;
    bool m_started = false;
    std::int64_t m_position = 0;
    int m_delivered = 0;
    std::vector<std::int16_t> m_buffer;

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_jobReady = false;
    bool m_jobDone = false;
    bool m_quit = false;
    const std::int16_t* m_jobSamples = nullptr;
    std::size_t m_jobFrames = 0;
};

} // namespace platform

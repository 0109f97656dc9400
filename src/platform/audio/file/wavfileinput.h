#pragma once

#include "platform/audio/audiodevice.h"
#include "platform/foundation/result.h"
#include "platform/foundation/threadaffinity.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace platform {

// A microphone that hears a sound file, then silence. A buffer comes every framesPerBuffer /
// 22050 s, always delivered on the input's own thread, which stands for a sound device's. pump()
// delivers one buffer at once, for tests. Opened and closed by the thread that made it (checked
// where checks are on): closing ends the input's thread.
class WavFileInput : public AudioInput
{
  public:
    using Samples = std::shared_ptr<const std::vector<std::int16_t>>;
    // A sound file read a buffer at a time as the input hears it, instead of whole: a long
    // file costs one buffer of memory. Safe to share between inputs.
    class StreamedFile;
    using Stream = std::shared_ptr<StreamedFile>;

    enum class Pacing {
        // Ticked by the program's scheduler on the main thread, each tick waiting for its
        // callback to finish, so that runs on the virtual clock are repeatable.
        ProgramClock,
        // The input's thread keeps the wall clock's time itself, as a sound device does: the
        // main thread is not woken for the buffers.
        OwnThread,
    };

    // origin: the clock time at which the file starts playing in the room; a start then hears
    // the file from where the room has got to. Without one, each buffer follows the last.
    explicit WavFileInput(Samples samples, std::optional<double> origin = std::nullopt,
                          Pacing pacing = Pacing::ProgramClock);
    explicit WavFileInput(Stream file, std::optional<double> origin = std::nullopt,
                          Pacing pacing = Pacing::ProgramClock);
    ~WavFileInput() override;

    // The file, heard as 22050 Hz mono 16-bit samples (several channels are mixed); it must be
    // a 22050 Hz sound file.
    [[nodiscard]] static Result<Stream> openFile(const QString& path);
    // `frames` samples of the file from `position` on, silence where it has none.
    static void readFile(StreamedFile& file, std::int64_t position, std::int16_t* out, std::size_t frames);

    [[nodiscard]] bool open(const AudioFormat& format, std::size_t framesPerBuffer,
                            BufferCallback callback) override;
    [[nodiscard]] bool start() override;
    void stop() override;
    void close() override;
    [[nodiscard]] AudioFormat format() const override { return AudioFormat{}; }
    [[nodiscard]] bool isStarted() const override { return m_started; }
    [[nodiscard]] bool sourceGone() const override { return m_gone.load(); }
    // The plug the file is heard through: once it is pulled (the flag true) the input hands over
    // nothing more and its source counts as gone, as a microphone's that is pulled out.
    void followPlug(std::shared_ptr<const std::atomic<bool>> pulled) { m_pulled = std::move(pulled); }

    // Delivers the next buffer now (on the input's thread) and waits for it; false when not started.
    bool pump();
    [[nodiscard]] std::int64_t position() const { return m_position; }
    [[nodiscard]] std::size_t framesPerBuffer() const { return m_framesPerBuffer; }
    [[nodiscard]] int buffersDelivered() const { return m_delivered; }

  protected:
    // The frames of the next buffer; a subclass may make it shorter (an empty buffer). Asked on
    // the input's thread.
    virtual std::size_t nextBufferFrames() { return m_framesPerBuffer; }
    // Whether the device hands over its next buffer at all; a stalled one lets the room's time
    // pass unheard and calls nobody. Asked on the input's thread.
    [[nodiscard]] virtual bool handsOver() const { return true; }

  private:
    using WallTime = std::chrono::steady_clock::time_point;

    [[nodiscard]] double interval() const { return double(m_framesPerBuffer) / 22050.0; }
    void fillAndDeliver();
    void worker();

    Samples m_samples;
    Stream m_file; // heard instead of m_samples when set
    std::optional<double> m_origin;
    Pacing m_pacing;
    BufferCallback m_callback;
    std::size_t m_framesPerBuffer = 0;
    bool m_open = false;
    bool m_started = false;
    std::atomic<std::int64_t> m_position = 0;
    std::atomic<int> m_delivered = 0;
    std::vector<std::int16_t> m_buffer;
    std::shared_ptr<const std::atomic<bool>> m_pulled;
    std::atomic<bool> m_gone = false;

    ThreadAffinity m_owner;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    // Guarded by m_mutex.
    bool m_pumpAsked = false;
    bool m_pumpDone = false;
    bool m_quit = false;
    bool m_running = false; // own pacing: buffers are due
    bool m_inCallback = false;
    WallTime m_nextDue;
};

} // namespace platform

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform {

// The one sample format the voice, the stage's sounds and the show's soundtrack use: signed
// 16-bit integers, interleaved. Devices that cannot do it convert at their edge.
struct AudioFormat
{
    double sampleRate = 22050.0;
    int channels = 1;
    int bitsPerChannel = 16;

    [[nodiscard]] int bytesPerFrame() const { return channels * bitsPerChannel / 8; }
    friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

// A microphone. The recorder opens it for buffers of a fixed number of frames and receives
// every buffer through the callback, which runs on the input's own thread (never the main
// thread), one buffer at a time.
class AudioInput
{
  public:
    using BufferCallback = std::function<void(const std::int16_t* samples, std::size_t frames)>;

    virtual ~AudioInput() = default;

    // Every buffer holds exactly framesPerBuffer frames (an empty buffer may arrive when the
    // device has nothing). On failure nothing is left open.
    [[nodiscard]] virtual bool open(const AudioFormat& format, std::size_t framesPerBuffer,
                                    BufferCallback callback) = 0;
    [[nodiscard]] virtual bool start() = 0;
    // Returns only when no callback runs and none will follow.
    virtual void stop() = 0;
    virtual void close() = 0;
    // The format the buffers arrive in (the format asked for; devices convert).
    [[nodiscard]] virtual AudioFormat format() const = 0;
    [[nodiscard]] virtual bool isStarted() const = 0;
    // The source the input was opened on has gone away. A sound server carries the stream on from
    // whatever source it has left (on a desktop without another microphone, the speaker's
    // monitor: the stage's own voices), so from then on no buffer is handed over, even should the
    // source come back: a new input hears it. Safe to ask from any thread.
    [[nodiscard]] virtual bool sourceGone() const { return false; }
};

// Told by an output about its buffers and its running state, always on the main thread.
class AudioOutputListener
{
  public:
    virtual ~AudioOutputListener() = default;
    // The buffer with this id has been played; the owner may fill and enqueue it again.
    virtual void bufferDone(int bufferId) = 0;
    virtual void runningChanged(bool running) = 0;
};

// A speaker, one per sound: the player enqueues its buffers, starts it, and is told when each
// buffer has been played and when the output starts and stops running.
class AudioOutput
{
  public:
    virtual ~AudioOutput() = default;

    [[nodiscard]] virtual bool open(const AudioFormat& format, AudioOutputListener* listener) = 0;
    // The samples are copied; the buffer id comes back through bufferDone once they are played.
    [[nodiscard]] virtual bool enqueue(int bufferId, const std::int16_t* samples, std::size_t frames) = 0;
    // Starts or resumes. The running state is reported to the listener afterwards.
    [[nodiscard]] virtual bool start() = 0;
    virtual void pause() = 0;
    // Immediate: drops what is queued, stops at once. Otherwise: plays out what is queued,
    // then stops; a drain asked for before start() takes effect once started.
    virtual void stop(bool immediate) = 0;
    // Takes back a drain that has not completed: the output plays on with what comes next.
    virtual void cancelDrain() = 0;
    // Puts other samples in place of a buffer that waits in the queue and of which nothing has
    // been played yet; false (and nothing changes) once it has begun playing or is not queued.
    [[nodiscard]] virtual bool replace(int bufferId, const std::int16_t* samples, std::size_t frames) = 0;
    virtual void setVolume(float volume) = 0;
    // Stops at once; the listener hears nothing more after this.
    virtual void close() = 0;
    [[nodiscard]] virtual bool isRunning() const = 0;
};

} // namespace platform

#pragma once

#include "platform/audio/audiodevice.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class AQRecorder;
class SoundProcessing;
class RecordingSeam;

// Plays one sound at a time: a sound file (with the horn's and the squirt's loop regions and
// the release fade with echo), the processed voice, or a recorded show for its replay. Every buffer it plays
// goes to the recording seam. Posts "playbackQueueStarted" (the start time, seconds since the reference date,
// as a double) and "playbackQueueStopped".
//
// Threads: main thread only; the output's buffer and running-state reports arrive there too.
class AQPlayer : private platform::AudioOutputListener
{
  public:
    static constexpr int kBufferCount = 3;
    static constexpr int kFadeLength = 5500;
    static constexpr int kEchoLength = 22050;
    static constexpr int kEchoTail = 400;
    static constexpr std::int64_t kPastTheEnd = 123456789;

    AQPlayer();
    ~AQPlayer() override;
    AQPlayer(const AQPlayer&) = delete;
    AQPlayer& operator=(const AQPlayer&) = delete;

    // Opens a 22050 Hz mono 16-bit sound file and sets up a queue for it. False when the file
    // cannot be used (nothing then plays).
    bool CreateQueueForFile(const QString& path);
    bool CreateQueueForSoundProcessingBuffer(SoundProcessing* processing,
                                             const platform::AudioFormat& format);
    // Plays a recorded show's soundtrack back from the recording seam.
    bool CreateQueueForAnimRecordingBuffer(const RecordingSeam* recording,
                                           const platform::AudioFormat& format);
    // Starts (or, with resume, continues) playback. False when there is no queue or the
    // output would not start; nothing is then pending.
    [[nodiscard]] bool StartQueue(bool resume);
    void StopQueue();
    void PauseQueue();
    void SetQueueVolume(float volume);
    void DisposeQueue(bool disposeFile);
    [[nodiscard]] bool WasQueueStarted() const { return m_startPending || m_isRunning; }

    // Bytes and packets of a buffer of `seconds` for a format whose largest packet is maxPacketSize.
    static void CalculateBytesForTime(const platform::AudioFormat& format, int maxPacketSize, double seconds,
                                      int* outBufferSize, int* outNumPackets);

    [[nodiscard]] bool IsRunning() const { return m_isRunning; }
    [[nodiscard]] bool startPending() const { return m_startPending; }
    [[nodiscard]] bool initialised() const { return m_initialised; }
    [[nodiscard]] bool looping() const { return m_looping; }
    // Held (true) or released (false) by the user. Held again after a release, the loop comes
    // back at its full level even where the release fade was already queued for the output.
    void setLooping(bool looping);
    [[nodiscard]] bool reenterLoop() const { return m_reenterLoop; }
    void setReenterLoop(bool reenter) { m_reenterLoop = reenter; }
    [[nodiscard]] bool listenDuringPlayback() const { return m_listenDuringPlayback; }
    void setListenDuringPlayback(bool listen) { m_listenDuringPlayback = listen; }
    void setRecorder(AQRecorder* recorder) { m_recorder = recorder; }
    [[nodiscard]] AQRecorder* recorder() const { return m_recorder; }

    [[nodiscard]] std::int64_t packetIndex() const { return m_packetIndex; }
    [[nodiscard]] int packetsPerRead() const { return m_packetsPerRead; }
    [[nodiscard]] int loopStart() const { return m_loopStart; }
    [[nodiscard]] int loopEnd() const { return m_loopEnd; }
    [[nodiscard]] int fadeLength() const { return m_fadeLength; }
    [[nodiscard]] const QString& filePath() const { return m_filePath; }

  private:
    void bufferDone(int bufferId) override;
    void runningChanged(bool running) override;

    [[nodiscard]] bool SetupNewQueue();
    void AQBufferCallback(int bufferId);
    int readPackets(std::int64_t from, int count, std::int16_t* out) const;
    int readFileBuffer(std::int16_t* out);
    void applyReleaseFade(std::int16_t* samples, int n);
    void mendReleaseFade();

    std::unique_ptr<platform::AudioOutput> m_output;
    std::array<std::vector<std::int16_t>, kBufferCount> m_buffers;
    std::vector<std::int16_t> m_fileSamples;
    bool m_hasFile = false;
    QString m_filePath;
    platform::AudioFormat m_format;
    SoundProcessing* m_soundProcessing = nullptr;
    const RecordingSeam* m_animRecording = nullptr;
    AQRecorder* m_recorder = nullptr;
    bool m_startPending = false;
    bool m_listenDuringPlayback = false;
    bool m_looping = false;
    bool m_reenterLoop = false;
    int m_loopStart = 0;
    int m_loopEnd = 0;
    int m_fadeRemaining = 0;
    int m_fadeLength = 0;
    std::vector<std::int16_t> m_echoBuffer;
    bool m_initialised = false;
    int m_packetsPerRead = 0;
    std::int64_t m_packetIndex = 0;
    bool m_isRunning = false;
    bool m_stopping = false;
    // The last buffer given to the output: which one, where in the file it began, and whether
    // the release fade went into it. A buffer whose read found nothing more waits here.
    int m_lastFillId = -1;
    std::int64_t m_lastFillStart = 0;
    bool m_lastFillFaded = false;
    int m_heldBufferId = -1;
};

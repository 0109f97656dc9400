#pragma once

#include "platform/audio/audiodevice.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class SoundProcessing;

// Captures the microphone in 0.1 s buffers and feeds each to the voice pipeline, which it
// owns. No file is written: the voice lives only in the pipeline.
//
// Threads: StartRecord, StopRecord, PauseListening and ResumeListening are called on the main
// thread; buffers arrive on the input's own thread and are fed under the pipeline's lock.
//
// A microphone may stop handing over sound without going away (a suspended device, a stalled
// sound server). The stage's time must not wait for it: while the recorder runs, a watch on the
// main thread counts every buffer's worth of time without sound, once kInputGap has passed, as
// a silent buffer, so that an utterance still ends by its run of silence. A microphone that has
// gone away hands over nothing either, but that is no silence: the watch leaves it alone.
class AQRecorder
{
  public:
    // How long the input may stay quiet before the missing time counts as silence: a few
    // buffers, more than a sound server's delivery ever lags.
    static constexpr double kInputGap = 0.5;
    // How often the watch looks: one buffer.
    static constexpr double kInputWatchInterval = 0.1;

    AQRecorder();
    ~AQRecorder();
    AQRecorder(const AQRecorder&) = delete;
    AQRecorder& operator=(const AQRecorder&) = delete;

    // The format of the voice, the stage's sounds and the show's soundtrack.
    [[nodiscard]] static platform::AudioFormat GetRecordingAudioFormat();
    // Bytes of a buffer of `seconds` in `format`.
    [[nodiscard]] static int ComputeRecordBufferSize(const platform::AudioFormat& format, float seconds);

    // Clears the pipeline and starts capturing. False when there is no input or it could not
    // be opened or started; the recorder is then not running.
    [[nodiscard]] bool StartRecord(const QString& fileName);
    // Stops at once; returns when no buffer is being fed any more.
    void StopRecord();
    // Copies the encoder's magic cookie into the record file. The recorder keeps the voice in its
    // pipeline and opens no file, and linear PCM has no cookie, so there is never one to copy.
    void CopyEncoderCookieToFile();
    void PauseListening();
    // Listening comes back on the third buffer from now. Buffers the recorder does not hear,
    // being off, count as they pass: started again later, it listens as it would have had it
    // run all along.
    void ResumeListening();

    [[nodiscard]] bool IsRunning() const { return m_running.load(); }
    [[nodiscard]] SoundProcessing* soundProcessing() { return m_soundProcessing.get(); }
    [[nodiscard]] const platform::AudioFormat& format() const { return m_format; }
    [[nodiscard]] const QString& fileName() const { return m_fileName; }
    [[nodiscard]] int bufferFrames() const { return m_bufferFrames; }

    // Flags the main view controller reads and writes between polls.
    [[nodiscard]] bool endHandled() const { return m_endHandled.load(); }
    void setEndHandled(bool handled) { m_endHandled.store(handled); }
    [[nodiscard]] bool listeningPaused() const { return m_listeningPaused.load(); }
    void setListeningPaused(bool paused) { m_listeningPaused.store(paused); }
    [[nodiscard]] int resumeCountdown() const { return m_resumeCountdown.load(); }

    // The input callback: one buffer of n frames (called on the input's thread).
    void MyInputBufferHandler(const std::int16_t* samples, std::size_t n);
    // Silent buffers the watch has fed in place of sound that did not arrive, since the start.
    [[nodiscard]] int gapBuffersFed() const { return m_gapBuffersFed; }

  private:
    void disposeInput();
    // Counts the buffers that passed unheard since the recorder went off (or since the countdown
    // began, if later) into the countdown to listening again.
    void countBuffersPassedWhileOff();
    void feedBuffer(const std::int16_t* samples, std::size_t n);
    void startInputWatch();
    void stopInputWatch();
    void watchInput();

    std::unique_ptr<SoundProcessing> m_soundProcessing;
    std::unique_ptr<platform::AudioInput> m_input;
    platform::AudioFormat m_format;
    QString m_fileName;
    int m_bufferFrames = 0;
    std::atomic<bool> m_endHandled{false};
    std::atomic<bool> m_listeningPaused{false};
    std::atomic<int> m_resumeCountdown{0};
    std::atomic<bool> m_running{false};
    // When the recorder last went off and when listening was last told to come back (main
    // thread only, seconds of the program's clock).
    double m_stoppedAt = -1e300;
    double m_resumeAskedAt = 0;
    // Buffers with sound handed over by the input (its thread counts, the watch reads).
    std::atomic<std::uint64_t> m_buffersArrived{0};
    // The watch's own state, main thread only.
    bool m_watching = false;
    std::uint64_t m_arrivedSeen = 0;
    double m_lastArrival = 0;
    int m_gapBuffersFed = 0;
    std::vector<std::int16_t> m_silence;
};

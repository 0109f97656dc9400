#pragma once

#include "platform/audio/audiodevice.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class SoundProcessing;

// Captures the microphone in 0.1 s buffers and feeds each to the voice pipeline, which it
// owns. No file is written: the voice lives only in the pipeline.
//
// Threads: StartRecord, StopRecord, PauseListening and ResumeListening are called on the main
// thread; buffers arrive on the input's own thread and are fed under the pipeline's lock.
class AQRecorder
{
  public:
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
    void PauseListening();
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

  private:
    void disposeInput();

    std::unique_ptr<SoundProcessing> m_soundProcessing;
    std::unique_ptr<platform::AudioInput> m_input;
    platform::AudioFormat m_format;
    QString m_fileName;
    int m_bufferFrames = 0;
    std::atomic<bool> m_endHandled{false};
    std::atomic<bool> m_listeningPaused{false};
    std::atomic<int> m_resumeCountdown{0};
    std::atomic<bool> m_running{false};
};

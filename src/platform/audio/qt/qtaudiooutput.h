#pragma once

#include "platform/audio/audiodevice.h"

#include <QAudioFormat>
#include <QObject>

#include <memory>

class QAudioSink;

namespace platform {

class QtOutputFeed;
class SampleConverter;

// The sound card's speaker through Qt Multimedia: a sink on the main thread pulls the queued
// buffers (converted when the hardware cannot play 22050 Hz mono 16-bit); played buffers and
// running-state changes are reported on the main thread after the call that caused them.
class QtAudioOutput : public QObject, public AudioOutput
{
    Q_OBJECT

  public:
    QtAudioOutput();
    ~QtAudioOutput() override;

    [[nodiscard]] static bool deviceAvailable();

    [[nodiscard]] bool open(const AudioFormat& format, AudioOutputListener* listener) override;
    [[nodiscard]] bool enqueue(int bufferId, const std::int16_t* samples, std::size_t frames) override;
    [[nodiscard]] bool start() override;
    void pause() override;
    void stop(bool immediate) override;
    void cancelDrain() override { m_drain = false; }
    [[nodiscard]] bool replace(int bufferId, const std::int16_t* samples, std::size_t frames) override;
    void setVolume(float volume) override;
    void close() override;
    [[nodiscard]] bool isRunning() const override { return m_running; }

  private:
    void stateChanged();
    void report(bool running);
    void bufferPlayed(int bufferId);

    QAudioSink* m_sink = nullptr;
    QtOutputFeed* m_feed = nullptr;
    std::unique_ptr<SampleConverter> m_converter;
    QAudioFormat m_deviceFormat;
    AudioOutputListener* m_listener = nullptr;
    bool m_running = false;
    bool m_paused = false;
    bool m_drain = false;
    float m_volume = 1.0f;
};

} // namespace platform

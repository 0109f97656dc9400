#pragma once

#include "platform/audio/audiodevice.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>

namespace platform {

class QtInputWorker;

// The sound card's microphone through Qt Multimedia. The source lives on its own thread, where
// the callback runs with buffers cut to exactly the asked size, converted to 22050 Hz mono
// 16-bit when the hardware delivers something else.
class QtAudioInput : public AudioInput
{
  public:
    QtAudioInput();
    ~QtAudioInput() override;

    [[nodiscard]] static bool deviceAvailable();

    [[nodiscard]] bool open(const AudioFormat& format, std::size_t framesPerBuffer,
                            BufferCallback callback) override;
    [[nodiscard]] bool start() override;
    void stop() override;
    void close() override;
    [[nodiscard]] AudioFormat format() const override { return AudioFormat{}; }
    [[nodiscard]] bool isStarted() const override { return m_started; }
    [[nodiscard]] bool sourceGone() const override { return m_gone.load(); }

  private:
    QThread m_thread;
    // Set by the worker on the input's thread.
    std::atomic<bool> m_gone = false;
    QtInputWorker* m_worker = nullptr;
    bool m_started = false;
};

} // namespace platform

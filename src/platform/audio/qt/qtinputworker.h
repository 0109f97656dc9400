#pragma once

#include "platform/audio/audiodevice.h"
#include "platform/audio/qt/sampleconverter.h"

#include <QAudioFormat>
#include <QObject>

#include <atomic>
#include <memory>
#include <vector>

class QAudioSource;
class QIODevice;

namespace platform {

// The part of the Qt microphone that lives on the input's thread: it owns the QAudioSource,
// collects what the device delivers and hands on whole buffers.
class QtInputWorker : public QObject
{
    Q_OBJECT

  public:
    // `gone` is raised, and stays raised, once the chosen microphone is no longer there.
    QtInputWorker(std::size_t framesPerBuffer, AudioInput::BufferCallback callback, std::atomic<bool>& gone);
    ~QtInputWorker() override;

    // Called on the worker's thread.
    bool startSource();
    void stopSource();

  private:
    void readAvailable();

    std::size_t m_framesPerBuffer;
    AudioInput::BufferCallback m_callback;
    std::atomic<bool>& m_gone;
    QAudioSource* m_source = nullptr;
    QIODevice* m_device = nullptr;
    QAudioFormat m_deviceFormat;
    std::unique_ptr<SampleConverter> m_converter;
    std::vector<float> m_converted;
    std::vector<std::int16_t> m_pending;
};

} // namespace platform

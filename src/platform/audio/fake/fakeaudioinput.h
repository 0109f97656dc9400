#pragma once

#include "platform/audio/file/wavfileinput.h"

namespace platform {

// A file-backed microphone that can refuse to open or start and can deliver empty buffers.
class FakeAudioInput : public WavFileInput
{
  public:
    using WavFileInput::WavFileInput;

    [[nodiscard]] bool open(const AudioFormat& format, std::size_t framesPerBuffer,
                            BufferCallback callback) override;
    [[nodiscard]] bool start() override;

    void setFailOpen(bool fail) { m_failOpen = fail; }
    void setFailStart(bool fail) { m_failStart = fail; }
    // The next `count` buffers arrive with no frames.
    void deliverEmptyBuffers(int count) { m_emptyBuffers = count; }
    // A stalled device stays open and started but hands over nothing (a suspended device, a
    // sound server whose source has stopped) until it is freed again.
    void setStalled(bool stalled) { m_stalled.store(stalled); }
    [[nodiscard]] std::size_t openedFrames() const { return m_openedFrames; }
    [[nodiscard]] int starts() const { return m_starts; }

  protected:
    std::size_t nextBufferFrames() override;
    [[nodiscard]] bool handsOver() const override { return !m_stalled.load(); }

  private:
    bool m_failOpen = false;
    bool m_failStart = false;
    int m_emptyBuffers = 0;
    std::atomic<bool> m_stalled{false};
    std::size_t m_openedFrames = 0;
    int m_starts = 0;
};

} // namespace platform

#pragma once

#include "platform/audio/file/captureoutput.h"

namespace platform {

// A capture output that can refuse to open or start, and counts its stops.
class FakeAudioOutput : public CaptureOutput
{
  public:
    using CaptureOutput::CaptureOutput;

    [[nodiscard]] bool open(const AudioFormat& format, AudioOutputListener* listener) override;
    [[nodiscard]] bool start() override;
    void stop(bool immediate) override;

    void setFailOpen(bool fail) { m_failOpen = fail; }
    void setFailStart(bool fail) { m_failStart = fail; }
    [[nodiscard]] int drainStops() const { return m_drainStops; }
    [[nodiscard]] int immediateStops() const { return m_immediateStops; }

  private:
    bool m_failOpen = false;
    bool m_failStart = false;
    int m_drainStops = 0;
    int m_immediateStops = 0;
};

} // namespace platform

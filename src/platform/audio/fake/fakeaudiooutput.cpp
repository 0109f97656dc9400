/*
 * Passes open, start and stop on to CaptureOutput unless a test switch refuses them, and counts
 * each stop by kind before the real stop runs.
 */
#include "platform/audio/fake/fakeaudiooutput.h"

namespace platform {

bool FakeAudioOutput::open(const AudioFormat& format, AudioOutputListener* listener)
{
    return !m_failOpen && CaptureOutput::open(format, listener);
}

bool FakeAudioOutput::start()
{
    return !m_failStart && CaptureOutput::start();
}

void FakeAudioOutput::stop(bool immediate)
{
    ++(immediate ? m_immediateStops : m_drainStops);
    CaptureOutput::stop(immediate);
}

} // namespace platform

/*
 * Wraps WavFileInput's open, start and buffer sizing with test switches. The frame count and start
 * count are recorded before a refusal, so tests see attempts even when they fail.
 */
#include "platform/audio/fake/fakeaudioinput.h"

namespace platform {

bool FakeAudioInput::open(const AudioFormat& format, std::size_t framesPerBuffer, BufferCallback callback)
{
    m_openedFrames = framesPerBuffer;
    return !m_failOpen && WavFileInput::open(format, framesPerBuffer, std::move(callback));
}

bool FakeAudioInput::start()
{
    ++m_starts;
    return !m_failStart && WavFileInput::start();
}

std::size_t FakeAudioInput::nextBufferFrames()
{
    // Empty buffers are used up one per call before the file's frames resume.
    if (m_emptyBuffers > 0) {
        --m_emptyBuffers;
        return 0;
    }
    return WavFileInput::nextBufferFrames();
}

} // namespace platform

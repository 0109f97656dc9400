/*
 * Mixes sound from several callers into one 22050 Hz track placed by clock time, and writes that
 * track out as a WAV file. mix() and samples() share the track under one mutex, so write() saves a
 * copy taken at one moment.
 */
#include "platform/audio/file/capturetimeline.h"

#include "platform/audio/wavfile.h"

#include <algorithm>
#include <cmath>

namespace platform {

CaptureTimeline::CaptureTimeline(QString path, double origin) : m_path(std::move(path)), m_origin(origin) {}

void CaptureTimeline::mix(double at, const std::int16_t* samples, std::size_t count, float volume)
{
    // Seconds after the origin become a sample index: a sound at origin + 1.5 s starts at 33075. A
    // sound that starts before the origin is dropped whole.
    const double position = std::round((at - m_origin) * 22050.0);
    if (position < 0 || position >= double(kMaxSamples)) {
        return;
    }
    const auto start = std::size_t(position);
    const std::size_t n = std::min(count, kMaxSamples - start);
    std::scoped_lock lock(m_mutex);
    // Growing fills with zeros, so any gap before a later sound stays silent.
    if (m_samples.size() < start + n) {
        m_samples.resize(start + n, 0);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const int mixed = int(m_samples[start + i]) + int(std::lround(samples[i] * double(volume)));
        m_samples[start + i] = std::int16_t(std::clamp(mixed, -32768, 32767));
    }
}

std::vector<std::int16_t> CaptureTimeline::samples() const
{
    std::scoped_lock lock(m_mutex);
    return m_samples;
}

Result<void> CaptureTimeline::write() const
{
    const auto all = samples();
    return WavFile::write(m_path, all.data(), all.size(), AudioFormat{});
}

} // namespace platform

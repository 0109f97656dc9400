/*
 * Converts between device sample formats and mono float or 16-bit streams. fromDevice decodes and
 * averages channels, and toDevice scales 16-bit samples and copies each one to every channel. Both
 * pass through resample, whose position and last sample carry from one call to the next.
 * readSample and appendSample map UInt8, Int16, Int32 and Float to and from the -1..1 range; any
 * other format reads as silence and writes nothing.
 */
#include "platform/audio/qt/sampleconverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

float readSample(const char* p, QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8:
        // Unsigned 8-bit is centred on 128: byte 0 gives -1.0 and byte 128 gives 0.0.
        return (float(std::uint8_t(*p)) - 128.0f) / 128.0f;
    case QAudioFormat::Int16: {
        std::int16_t v;
        std::memcpy(&v, p, sizeof v);
        return float(v) / 32768.0f;
    }
    case QAudioFormat::Int32: {
        std::int32_t v;
        std::memcpy(&v, p, sizeof v);
        return float(double(v) / 2147483648.0);
    }
    case QAudioFormat::Float: {
        float v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    default:
        return 0.0f;
    }
}

void appendSample(float value, QAudioFormat::SampleFormat format, QByteArray* out)
{
    value = std::clamp(value, -1.0f, 1.0f);
    switch (format) {
    case QAudioFormat::UInt8:
        // The 127 scale keeps the byte in 1..255: 1.0 gives 255 and -1.0 gives 1.
        out->append(char(std::uint8_t(std::lround(value * 127.0f) + 128)));
        break;
    case QAudioFormat::Int16: {
        // 1.0 times 32768 would be 32768, one past the Int16 range, so it is clamped to 32767.
        const auto v = std::int16_t(std::clamp(std::lround(value * 32768.0f), -32768L, 32767L));
        out->append(reinterpret_cast<const char*>(&v), sizeof v);
        break;
    }
    case QAudioFormat::Int32: {
        const auto v =
            std::int32_t(std::clamp(std::llround(double(value) * 2147483648.0), -2147483648LL, 2147483647LL));
        out->append(reinterpret_cast<const char*>(&v), sizeof v);
        break;
    }
    case QAudioFormat::Float:
        out->append(reinterpret_cast<const char*>(&value), sizeof value);
        break;
    default:
        break;
    }
}

} // namespace

// The step is input samples per output sample: 44100 to 22050 gives 2. A non-positive rate gives
// 1, which passes samples through unchanged.
SampleConverter::SampleConverter(double fromRate, double toRate)
    : m_step(fromRate > 0 && toRate > 0 ? fromRate / toRate : 1.0)
{
}

void SampleConverter::resample(const float* in, std::size_t n, std::vector<float>* out)
{
    if (n == 0) {
        return;
    }
    // Index 0 is the last sample of the previous call, so interpolation runs across joins.
    auto at = [&](std::size_t i) { return i == 0 ? m_previous : in[i - 1]; };
    // Trace with step 2, n 4 and position 1: it outputs in[0] and in[2], stops at 5, keeps 1 for
    // the next call and remembers in[3].
    while (m_position <= double(n)) {
        const auto i = std::size_t(m_position);
        const float frac = float(m_position - double(i));
        const float a = at(i);
        // At the last index there is no next sample yet, so the value is held.
        const float b = i + 1 <= n ? at(i + 1) : a;
        out->push_back(a + (b - a) * frac);
        m_position += m_step;
    }
    m_position -= double(n);
    m_previous = in[n - 1];
}

void SampleConverter::fromDevice(const char* data, std::size_t bytes, const QAudioFormat& format,
                                 std::vector<float>* out)
{
    const int channels = std::max(1, format.channelCount());
    const int sampleBytes = format.bytesPerSample();
    if (sampleBytes <= 0) {
        return;
    }
    const std::size_t frameBytes = std::size_t(sampleBytes * channels);
    // A trailing partial frame is not read: stereo Int16 has 4-byte frames, so 10 bytes give 2
    // frames.
    const std::size_t frames = bytes / frameBytes;
    m_scratch.resize(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c) {
            sum += readSample(data + f * frameBytes + std::size_t(c * sampleBytes), format.sampleFormat());
        }
        m_scratch[f] = sum / float(channels);
    }
    resample(m_scratch.data(), frames, out);
}

void SampleConverter::toDevice(const std::int16_t* samples, std::size_t count, const QAudioFormat& format,
                               QByteArray* out)
{
    m_scratch.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        m_scratch[i] = float(samples[i]) / 32768.0f;
    }
    m_resampled.clear();
    resample(m_scratch.data(), count, &m_resampled);
    const int channels = std::max(1, format.channelCount());
    for (float v : m_resampled) {
        for (int c = 0; c < channels; ++c) {
            appendSample(v, format.sampleFormat(), out);
        }
    }
}

} // namespace platform

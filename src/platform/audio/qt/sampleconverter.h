#pragma once

#include <QAudioFormat>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// Brings a sound card's samples to 22050 Hz mono 16-bit and back, for hardware that cannot do
// that format itself: channels are averaged (or copied), the rate is changed by linear
// interpolation, which is plenty for a voice. Keeps its position across calls, so a stream of
// buffers converts without clicks at their joins.
class SampleConverter
{
  public:
    SampleConverter(double fromRate, double toRate);

    // Device bytes to mono floats (-1..1), then resampled, appended to out.
    void fromDevice(const char* data, std::size_t bytes, const QAudioFormat& format, std::vector<float>* out);
    // Mono 16-bit samples, resampled, to device bytes appended to out.
    void toDevice(const std::int16_t* samples, std::size_t count, const QAudioFormat& format,
                  QByteArray* out);

    // Linear resampling of a stream of mono floats.
    void resample(const float* in, std::size_t n, std::vector<float>* out);

  private:
    double m_step;
    double m_position = 1.0;
    float m_previous = 0.0f;
    std::vector<float> m_scratch;
    std::vector<float> m_resampled;
};

} // namespace platform

#pragma once

#include "platform/audio/audiodevice.h"
#include "platform/foundation/result.h"

#include <QString>

#include <cstdint>
#include <mutex>
#include <vector>

namespace platform {

// The speaker of a headless run: every output mixes what it plays into one timeline at the
// moment (clock time since the origin) it plays it, so the file written at the end sounds like
// what a person in the room would have heard, silences included.
class CaptureTimeline
{
  public:
    // Ten minutes; anything later is dropped rather than grown without bound.
    static constexpr std::size_t kMaxSamples = 22050u * 600u;

    CaptureTimeline(QString path, double origin);

    // Adds samples starting at the clock time `at`, saturating where sounds overlap.
    void mix(double at, const std::int16_t* samples, std::size_t count, float volume);
    [[nodiscard]] std::vector<std::int16_t> samples() const;
    [[nodiscard]] double origin() const { return m_origin; }
    [[nodiscard]] const QString& path() const { return m_path; }
    [[nodiscard]] Result<void> write() const;

  private:
    QString m_path;
    double m_origin;
    mutable std::mutex m_mutex;
    std::vector<std::int16_t> m_samples;
};

} // namespace platform

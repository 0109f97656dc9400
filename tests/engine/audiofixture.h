#pragma once

#include "platform/audio/audiodevices.h"
#include "support/virtualtime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

// Time stands still until the test moves it; the audio devices are the program's defaults
// until a test installs its own.
class AudioFixture : public ::testing::Test
{
  protected:
    void SetUp() override { m_devices.emplace(); }
    void TearDown() override { m_devices.reset(); }

    std::optional<platform::ScopedShared<platform::AudioDevices>> m_devices;
    VirtualTime time;
    platform::VirtualClock& clock = time.clock;
    platform::VirtualScheduler& scheduler = time.scheduler;
};

namespace audiotest {

constexpr int kRate = 22050;
constexpr int kBuffer = 2206;

// A voice-like signal: the first eight harmonics of f0 with falling strength, peaking near
// `amplitude` (a fraction of full scale).
inline std::vector<std::int16_t> harmonic(double f0, double seconds, double amplitude, double phase0 = 0)
{
    const int n = int(seconds * kRate);
    std::vector<std::int16_t> out(static_cast<std::size_t>(n));
    double norm = 0;
    for (int k = 1; k <= 8; ++k) {
        norm += 1.0 / k;
    }
    for (int i = 0; i < n; ++i) {
        const double t = phase0 + double(i) / kRate;
        double v = 0;
        for (int k = 1; k <= 8; ++k) {
            v += std::sin(2 * M_PI * f0 * k * t) / k;
        }
        out[std::size_t(i)] = std::int16_t(std::lround(v / norm * amplitude * 32767));
    }
    return out;
}

// A voice whose pitch glides evenly from `from` to `to` Hz over its length.
inline std::vector<std::int16_t> glide(double from, double to, double seconds, double amplitude)
{
    const int n = int(seconds * kRate);
    std::vector<std::int16_t> out(static_cast<std::size_t>(n));
    double norm = 0;
    for (int k = 1; k <= 8; ++k) {
        norm += 1.0 / k;
    }
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        double v = 0;
        for (int k = 1; k <= 8; ++k) {
            v += std::sin(k * phase) / k;
        }
        out[std::size_t(i)] = std::int16_t(std::lround(v / norm * amplitude * 32767));
        phase += 2 * M_PI * (from + (to - from) * double(i) / n) / kRate;
    }
    return out;
}

// A voice that speaks in syllables: harmonic(f0) that sounds for a quarter of a second and
// falls to a tenth of its loudness for the next, as speech rises and falls and a steady tone or
// a background never does.
inline std::vector<std::int16_t> syllables(double f0, double seconds, double amplitude)
{
    auto out = harmonic(f0, seconds, amplitude);
    const int syllable = int(0.25 * kRate);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if ((int(i) / syllable) % 2 == 1) {
            out[i] = std::int16_t(out[i] / 10);
        }
    }
    return out;
}

// Quiet, deterministic background noise with peaks of about `level` (in 16-bit units).
inline std::vector<std::int16_t> noise(double seconds, int level, std::uint32_t seed = 1)
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(seconds * kRate));
    std::uint32_t s = seed;
    for (auto& v : out) {
        s = s * 1664525u + 1013904223u;
        v = std::int16_t(int((s >> 16) % std::uint32_t(2 * level + 1)) - level);
    }
    return out;
}

// The soft start of a word: noise that swells evenly from peaks of about `from` to about `to`,
// as an "f" or an "s" does before its vowel (a steady hiss when both are the same).
inline std::vector<std::int16_t> fricative(double seconds, int from, int to, std::uint32_t seed = 5)
{
    auto out = noise(seconds, 1000, seed);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double level = from + (to - from) * double(i) / double(out.size());
        out[i] = std::int16_t(std::lround(out[i] * level / 1000.0));
    }
    return out;
}

inline std::vector<std::int16_t> concat(std::initializer_list<std::vector<std::int16_t>> parts)
{
    std::vector<std::int16_t> out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

} // namespace audiotest

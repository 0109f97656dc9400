/*
 * Implements SoundSynth, a float buffer sized at construction. tone, noise, voice and thump add
 * layers into it at sample offsets converted from seconds, and they skip any sample outside the
 * buffer, so a layer may start early or run past the end. Each layer scales itself with
 * envelopeAt. A recipe then calls normalize and pcm to get 16-bit output. noise and voice draw
 * from the shared mt19937 member, so the order of these calls decides the noise each layer gets.
 */
#include "soundsynth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace assetgen {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// One-pole low-pass coefficient 1 - exp(-2π·f/rate); 1000 Hz gives about 0.248.
double onePoleCoefficient(double hz)
{
    return 1.0 - std::exp(-kTwoPi * hz / SoundSynth::kRate);
}

// A resonant band-pass (biquad, constant peak gain).
struct BandPass
{
    double b0 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    // Band-pass coefficients normalised by a0; b1 is zero for this form, which is why it is not
    // stored.
    BandPass(double hz, double q)
    {
        const double w = kTwoPi * hz / SoundSynth::kRate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2.0 * std::cos(w) / a0;
        a2 = (1.0 - alpha) / a0;
    }
    double step(double x)
    {
        // Direct form I, keeping the last two inputs and outputs.
        const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

} // namespace

// Length is seconds·rate rounded, with negatives giving 0: 0.9 s makes 19845 samples.
SoundSynth::SoundSynth(double seconds, std::uint32_t seed)
    : m_samples(std::size_t(std::max(0.0, std::round(seconds * kRate))), 0.0f), m_rng(seed)
{
}

double SoundSynth::random()
{
    // The top 24 bits of the 32-bit draw, over 2^24, give [0, 1); that maps to [-1, 1). Only
    // mt19937's fixed output sequence is involved, with no library distribution.
    return double(m_rng() >> 8) / double(1u << 24) * 2.0 - 1.0;
}

double SoundSynth::envelopeAt(double t, double duration, const Envelope& e)
{
    // The attack ramps from 0 to 1. The release takes the lower of the two ramps when they
    // overlap: duration 0.1 s, release 0.05 s, t 0.08 s gives 0.4. Decay then multiplies the
    // result.
    double g = 1.0;
    if (e.attack > 0.0 && t < e.attack) {
        g = t / e.attack;
    }
    if (e.release > 0.0 && t > duration - e.release) {
        g = std::min(g, std::max(0.0, (duration - t) / e.release));
    }
    if (e.decay > 0.0) {
        g *= std::exp(-t / e.decay);
    }
    return g;
}

double SoundSynth::waveAt(double phase, Wave wave)
{
    // Phase is in cycles; only its fractional part picks the point in the wave.
    const double frac = phase - std::floor(phase);
    switch (wave) {
    case Wave::Sine:
        return std::sin(kTwoPi * frac);
    case Wave::Square:
        // A softened square: fewer harsh harmonics than a hard edge.
        return std::tanh(4.0 * std::sin(kTwoPi * frac)) * 0.9;
    case Wave::Saw:
        return 2.0 * frac - 1.0;
    case Wave::Triangle:
        // Triangle falls through to the formula after the switch: frac 0 gives -1 and frac 0.5
        // gives 1.
        break;
    }
    return 1.0 - 4.0 * std::abs(frac - 0.5);
}

void SoundSynth::tone(double start, double duration, double f0, double f1, double amplitude, Wave wave,
                      Envelope envelope, double vibratoHz, double vibratoDepth)
{
    const int first = int(std::lround(start * kRate));
    const int count = int(std::lround(duration * kRate));
    double phase = 0.0;
    for (int i = 0; i < count; ++i) {
        const int at = first + i;
        if (at < 0 || at >= size()) {
            continue;
        }
        const double t = double(i) / kRate;
        // An exponential glide f0·(f1/f0)^(t/duration): 600 to 1400 Hz over 0.5 s is about 916 Hz
        // at 0.25 s. Phase is accumulated, so a changing frequency leaves no jumps.
        double f = f0 * std::pow(f1 / f0, t / duration);
        if (vibratoHz > 0.0) {
            f *= 1.0 + vibratoDepth * std::sin(kTwoPi * vibratoHz * t);
        }
        phase += f / kRate;
        m_samples[std::size_t(at)] +=
            float(amplitude * envelopeAt(t, duration, envelope) * waveAt(phase, wave));
    }
}

void SoundSynth::noise(double start, double duration, double amplitude, double lowHz, double highHz,
                       Envelope envelope)
{
    const int first = int(std::lround(start * kRate));
    const int count = int(std::lround(duration * kRate));
    const double high = onePoleCoefficient(highHz);
    const double low = onePoleCoefficient(lowHz);
    double lp = 0.0;
    double floor = 0.0;
    for (int i = 0; i < count; ++i) {
        // Random values are drawn and filtered before the bounds check. A layer therefore consumes
        // count draws whatever part of it falls inside the buffer, which keeps later layers' noise
        // unchanged.
        const double white = random();
        lp += high * (white - lp);
        // lp follows the noise below highHz and floor follows lp below lowHz; their difference
        // keeps the band between, doubled in level.
        floor += low * (lp - floor);
        const int at = first + i;
        if (at < 0 || at >= size()) {
            continue;
        }
        const double t = double(i) / kRate;
        m_samples[std::size_t(at)] +=
            float(amplitude * 2.0 * (lp - floor) * envelopeAt(t, duration, envelope));
    }
}

void SoundSynth::voice(double start, double duration, double pitch0, double pitch1, double formant1,
                       double formant2, double amplitude, Envelope envelope)
{
    const int first = int(std::lround(start * kRate));
    const int count = int(std::lround(duration * kRate));
    BandPass f1(formant1, 5.0);
    BandPass f2(formant2, 7.0);
    double phase = 0.0;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        const double pitch = pitch0 * std::pow(pitch1 / pitch0, t / duration);
        phase += pitch / kRate;
        // A sawtooth buzz with a little noise passes through two band-pass formants weighted 2.2
        // and 1.4. The filters and the draws run for every sample, including skipped ones.
        const double buzz = waveAt(phase, Wave::Saw) + 0.05 * random();
        const double shaped = 2.2 * f1.step(buzz) + 1.4 * f2.step(buzz);
        const int at = first + i;
        if (at < 0 || at >= size()) {
            continue;
        }
        m_samples[std::size_t(at)] += float(amplitude * shaped * envelopeAt(t, duration, envelope));
    }
}

void SoundSynth::thump(double start, double amplitude, double lowHz, double length)
{
    // A sine falling from 2.6·lowHz to lowHz (143 to 55 Hz by default), decaying with time
    // constant 0.3·length, plus a 40 ms noise click.
    tone(start, length, lowHz * 2.6, lowHz, amplitude, Wave::Sine, {0.002, 0.05, length * 0.3});
    noise(start, 0.04, amplitude * 0.6, 300.0, 4000.0, {0.001, 0.02, 0.01});
}

void SoundSynth::normalize(double peak)
{
    float largest = 0.0f;
    for (float v : m_samples) {
        largest = std::max(largest, std::abs(v));
    }
    // A silent buffer is left untouched, avoiding a division by zero.
    if (largest <= 0.0f) {
        return;
    }
    // The gain may raise or lower the level; afterwards the largest magnitude equals peak.
    const float gain = float(peak) / largest;
    for (float& v : m_samples) {
        v *= gain;
    }
}

std::vector<std::int16_t> SoundSynth::pcm() const
{
    std::vector<std::int16_t> out(m_samples.size());
    std::transform(m_samples.begin(), m_samples.end(), out.begin(), [](float v) {
        // Full scale is 32000, and values beyond ±1 are clamped before rounding.
        return std::int16_t(std::lround(std::clamp(double(v), -1.0, 1.0) * 32000.0));
    });
    return out;
}

} // namespace assetgen

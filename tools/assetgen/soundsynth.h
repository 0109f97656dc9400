#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace assetgen {

struct SoundEnvelope
{
    double attack = 0.01;  // seconds of linear rise
    double release = 0.05; // seconds of linear fall at the end
    double decay = 0.0;    // when above 0, exponential decay time constant in seconds
};

// A mono sound under construction at 22050 Hz, built by adding simple voices. Random parts come
// from a seeded generator with our own conversion to floats, so a sound is the same on every run.
class SoundSynth
{
  public:
    static constexpr int kRate = 22050;
    enum class Wave { Sine, Square, Saw, Triangle };

    using Envelope = SoundEnvelope;

    SoundSynth(double seconds, std::uint32_t seed);

    int size() const { return int(m_samples.size()); }
    std::vector<float>& samples() { return m_samples; }

    // A tone from start for duration seconds, gliding from f0 to f1 (exponentially).
    void tone(double start, double duration, double f0, double f1, double amplitude, Wave wave,
              Envelope envelope = {}, double vibratoHz = 0.0, double vibratoDepth = 0.0);
    // Noise band-limited between lowHz and highHz (one-pole filters).
    void noise(double start, double duration, double amplitude, double lowHz, double highHz,
               Envelope envelope = {});
    // A voiced sound: a buzz at the glottal pitch shaped by two vowel formants.
    void voice(double start, double duration, double pitch0, double pitch1, double formant1, double formant2,
               double amplitude, Envelope envelope = {});
    // A punchy low thump: a sine falling in pitch with a click of noise.
    void thump(double start, double amplitude, double lowHz = 55.0, double length = 0.35);

    double random(); // -1 .. 1
    void normalize(double peak);
    std::vector<std::int16_t> pcm() const;

    static double envelopeAt(double t, double duration, const Envelope& envelope);
    static double waveAt(double phase, Wave wave); // phase in cycles

  private:
    std::vector<float> m_samples;
    std::mt19937 m_rng;
};

} // namespace assetgen

/*
 * Synthesises the stage's named sounds. Most recipes build a SoundSynth of fixed length and fixed
 * seed, add layers at given times, then normalise and convert to 16-bit. horn and squirt write
 * their samples directly, so that the sample ranges the player loops join seamlessly. recipes()
 * holds one lazily built table from name to recipe; names() lists its keys and make() runs a
 * recipe afresh on each call. The fixed seeds make every run produce the same samples.
 */
#include "soundbank.h"

#include "soundsynth.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>

namespace assetgen {

namespace {

using Wave = SoundSynth::Wave;
using Env = SoundSynth::Envelope;
using Samples = std::vector<std::int16_t>;

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Peak below full scale: pcm multiplies by 32000, so 0.85 becomes about 27200.
constexpr double kPeak = 0.85;

Samples finish(SoundSynth& s)
{
    // Normalising must come before pcm, because pcm clamps anything beyond ±1.
    s.normalize(kPeak);
    return s.pcm();
}

Samples shoo()
{
    // Each recipe has its own seed, so noise differs between sounds but repeats from run to run.
    SoundSynth s(0.9, 101);
    s.noise(0.02, 0.4, 0.5, 1800, 7000, {0.08, 0.15});
    s.voice(0.38, 0.42, 115, 92, 300, 870, 0.6, {0.05, 0.2});
    return finish(s);
}

Samples rollEyes()
{
    SoundSynth s(1.2, 102);
    // A glide from 600 up to 1400 Hz, then from 1400 down to 500 Hz starting where the first ends,
    // both with a 6 Hz vibrato of 2% depth.
    s.tone(0.0, 0.5, 600, 1400, 0.4, Wave::Sine, {0.03, 0.02}, 6.0, 0.02);
    s.tone(0.5, 0.65, 1400, 500, 0.4, Wave::Sine, {0.01, 0.2}, 6.0, 0.02);
    return finish(s);
}

Samples nod()
{
    SoundSynth s(1.0, 103);
    s.voice(0.05, 0.3, 112, 100, 250, 1000, 0.6, {0.04, 0.08});
    // The second syllable starts at 0.45 s, after the first ends at 0.35 s; it rises from 100 to
    // 135 Hz where the first fell from 112 to 100 Hz.
    s.voice(0.45, 0.4, 100, 135, 250, 1000, 0.6, {0.04, 0.12});
    return finish(s);
}

Samples yawn()
{
    SoundSynth s(2.0, 104);
    // The two voices overlap by 0.02 s, the first's short release against the second's short
    // attack, so the pitch turns from rising to falling without a gap.
    s.voice(0.0, 0.85, 220, 320, 700, 1150, 0.6, {0.5, 0.02});
    s.voice(0.83, 1.15, 320, 150, 650, 1000, 0.6, {0.02, 0.6});
    s.noise(0.0, 1.9, 0.08, 500, 3000, {0.4, 0.6});
    return finish(s);
}

Samples scorn()
{
    SoundSynth s(1.1, 105);
    s.tone(0.05, 0.55, 72, 64, 0.35, Wave::Square, {0.02, 0.1}, 23.0, 0.15);
    s.noise(0.05, 0.55, 0.4, 400, 2500, {0.02, 0.1});
    s.voice(0.7, 0.3, 140, 90, 500, 1400, 0.6, {0.02, 0.12});
    return finish(s);
}

Samples poke(double pitch, double voicePitch)
{
    // The seed is taken from the pitch, so the two pokes get different noise.
    SoundSynth s(0.7, std::uint32_t(pitch));
    s.tone(0.0, 0.7, pitch, pitch * 0.8, 0.6, Wave::Sine, {0.002, 0.1, 0.3}, 13.0, 0.2);
    s.voice(0.0, 0.18, voicePitch, voicePitch * 0.7, 700, 1200, 0.5, {0.01, 0.08});
    return finish(s);
}

Samples swoosh(bool rising, double base)
{
    SoundSynth s(0.45, rising ? 106 : 107);
    for (int i = 0; i < 4; ++i) {
        // k counts up when rising and down when falling. Band i starts at i·0.08 s and spans
        // base·(1+k) to 4·base·(1+k); with base 600 rising, the bands run 600-2400 Hz, then
        // 1200-4800 Hz, and so on.
        const double k = rising ? i : 3 - i;
        s.noise(i * 0.08, 0.2, 0.4, base * (1.0 + k), base * 4.0 * (1.0 + k), {0.06, 0.1});
    }
    s.tone(0.0, 0.42, rising ? 400 : 900, rising ? 900 : 400, 0.08, Wave::Sine, {0.1, 0.15});
    return finish(s);
}

Samples fight()
{
    SoundSynth s(3.6, 108);
    s.noise(0.0, 3.6, 0.35, 80, 600, {0.2, 0.4});
    for (int i = 0; i < 14; ++i) {
        // random() lies in -1..1, so 0.5+0.5·random() lies in 0..1. The thumps land between 0.1
        // and 3.2 s at 50-80 Hz, and the order of these draws fixes their placement.
        const double at = 0.1 + 3.1 * (0.5 + 0.5 * s.random());
        s.thump(at, 0.6, 50 + 30 * (0.5 + 0.5 * s.random()), 0.25);
    }
    // Three high pings, each followed 0.2 s later by a short voiced yelp.
    for (double at : {0.6, 1.5, 2.4}) {
        s.tone(at, 0.5, 1800, 1750, 0.2, Wave::Sine, {0.002, 0.1, 0.15});
        s.voice(at + 0.2, 0.15, 260, 180, 730, 1090, 0.4, {0.01, 0.05});
    }
    s.noise(3.0, 0.5, 0.6, 200, 8000, {0.005, 0.2, 0.15});
    return finish(s);
}

Samples techDifficulties()
{
    SoundSynth s(3.8, 109);
    s.noise(0.0, 1.05, 0.5, 500, 9000, {0.01, 0.05});
    // A steady 1000 Hz sine from 1.0 s to 3.7 s follows the noise burst, overlapping it by 0.05 s.
    s.tone(1.0, 2.7, 1000, 1000, 0.5, Wave::Sine, {0.01, 0.05});
    return finish(s);
}

Samples boxHit()
{
    SoundSynth s(0.6, 110);
    s.thump(0.0, 0.9, 60, 0.4);
    s.noise(0.0, 0.12, 0.5, 800, 5000, {0.001, 0.05, 0.03});
    s.tone(0.3, 0.1, 2500, 3000, 0.15, Wave::Sine, {0.01, 0.03});
    s.tone(0.45, 0.1, 2500, 3100, 0.15, Wave::Sine, {0.01, 0.03});
    return finish(s);
}

Samples gunHit()
{
    SoundSynth s(1.2, 111);
    s.noise(0.0, 0.5, 0.9, 100, 9000, {0.001, 0.1, 0.08});
    s.thump(0.0, 0.8, 50, 0.5);
    s.noise(0.65, 0.12, 0.35, 300, 3000, {0.01, 0.05});
    s.noise(0.85, 0.14, 0.35, 300, 3000, {0.01, 0.06});
    return finish(s);
}

Samples gunMiss()
{
    SoundSynth s(1.3, 112);
    s.noise(0.0, 0.06, 0.7, 800, 5000, {0.001, 0.02, 0.02});
    s.tone(0.0, 0.07, 900, 400, 0.4, Wave::Sine, {0.001, 0.02});
    // Three square notes step down from 233 to 220 to 207 Hz; the last is longer, glides to 196 Hz
    // and wavers.
    s.tone(0.12, 0.26, 233, 231, 0.3, Wave::Square, {0.02, 0.05});
    s.tone(0.4, 0.26, 220, 218, 0.3, Wave::Square, {0.02, 0.05});
    s.tone(0.68, 0.58, 207, 196, 0.3, Wave::Square, {0.02, 0.25}, 5.0, 0.02);
    return finish(s);
}

// Two partials whose whole number of cycles fits the loop exactly, with harmonics, counted
// from the loop's start so that both loop ends sit on a zero crossing.
Samples horn()
{
    const int start = SoundBank::kHornLoopStart;
    // The loop is 64193 - 38906 = 25287 samples, about 1.147 s.
    const int loop = SoundBank::kHornLoopEnd - start;
    const int tail = 5513;
    const int total = SoundBank::kHornLoopEnd + tail;
    const int attack = 660;
    const int cycles[] = {344, 430}; // about 300 Hz and 375 Hz, a major third
    Samples out(std::size_t(total), 0);
    for (int n = 0; n < total; ++n) {
        // t counts loops from kHornLoopStart: 0 at the loop start and 1 at its end. Every partial
        // h·k completes a whole number of cycles over the loop, so the sample at the loop end
        // equals the one at the start.
        const double t = double(n - start) / loop;
        double v = 0.0;
        for (int k : cycles) {
            for (int h = 1; h <= 6; ++h) {
                // Harmonic h is weighted 1/(1.3·h). The summed weights of the twelve partials are
                // about 3.77.
                v += std::sin(kTwoPi * h * k * t) / (h * 1.3);
            }
        }
        double env = 1.0;
        // A 660-sample linear attack (about 30 ms), then a steady level of 1 through the loop,
        // then a linear fade over the 5513-sample tail. The whole sound is 69706 samples.
        if (n < attack) {
            env = double(n) / attack;
        } else if (n >= SoundBank::kHornLoopEnd) {
            env = 1.0 - double(n - SoundBank::kHornLoopEnd) / tail;
        }
        // 3.77 × 0.22 is about 0.83, so the clamp never cuts. There is no normalising here, so the
        // loop keeps exactly this level.
        out[std::size_t(n)] = std::int16_t(std::lround(std::clamp(v * env * 0.22, -1.0, 1.0) * 32000.0));
    }
    return out;
}

Samples straw()
{
    SoundSynth s(1.4, 113);
    s.noise(0.0, 1.3, 0.12, 200, 1500, {0.05, 0.2});
    double at = 0.0;
    // Random bursts centred between 500 and 1200 Hz, 40-80 ms long, with 20-70 ms gaps between
    // them, until 1.2 s.
    while (at < 1.2) {
        const double centre = 500 + 700 * (0.5 + 0.5 * s.random());
        const double length = 0.04 + 0.04 * (0.5 + 0.5 * s.random());
        s.noise(at, length, 0.6, centre, centre * 3.0, {0.005, 0.02});
        s.tone(at, length, centre * 0.6, centre * 0.9, 0.15, Wave::Sine, {0.005, 0.02});
        at += length + 0.02 + 0.05 * (0.5 + 0.5 * s.random());
    }
    return finish(s);
}

// The hiss is one period of filtered noise the length of the loop, repeated, so the stretch the
// player loops joins itself without a click.
Samples squirt()
{
    const int start = SoundBank::kSquirtLoopStart;
    // The loop is 42895 - 28665 = 14230 samples.
    const int loop = SoundBank::kSquirtLoopEnd - start;
    const int tail = 6615;
    const int total = SoundBank::kSquirtLoopEnd + tail;
    const int rise = 2205;

    // The pump buffer lasts start/kRate, about 1.3 s, so the three pump strokes (the last ends at
    // 0.98 s) fall before the hiss fades in at 1.2 s.
    SoundSynth pump(double(start) / SoundBank::kRate, 114);
    for (double at : {0.2, 0.55, 0.9}) {
        pump.noise(at, 0.08, 0.3, 500, 3000, {0.005, 0.03});
        pump.tone(at, 0.06, 700, 500, 0.25, Wave::Sine, {0.005, 0.02});
    }

    // A zero-length synth used only as a seeded random source.
    SoundSynth source(0.0, 115);
    std::vector<double> period(std::size_t(loop), 0.0);
    // These are the same one-pole coefficients SoundSynth::noise uses: lp keeps content below 7000
    // Hz and floor tracks content below 1000 Hz, so lp - floor keeps the band between them.
    const double high = 1.0 - std::exp(-kTwoPi * 7000.0 / SoundBank::kRate);
    const double low = 1.0 - std::exp(-kTwoPi * 1000.0 / SoundBank::kRate);
    std::vector<double> white(static_cast<std::size_t>(loop));
    for (double& w : white) {
        w = source.random();
    }
    double lp = 0.0;
    double floor = 0.0;
    // Two passes over the same white noise: the second starts from the state the first ended in,
    // which makes the filtered result periodic.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < loop; ++i) {
            lp += high * (white[std::size_t(i)] - lp);
            floor += low * (lp - floor);
            period[std::size_t(i)] = lp - floor;
        }
    }

    Samples out(std::size_t(total), 0);
    const std::vector<float>& pumped = pump.samples();
    for (int n = 0; n < total; ++n) {
        // Pump samples exist only before the loop start; past that the hiss alone is written.
        double v = n < int(pumped.size()) ? pumped[std::size_t(n)] : 0.0;
        double env = 0.0;
        // The hiss is silent until 2205 samples (0.1 s) before the loop, rises linearly to 1 at
        // the loop start, holds through the loop and falls linearly over the 6615-sample tail.
        if (n >= start - rise && n < start) {
            env = double(n - (start - rise)) / rise;
        } else if (n >= start && n < SoundBank::kSquirtLoopEnd) {
            env = 1.0;
        } else if (n >= SoundBank::kSquirtLoopEnd) {
            env = 1.0 - double(n - SoundBank::kSquirtLoopEnd) / tail;
        }
        // The phase wraps negative offsets too: n = start - 1 gives loop - 1. So index 0 lands at
        // both kSquirtLoopStart and kSquirtLoopEnd.
        const int phase = ((n - start) % loop + loop) % loop;
        v += env * 1.1 * period[std::size_t(phase)];
        out[std::size_t(n)] = std::int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 30000.0));
    }
    return out;
}

// A made-up announcer's babble: syllables of vowel formants with consonant bursts.
Samples sponsor()
{
    SoundSynth s(3.0, 116);
    // Five (first formant, second formant) pairs in Hz.
    const double vowels[][2] = {{730, 1090}, {530, 1840}, {270, 2290}, {570, 840}, {300, 870}};
    double at = 0.1;
    int syllable = 0;
    while (at < 2.7) {
        // (random()+1)·2.499 lies in [0, 4.998), so the index is 0 to 4.
        const auto& v = vowels[std::size_t((s.random() + 1.0) * 2.499)];
        const double length = 0.16 + 0.06 * (0.5 + 0.5 * s.random());
        // The pitch falls by 36 Hz over 2.7 s from 175, with up to ±15 Hz of random wobble.
        const double pitch = 175 - 12 * (at / 2.7) * 3 + 15 * s.random();
        s.noise(at, 0.035, 0.25, 2000, 6000, {0.005, 0.01});
        s.voice(at + 0.03, length, pitch, pitch * 0.92, v[0], v[1], 0.7, {0.03, 0.06});
        at += length + 0.05;
        if (++syllable % 3 == 0) {
            at += 0.15; // a gap between words
        }
    }
    return finish(s);
}

Samples newsIntro()
{
    SoundSynth s(4.4, 117);
    const double g4 = 392.0, c5 = 523.25, e5 = 659.25, g5 = 783.99, c6 = 1046.5, d5 = 587.33, e4 = 329.63;
    // A brass note is a sawtooth at f with a slight vibrato plus a square an octave up at 0.3 of
    // the amplitude.
    auto brass = [&](double at, double length, double f, double amp) {
        s.tone(at, length, f, f, amp, Wave::Saw, {0.02, 0.08}, 5.0, 0.004);
        s.tone(at, length, f * 2.0, f * 2.0, amp * 0.3, Wave::Square, {0.02, 0.08});
    };
    double at = 0.1;
    // Four rising notes 0.18 s apart; after them at is 0.82 s, where a held chord of c6, g5 and e5
    // plays for 1.1 s.
    for (double f : {g4, c5, e5, g5}) {
        brass(at, 0.16, f, 0.3);
        at += 0.18;
    }
    brass(at, 1.1, c6, 0.3);
    brass(at, 1.1, g5, 0.2);
    brass(at, 1.1, e5, 0.2);
    s.thump(0.1, 0.7, 55, 0.4);
    s.thump(at, 0.8, 55, 0.5);
    for (double t = 0.1; t < 2.0; t += 0.18) {
        s.noise(t, 0.04, 0.15, 6000, 10000, {0.002, 0.02});
    }
    // At 2.07 s the closing phrase plays e5 and d5, then a chord from 2.51 s held for 1.2 s,
    // ending before the 4.4 s buffer does.
    at += 1.25;
    brass(at, 0.2, e5, 0.3);
    brass(at + 0.22, 0.2, d5, 0.3);
    brass(at + 0.44, 1.2, c5, 0.3);
    brass(at + 0.44, 1.2, g4, 0.2);
    brass(at + 0.44, 1.2, e4, 0.2);
    s.thump(at + 0.44, 0.8, 50, 0.6);
    return finish(s);
}

const std::map<QString, std::function<Samples()>>& recipes()
{
    // A function-local static, built once on first use; C++ makes that first initialisation
    // thread-safe. std::map keeps the keys sorted.
    static const std::map<QString, std::function<Samples()>> table{
        {QStringLiteral("dorv_shooes_short"), shoo},
        {QStringLiteral("quib_rolleyes"), rollEyes},
        {QStringLiteral("dorv_nodes"), nod},
        {QStringLiteral("quib_yawn"), yawn},
        {QStringLiteral("dorv_scorn"), scorn},
        {QStringLiteral("quib_poke"), [] { return poke(260, 320); }},
        {QStringLiteral("dorv_poke"), [] { return poke(150, 150); }},
        {QStringLiteral("quib_rotate_left"), [] { return swoosh(true, 600); }},
        {QStringLiteral("quib_rotate_right"), [] { return swoosh(false, 600); }},
        {QStringLiteral("dorv_rotate_left"), [] { return swoosh(true, 350); }},
        {QStringLiteral("dorv_rotate_right"), [] { return swoosh(false, 350); }},
        {QStringLiteral("quib_dorv_fight"), fight},
        {QStringLiteral("technical_difficulties"), techDifficulties},
        {QStringLiteral("quib_box_hit"), boxHit},
        {QStringLiteral("dorv_gun_hit"), gunHit},
        {QStringLiteral("dorv_gun_miss"), gunMiss},
        {QStringLiteral("horn"), horn},
        {QStringLiteral("quib_straw"), straw},
        {QStringLiteral("quib_squirt_loop"), squirt},
        {QStringLiteral("word_sponsor"), sponsor},
        {QStringLiteral("newsIntro"), newsIntro},
    };
    return table;
}

} // namespace

QStringList SoundBank::names()
{
    QStringList list;
    for (const auto& entry : recipes()) {
        // Names come out in the map's key order, as ordered by QString's operator<.
        list << entry.first;
    }
    return list;
}

std::vector<std::int16_t> SoundBank::make(const QString& name)
{
    const auto& table = recipes();
    const auto it = table.find(name);
    // An unknown name gives an empty vector; a known one is synthesised again on every call.
    return it == table.end() ? Samples{} : it->second();
}

} // namespace assetgen

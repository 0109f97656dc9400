// The voice pipeline (speech detection, voice change, mouth levels, normalised read) on ten
// seconds of speech, beside SoundTouch alone with the same settings on the same speech.
#include "engine/soundprocessing.h"

#include <benchmark/benchmark.h>
#include <soundtouch/SoundTouch.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr int kBuffer = 2206;

// Ten seconds of a voice-like signal: a wandering pitch with eight harmonics, spoken in
// syllables of about 0.2 s, phrases separated by pauses, over a little background noise.
const std::vector<std::int16_t>& speech()
{
    static const std::vector<std::int16_t> samples = [] {
        std::vector<std::int16_t> v(std::size_t(10 * kRate));
        std::uint32_t seed = 7;
        double phase = 0;
        for (std::size_t i = 0; i < v.size(); ++i) {
            const double t = double(i) / kRate;
            const double f0 = 160 + 40 * std::sin(2 * M_PI * 0.7 * t);
            phase += 2 * M_PI * f0 / kRate;
            double voice = 0;
            for (int k = 1; k <= 8; ++k) {
                voice += std::sin(k * phase) / k;
            }
            const double syllable = std::max(0.0, std::sin(2 * M_PI * 2.5 * t));
            const double phrase = std::fmod(t, 3.0) < 2.2 ? 1.0 : 0.0;
            seed = seed * 1664525u + 1013904223u;
            const double noise = (double((seed >> 16) % 401) - 200) / 32768.0;
            v[i] = std::int16_t(std::lround((0.12 * voice * syllable * phrase + noise) * 32767));
        }
        return v;
    }();
    return samples;
}

void BM_VoicePipeline(benchmark::State& state)
{
    const auto& input = speech();
    SoundProcessing pipeline;
    std::vector<std::int16_t> out(22050);
    for (auto _ : state) {
        pipeline.ClearBuffer();
        long produced = 0;
        for (std::size_t at = 0; at + kBuffer <= input.size(); at += kBuffer) {
            if (pipeline.speechEnded()) {
                pipeline.FlushProcessingBuffer();
                for (int start = 0, n = 0; (n = pipeline.ReadFromBuffer(out.data(), start, 22050)) > 0;
                     start += n) {
                    produced += n;
                }
                pipeline.ClearBuffer();
            }
            pipeline.Add16BitData(input.data() + at, kBuffer);
        }
        benchmark::DoNotOptimize(produced);
    }
    state.counters["x_realtime"] =
        benchmark::Counter(10.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SoundTouchAlone(benchmark::State& state)
{
    const auto& input = speech();
    soundtouch::SoundTouch st;
    st.setSampleRate(kRate);
    st.setChannels(1);
    st.setTempoChange(0);
    st.setPitchSemiTones(6);
    st.setRateChange(15);
    st.setSetting(SETTING_USE_QUICKSEEK, 0);
    st.setSetting(SETTING_USE_AA_FILTER, 0);
    st.setSetting(SETTING_SEQUENCE_MS, 40);
    st.setSetting(SETTING_SEEKWINDOW_MS, 15);
    st.setSetting(SETTING_OVERLAP_MS, 8);
    std::vector<float> in(kBuffer);
    std::vector<float> out(2048);
    for (auto _ : state) {
        st.clear();
        long produced = 0;
        for (std::size_t at = 0; at + kBuffer <= input.size(); at += kBuffer) {
            for (int i = 0; i < kBuffer; ++i) {
                in[std::size_t(i)] = input[at + std::size_t(i)] / 32768.0f;
            }
            st.putSamples(in.data(), kBuffer);
            while (unsigned n = st.receiveSamples(out.data(), 2048)) {
                produced += n;
            }
        }
        benchmark::DoNotOptimize(produced);
    }
    state.counters["x_realtime"] =
        benchmark::Counter(10.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_VoicePipeline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoundTouchAlone)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

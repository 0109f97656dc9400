// The voice pipeline (speech detection, voice change, mouth levels, normalised read) on ten
// seconds of speech, beside SoundTouch alone with the same settings on the same speech.
//
// `bench_voicepipeline --instructions` counts instead the instructions each of the two runs
// once over the ten seconds, under callgrind (valgrind must be installed), and their ratio: a
// figure that does not change from run to run or with the machine's load, as times do.
#include "engine/soundprocessing.h"

#include <benchmark/benchmark.h>
#include <soundtouch/SoundTouch.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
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

// The ten seconds through the pipeline, each utterance read back as the player reads it.
[[gnu::noinline]] long runPipeline(SoundProcessing& pipeline, const std::vector<std::int16_t>& input,
                                   std::vector<std::int16_t>& out)
{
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
    return produced;
}

void setUp(soundtouch::SoundTouch& st)
{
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
}

// The ten seconds through SoundTouch alone, every sample of them.
[[gnu::noinline]] long runSoundTouchAlone(soundtouch::SoundTouch& st, const std::vector<std::int16_t>& input,
                                          std::vector<float>& in, std::vector<float>& out)
{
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
    return produced;
}

void BM_VoicePipeline(benchmark::State& state)
{
    const auto& input = speech();
    SoundProcessing pipeline;
    std::vector<std::int16_t> out(22050);
    for (auto _ : state) {
        benchmark::DoNotOptimize(runPipeline(pipeline, input, out));
    }
    state.counters["x_realtime"] =
        benchmark::Counter(10.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SoundTouchAlone(benchmark::State& state)
{
    const auto& input = speech();
    soundtouch::SoundTouch st;
    setUp(st);
    std::vector<float> in(kBuffer);
    std::vector<float> out(2048);
    for (auto _ : state) {
        benchmark::DoNotOptimize(runSoundTouchAlone(st, input, in, out));
    }
    state.counters["x_realtime"] =
        benchmark::Counter(10.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

// One run of one of the two, for callgrind to count.
int runOnce(std::string_view which)
{
    const auto& input = speech();
    if (which == "pipeline") {
        SoundProcessing pipeline;
        std::vector<std::int16_t> out(22050);
        benchmark::DoNotOptimize(runPipeline(pipeline, input, out));
    } else {
        soundtouch::SoundTouch st;
        setUp(st);
        std::vector<float> in(kBuffer);
        std::vector<float> out(2048);
        benchmark::DoNotOptimize(runSoundTouchAlone(st, input, in, out));
    }
    return 0;
}

// The instructions callgrind counts in one run of `function`, the program run with `which`.
std::optional<long long> instructionsOf(const char* self, const char* which, const char* function)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("callgrind.out");
    QProcess valgrind;
    valgrind.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    valgrind.start("valgrind",
                   {"--tool=callgrind", "--quiet", "--callgrind-out-file=" + file, "--collect-atstart=no",
                    QStringLiteral("--toggle-collect=*%1(*").arg(function), QString::fromLocal8Bit(self),
                    QStringLiteral("--run-once=%1").arg(which)});
    if (!valgrind.waitForFinished(-1) || valgrind.exitCode() != 0) {
        return std::nullopt;
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const auto totals =
        QRegularExpression(QStringLiteral("^(?:summary|totals): (\\d+)"), QRegularExpression::MultilineOption)
            .match(QString::fromLatin1(f.readAll()));
    if (!totals.hasMatch()) {
        return std::nullopt;
    }
    return totals.captured(1).toLongLong();
}

int printInstructions(const char* self)
{
    if (QStandardPaths::findExecutable("valgrind").isEmpty()) {
        std::fprintf(stderr, "--instructions needs valgrind (scripts/setup installs it)\n");
        return 1;
    }
    const auto pipeline = instructionsOf(self, "pipeline", "runPipeline");
    const auto alone = instructionsOf(self, "soundtouch", "runSoundTouchAlone");
    if (!pipeline || !alone || *alone == 0) {
        std::fprintf(stderr, "callgrind counted nothing\n");
        return 1;
    }
    std::printf("Instructions over 10 s of speech (callgrind):\n");
    std::printf("  voice pipeline       %14lld\n", *pipeline);
    std::printf("  SoundTouch alone     %14lld\n", *alone);
    std::printf("  pipeline/SoundTouch  %14.3f\n", double(*pipeline) / double(*alone));
    return 0;
}

} // namespace

BENCHMARK(BM_VoicePipeline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoundTouchAlone)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (argc == 2 && std::string_view(argv[1]) == "--instructions") {
        return printInstructions(argv[0]);
    }
    if (argc == 2 && std::string_view(argv[1]).starts_with("--run-once=")) {
        return runOnce(std::string_view(argv[1]).substr(11));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

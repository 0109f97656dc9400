// The anchors listen and repeat with a real voice as the microphone: espeak-ng speaks two
// sentences into a 22050 Hz WAV, the stage driver plays it in and captures the speaker.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <vector>

namespace {

constexpr int kRate = 22050;

std::vector<short> readWav(const QString& path)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    if (!f) {
        return {};
    }
    std::vector<short> samples(size_t(info.frames) * size_t(info.channels));
    sf_readf_short(f, samples.data(), info.frames);
    sf_close(f);
    if (info.channels > 1) {
        std::vector<short> mono(size_t(info.frames));
        for (sf_count_t i = 0; i < info.frames; ++i) {
            mono[size_t(i)] = samples[size_t(i) * size_t(info.channels)];
        }
        return mono;
    }
    return samples;
}

bool writeWav(const QString& path, const std::vector<short>& samples)
{
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!f) {
        return false;
    }
    sf_writef_short(f, samples.data(), sf_count_t(samples.size()));
    sf_close(f);
    return true;
}

bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A sentence spoken by espeak-ng at 22050 Hz mono 16-bit, padded with a second of silence on
// each side.
std::vector<short> speak(const QString& dir, const QString& name, const QString& text)
{
    const QString raw = dir + "/" + name + "-raw.wav";
    const QString out = dir + "/" + name + ".wav";
    if (!run("espeak-ng", {"-w", raw, text}) ||
        !run("sox", {raw, "-r", "22050", "-c", "1", "-b", "16", out, "pad", "1", "1"})) {
        return {};
    }
    return readWav(out);
}

// First and last sample (in seconds) louder than the threshold.
std::pair<double, double> speechSpan(const std::vector<short>& s, size_t from = 0, size_t to = SIZE_MAX,
                                     int threshold = 1100)
{
    to = std::min(to, s.size());
    size_t first = to;
    size_t last = from;
    for (size_t i = from; i < to; ++i) {
        if (std::abs(int(s[i])) > threshold) {
            first = std::min(first, i);
            last = i;
        }
    }
    return {double(first) / kRate, double(last) / kRate};
}

int peak(const std::vector<short>& s, size_t from, size_t to)
{
    int p = 0;
    for (size_t i = from; i < std::min(to, s.size()); ++i) {
        p = std::max(p, std::abs(int(s[i])));
    }
    return p;
}

// Mean fundamental over the voiced windows of a span, by autocorrelation (70-400 Hz).
double meanPitch(const std::vector<short>& s, double fromSec, double toSec)
{
    const int window = 1024;
    double sum = 0;
    int count = 0;
    for (size_t start = size_t(fromSec * kRate);
         start + window < size_t(toSec * kRate) && start + window < s.size(); start += window / 2) {
        double energy = 0;
        for (int i = 0; i < window; ++i) {
            energy += double(s[start + i]) * s[start + i];
        }
        if (energy / window < 1.0e6) {
            continue;
        }
        double best = 0;
        int bestLag = 0;
        for (int lag = kRate / 400; lag <= kRate / 70; ++lag) {
            double c = 0;
            for (int i = 0; i + lag < window; ++i) {
                c += double(s[start + i]) * s[start + i + lag];
            }
            if (c > best) {
                best = c;
                bestLag = lag;
            }
        }
        if (bestLag > 0 && best > 0.3 * energy) {
            sum += double(kRate) / bestLag;
            ++count;
        }
    }
    return count ? sum / count : 0;
}

struct TraceEvent
{
    double t;
    QString event;
    QString name;
};

std::vector<TraceEvent> readTrace(const QString& path)
{
    std::vector<TraceEvent> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return out;
    }
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (!o.isEmpty()) {
            out.push_back({o["t"].toDouble(), o["event"].toString(), o["name"].toString()});
        }
    }
    return out;
}

// The first event of a kind and name at or after a time; t < 0 when there is none.
TraceEvent firstAfter(const std::vector<TraceEvent>& trace, double t, const QString& event,
                      const QStringList& names)
{
    for (const auto& e : trace) {
        if (e.t >= t && e.event == event && names.contains(e.name)) {
            return e;
        }
    }
    return {-1, {}, {}};
}

} // namespace

TEST(Voice, AnchorsListenRepeatInTheirVoicesAndPassTheTurn)
{
    if (QStandardPaths::findExecutable("espeak-ng").isEmpty() ||
        QStandardPaths::findExecutable("sox").isEmpty()) {
        GTEST_SKIP() << "espeak-ng and sox are needed to make the voice (scripts/setup installs them)";
    }
    QTemporaryDir dir;
    const auto first = speak(dir.path(), "first", "Good evening. Here are the news of the day.");
    const auto second = speak(dir.path(), "second", "And now the weather.");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());

    // The intro runs for five seconds with its own sound; the first sentence comes after it,
    // the second when the first exchange is over.
    std::vector<short> mic(size_t(6.0 * kRate), 0);
    mic.insert(mic.end(), first.begin(), first.end());
    mic.resize(size_t(22.0 * kRate), 0);
    mic.insert(mic.end(), second.begin(), second.end());
    mic.resize(size_t(40.0 * kRate), 0);
    // A real room is never digitally silent: a little noise under everything, as a microphone
    // would pick up.
    std::uint32_t noise = 12345;
    for (short& sample : mic) {
        noise = noise * 1664525u + 1013904223u;
        sample = short(std::clamp(int(sample) + int(noise >> 25) - 64, -32768, 32767));
    }
    const QString micPath = dir.path() + "/mic.wav";
    ASSERT_TRUE(writeWav(micPath, mic));

    const QString out = dir.path() + "/out";
    QDir().mkpath(out);
    QFile script(dir.path() + "/script.txt");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("40.0 quit\n");
    script.close();
    QProcess driver;
    driver.start(
        QStringLiteral(VELLUMCAST_BIN_DIR "/stage-driver"),
        {"--script", script.fileName(), "--out", out, "--audio-in", "wav:" + micPath, "--seed", "3"});
    ASSERT_TRUE(driver.waitForFinished(120000));
    ASSERT_EQ(driver.exitCode(), 0) << driver.readAllStandardError().toStdString();

    const auto trace = readTrace(out + "/trace.jsonl");
    const auto speaker = readWav(out + "/speaker.wav");
    ASSERT_FALSE(speaker.empty());

    const auto [start1, end1] = speechSpan(mic, 0, size_t(22.0 * kRate));
    const auto [start2, end2] = speechSpan(mic, size_t(22.0 * kRate));

    struct Turn
    {
        double speechStart, speechEnd;
        QString listen, talk;
        QStringList reactions;
        double rate;
    };
    const Turn turns[] = {
        {start1, end1, "quib_listen", "quib_talk", {"dorv_nodes", "dorv_scorn"}, 1.15},
        {start2, end2, "dorv_listen", "dorv_talk", {"quib_rolleyes", "quib_yawn"}, 0.70},
    };
    double quibPitchRatio = 0;
    for (const Turn& turn : turns) {
        SCOPED_TRACE(turn.talk.toStdString());
        const TraceEvent listen = firstAfter(trace, turn.speechStart - 0.5, "animation-start", {turn.listen});
        ASSERT_GE(listen.t, 0) << "no listening";
        EXPECT_LE(listen.t - turn.speechStart, 0.3);
        EXPECT_GE(listen.t - turn.speechStart, 0.0);

        const TraceEvent voice = firstAfter(trace, turn.speechEnd, "sound", {"voice"});
        const TraceEvent talk = firstAfter(trace, turn.speechEnd, "animation-start", {turn.talk});
        ASSERT_GE(talk.t, 0) << "no talking";
        ASSERT_GE(voice.t, 0);
        // The recorder hears the end after five quiet 0.1 s buffers, flushes on the buffer after
        // them, and the controller polls every 0.1 s: 0.6 s at the least, 0.8 s at the most.
        EXPECT_LE(talk.t - turn.speechEnd, 0.8);
        EXPECT_GE(talk.t - turn.speechEnd, 0.5);

        const TraceEvent reaction = firstAfter(trace, talk.t, "animation-start", turn.reactions);
        ASSERT_GE(reaction.t, 0) << "the other anchor did not react";

        // The voice is what the speaker played between the talk's start and the reaction.
        const auto [outStart, outEnd] =
            speechSpan(speaker, size_t(talk.t * kRate), size_t(reaction.t * kRate));
        const double heard = turn.speechEnd - turn.speechStart;
        const double played = outEnd - outStart;
        EXPECT_NEAR(played, heard / turn.rate, 0.05 * heard / turn.rate) << "heard " << heard << " s";
        EXPECT_NEAR(peak(speaker, size_t(talk.t * kRate), size_t(reaction.t * kRate)), 25000, 300);
        if (turn.rate > 1) {
            const double in = meanPitch(mic, turn.speechStart, turn.speechEnd);
            const double outPitch = meanPitch(speaker, outStart, outEnd);
            ASSERT_GT(in, 0);
            quibPitchRatio = outPitch / in;
        }
    }
    EXPECT_GT(quibPitchRatio, 1.2) << "Quib's voice should be higher than the speaker's";
}

// The anchors listen and repeat with a real voice as the microphone: espeak-ng speaks two
// sentences into a 22050 Hz WAV, the stage driver plays it in and captures the speaker.

#include "e2e/driverrun.h"
#include "e2e/speech.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <vector>

namespace {

using speech::kRate;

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

} // namespace

TEST(Voice, AnchorsListenRepeatInTheirVoicesAndPassTheTurn)
{
    if (!speech::available()) {
        GTEST_SKIP() << "espeak-ng and sox are needed to make the voice (scripts/setup installs them)";
    }
    QTemporaryDir dir;
    const auto first =
        speech::speak(dir.path(), "first", "Good evening. Here are the news of the day.", 1.0, 1.0);
    const auto second = speech::speak(dir.path(), "second", "And now the weather.", 1.0, 1.0);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());

    // The intro runs for five seconds with its own sound; the first sentence comes after it,
    // the second when the first exchange is over.
    const auto mic = speech::microphone(40.0, {{6.0, first}, {22.0, second}});
    const QString micPath = dir.path() + "/mic.wav";
    ASSERT_TRUE(WavSamples::write(micPath, mic));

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

    const auto trace = driverrun::readTrace(out + "/trace.jsonl");
    const auto speaker = WavSamples::read(out + "/speaker.wav").mono();
    ASSERT_FALSE(speaker.empty());

    const auto [start1, end1] = speech::span(mic, 0, size_t(22.0 * kRate));
    const auto [start2, end2] = speech::span(mic, size_t(22.0 * kRate));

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
        const auto listen =
            driverrun::firstAfter(trace, "animation-start", turn.speechStart - 0.5, {turn.listen});
        ASSERT_TRUE(listen) << "no listening";
        EXPECT_LE(listen->t - turn.speechStart, 0.3);
        EXPECT_GE(listen->t - turn.speechStart, 0.0);

        const auto voice = driverrun::firstAfter(trace, "sound", turn.speechEnd, {"voice"});
        const auto talk = driverrun::firstAfter(trace, "animation-start", turn.speechEnd, {turn.talk});
        ASSERT_TRUE(talk) << "no talking";
        ASSERT_TRUE(voice);
        // The recorder hears the end after five quiet 0.1 s buffers, flushes on the buffer after
        // them, and the controller polls every 0.1 s: 0.6 s at the least, 0.8 s at the most.
        EXPECT_LE(talk->t - turn.speechEnd, 0.8);
        EXPECT_GE(talk->t - turn.speechEnd, 0.5);

        const auto reaction = driverrun::firstAfter(trace, "animation-start", talk->t, turn.reactions);
        ASSERT_TRUE(reaction) << "the other anchor did not react";

        // The voice is what the speaker played between the talk's start and the reaction.
        const auto [outStart, outEnd] =
            speech::span(speaker, size_t(talk->t * kRate), size_t(reaction->t * kRate));
        const double heard = turn.speechEnd - turn.speechStart;
        const double played = outEnd - outStart;
        EXPECT_NEAR(played, heard / turn.rate, 0.05 * heard / turn.rate) << "heard " << heard << " s";
        EXPECT_NEAR(peak(speaker, size_t(talk->t * kRate), size_t(reaction->t * kRate)), 25000, 300);
        if (turn.rate > 1) {
            const double in = meanPitch(mic, turn.speechStart, turn.speechEnd);
            const double outPitch = meanPitch(speaker, outStart, outEnd);
            ASSERT_GT(in, 0);
            quibPitchRatio = outPitch / in;
        }
    }
    EXPECT_GT(quibPitchRatio, 1.2) << "Quib's voice should be higher than the speaker's";
}

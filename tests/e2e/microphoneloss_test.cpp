// The whole program with a microphone that is pulled out and plugged in again while it runs: the
// plug-in alert comes once for each time it goes, what is said while it is gone is not heard,
// and what is said once it is back is repeated.

#include "e2e/driverrun.h"
#include "e2e/speech.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using speech::kRate;

// A steady voice (a 200 Hz tone with its harmonics) of `seconds`.
std::vector<short> voice(double seconds)
{
    std::vector<short> out(std::size_t(seconds * kRate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        double v = 0;
        for (int k = 1; k <= 8; ++k) {
            v += std::sin(2 * M_PI * 200 * k * double(i) / kRate) / k;
        }
        out[i] = short(std::lround(v / 2.72 * 0.3 * 32767));
    }
    return out;
}

const QString kPlugIn = QStringLiteral("Plug in your microphone...");

} // namespace

TEST(MicrophoneLoss, TheAlertComesOnceEachTimeItGoesAndTheStageListensAgainWhenItIsBack)
{
    QTemporaryDir dir;
    // Said before it goes, while it is gone, once it is back.
    const double said[] = {7.0, 16.0, 24.0};
    const double length = 1.5;
    const auto mic = speech::microphone(
        42.0, {{said[0], voice(length)}, {said[1], voice(length)}, {said[2], voice(length)}});
    const QString micPath = dir.path() + "/mic.wav";
    ASSERT_TRUE(WavSamples::write(micPath, mic));
    const QString out = dir.path() + "/out";
    const auto run = driverrun::drive(QStringLiteral("14.0 unplug-microphone\n"
                                                     "20.0 plug-in-microphone\n"
                                                     "32.0 unplug-microphone\n"
                                                     "38.0 plug-in-microphone\n"
                                                     "42.0 quit\n"),
                                      out, {"--audio-in", "wav:" + micPath, "--seed", "3"});
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    const auto trace = driverrun::readTrace(out + "/trace.jsonl");

    const auto alerts = driverrun::select(trace, "alert-shown", 0, 1e9, {kPlugIn});
    ASSERT_EQ(alerts.size(), 2u) << "one alert for each time the microphone went, none while it stayed away";
    for (int i = 0; i < 2; ++i) {
        const double unplugged = i == 0 ? 14.0 : 32.0;
        EXPECT_GE(alerts[i].t, unplugged);
        EXPECT_LE(alerts[i].t, unplugged + 1.1) << "the loss was noticed late";
    }

    auto voiceAfter = [&](double from, double to) {
        return driverrun::select(trace, "sound", from, to, {"voice"}).size();
    };
    EXPECT_EQ(voiceAfter(said[0] + length, said[0] + length + 1.0), 1u) << "the first voice was not repeated";
    EXPECT_EQ(voiceAfter(said[1], 22.0), 0u) << "a voice was heard with the microphone gone";
    EXPECT_EQ(voiceAfter(said[2] + length, said[2] + length + 1.0), 1u)
        << "the voice after the microphone came back was not repeated";
}

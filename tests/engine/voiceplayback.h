#pragma once

// What the voice pipeline plays and hands to the mouth, measured as a listener and a viewer
// would: fed in recorder-sized buffers, read back normalised.

#include "audiofixture.h"
#include "engine/soundprocessing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace audiotest {

// Feeds the samples in recorder-sized buffers; stops early once speech has ended when asked.
inline void feed(SoundProcessing& p, const std::vector<std::int16_t>& samples, bool untilEnd = false)
{
    for (std::size_t at = 0; at + kBuffer <= samples.size(); at += kBuffer) {
        p.Add16BitData(samples.data() + at, kBuffer);
        if (untilEnd && p.speechEnded()) {
            return;
        }
    }
}

inline std::vector<std::int16_t> readAll(const SoundProcessing& p)
{
    std::vector<std::int16_t> out(std::size_t(p.outputCount()) + 1);
    const int n = p.ReadFromBuffer(out.data(), 0, int(out.size()));
    out.resize(std::size_t(n));
    return out;
}

// The gain playback gives a sample of the input: a level in 16-bit units of the input times
// this is that level in what plays.
inline double playbackGain(const SoundProcessing& p)
{
    return SoundProcessing::kNormalisedPeak / (p.outputPeak() * 32768.0);
}

// Where the voice that plays ends: one past its last sample louder than `level` (in 16-bit
// units of the input, scaled as playback scales them).
inline long voiceEnd(const SoundProcessing& p, const std::vector<std::int16_t>& played, int level)
{
    const double gain = playbackGain(p);
    return long(played.rend() - std::find_if(played.rbegin(), played.rend(), [&](std::int16_t s) {
                    return std::abs(int(s)) > level * gain;
                }));
}

// The mouth moves until the voice that plays has ended and closes within a level's time after
// it: `handed` levels, against the voice louder than `level`.
inline void expectMouthEndsWithTheVoice(const SoundProcessing& p, int handed, int level)
{
    const long end = voiceEnd(p, readAll(p), level);
    const long mouthEnd = long(handed) * SoundProcessing::kBinSize;
    EXPECT_GE(mouthEnd, end);
    EXPECT_LE(mouthEnd, end + SoundProcessing::kBinSize);
}

// Each handed level is that of the 0.1 s of output that plays with it.
inline void expectLevelsOfWhatPlays(const SoundProcessing& p, const std::vector<int>& handed)
{
    for (std::size_t b = 0; b < handed.size(); ++b) {
        const float* bin = p.outputBuffer() + p.leadingCut() + b * SoundProcessing::kBinSize;
        int histogram[32] = {};
        for (int i = 0; i < SoundProcessing::kBinSize; ++i) {
            ++histogram[std::min(int(std::fabs(bin[i]) * 32.0f), 31)];
        }
        int level = 31;
        while (level > 0 && histogram[level] < 45) {
            --level;
        }
        EXPECT_EQ(handed[b], level << 10) << "bin " << b;
    }
}

} // namespace audiotest

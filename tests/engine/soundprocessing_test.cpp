#include "engine/soundprocessing.h"

#include "audiofixture.h"
#include "voiceplayback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>

using namespace audiotest;

namespace {

int peakOf(const std::vector<std::int16_t>& v)
{
    int peak = 0;
    for (auto s : v) {
        peak = std::max(peak, std::abs(int(s)));
    }
    return peak;
}

// A buffer with `above` samples at `loud` and the rest at a level that makes the buffer's sum
// of absolute values exactly `sum`.
std::vector<std::int16_t> craftedBuffer(int above, int loud, long sum)
{
    std::vector<std::int16_t> b(kBuffer, 0);
    long left = sum;
    for (int i = 0; i < above; ++i) {
        b[std::size_t(i) * 50] = std::int16_t(i % 2 ? loud : -loud);
        left -= loud;
    }
    const int rest = kBuffer - above;
    for (int i = 0, j = 0; i < kBuffer && left > 0; ++i) {
        if (b[std::size_t(i)] != 0) {
            continue;
        }
        const long v = left / (rest - j);
        b[std::size_t(i)] = std::int16_t(v);
        left -= v;
        ++j;
    }
    return b;
}

} // namespace

TEST(SoundProcessingThresholds, StartNeedsMoreThanTwentyLoudSamplesAndAMeanOfFifty)
{
    // After a silent first buffer the noise floor is 0, so the start threshold is 2000.
    struct Case
    {
        int above;
        int loud;
        long sum;
        bool starts;
    } cases[] = {
        {20, 2001, 50L * kBuffer, false},     // 20 loud samples are not enough
        {21, 2001, 50L * kBuffer, true},      // 21 are, with a mean of exactly 50
        {21, 2001, 50L * kBuffer - 1, false}, // mean just under 50
        {21, 2000, 50L * kBuffer, false},     // at the threshold is not above it
    };
    const std::vector<std::int16_t> silent(kBuffer, 0);
    for (const Case& c : cases) {
        SoundProcessing p;
        p.Add16BitData(silent.data(), kBuffer);
        ASSERT_EQ(p.noiseFloor(), 0);
        const auto b = craftedBuffer(c.above, c.loud, c.sum);
        p.Add16BitData(b.data(), kBuffer);
        EXPECT_EQ(p.speechStarted(), c.starts) << c.above << " samples at " << c.loud << ", sum " << c.sum;
    }
}

TEST(SoundProcessingThresholds, LoudFirstBufferOnlyMeasuresTheNoise)
{
    SoundProcessing p;
    auto loud = harmonic(200, 0.1, 0.5);
    loud.resize(kBuffer);
    p.Add16BitData(loud.data(), kBuffer);
    EXPECT_FALSE(p.speechStarted());
    EXPECT_GT(p.noiseFloor(), 0);
}

TEST(SoundProcessingThresholds, EndNeedsFiveBuffersWithFewerThanTwentyLoudSamples)
{
    // With a floor of 0 a buffer is silent when fewer than 20 samples pass 1000.
    for (int above : {19, 20}) {
        SoundProcessing p;
        const std::vector<std::int16_t> silent(kBuffer, 0);
        p.Add16BitData(silent.data(), kBuffer);
        const auto speech = harmonic(200, 0.5, 0.4);
        feed(p, speech);
        ASSERT_TRUE(p.speechStarted());
        const auto quiet = craftedBuffer(above, 1001, above * 1001L);
        for (int i = 0; i < 4; ++i) {
            p.Add16BitData(quiet.data(), kBuffer);
            EXPECT_FALSE(p.speechEnded()) << "after " << i + 1 << " quiet buffers";
        }
        p.Add16BitData(quiet.data(), kBuffer);
        EXPECT_EQ(p.speechEnded(), above == 19) << above << " samples above the silence threshold";
    }
}

TEST(SoundProcessingThresholds, NoiseRisingToFullScaleNeverStartsARunawayUtterance)
{
    // Background noise that swells slowly to clipping lifts the noise floor near full scale.
    // The thresholds above it must not wrap round to small numbers that every sample passes.
    SoundProcessing p;
    std::vector<std::int16_t> b(kBuffer);
    auto level = [&](int l) {
        for (std::size_t i = 0; i < b.size(); ++i) {
            b[i] = std::int16_t(i % 2 ? l : -l);
        }
        p.Add16BitData(b.data(), kBuffer);
    };
    for (int l = 100; l < 32767; l += 400) {
        level(l);
    }
    for (int i = 0; i < 20; ++i) {
        level(32767);
    }
    EXPECT_GT(p.noiseFloor(), 31000);
    EXPECT_FALSE(p.speechStarted());
    EXPECT_EQ(p.outputCount(), 0);
    // The noise fades; a voice after it is heard and ends as usual.
    for (int l = 32767; l > 100; l -= 3000) {
        level(l);
    }
    for (int i = 0; i < 6; ++i) {
        level(100);
    }
    feed(p, concat({harmonic(200, 1.0, 0.4), noise(1.0, 100)}), true);
    EXPECT_TRUE(p.speechStarted());
    EXPECT_TRUE(p.speechEnded());
}

class SoundProcessingUtterance : public ::testing::Test
{
  protected:
    // Five buffers of noise, one second of a 200 Hz voice, one second of noise.
    std::vector<std::int16_t> input =
        concat({noise(5.0 * kBuffer / kRate, 200), harmonic(200, 1.0, 0.3), noise(1.0, 200, 2)});
};

TEST_F(SoundProcessingUtterance, VoiceModeHighTrimsAndNormalises)
{
    SoundProcessing p;
    int lastCount = -99;
    p.setMouthLevelsHandler([&](const int*, int count, int repeat) {
        lastCount = count;
        EXPECT_EQ(repeat, 0);
    });
    std::size_t buffers = 0;
    for (std::size_t at = 0; at + kBuffer <= input.size(); at += kBuffer) {
        p.Add16BitData(input.data() + at, kBuffer);
        ++buffers;
        if (p.speechEnded()) {
            break;
        }
    }
    ASSERT_TRUE(p.speechEnded());
    // 5 x 2206 silent samples, half kept, divided by 1.15.
    EXPECT_EQ(p.trailingTrim(), 4795);
    p.FlushProcessingBuffer();
    // Of the quiet pre-roll (the buffers after the first, which only measures the room) only a
    // margin before the voice reaches the voice changer, the rest would not play; then everything
    // from the start of the speech.
    const int put = SoundProcessing::kPreRollMargin + int(buffers - 5) * kBuffer;
    EXPECT_NEAR(p.outputCount(), put / 1.15, 0.02 * put);
    // Most of that margin is not played either: the voice changer blends the voice in a little
    // before its onset, and a block before that is kept.
    EXPECT_LT(p.leadingCut(), int(SoundProcessing::kPreRollMargin / 1.15));
    const auto played = readAll(p);
    EXPECT_EQ(int(played.size()), p.outputCount() - 4795 - p.leadingCut());
    const auto voice =
        std::find_if(played.begin(), played.end(), [](std::int16_t s) { return std::abs(s) > 2500; });
    EXPECT_LE(voice - played.begin(), 2 * SoundProcessing::kOnsetBlock);
    EXPECT_EQ(peakOf(played), 25000);
    expectMouthEndsWithTheVoice(p, lastCount, 1000);
}

TEST_F(SoundProcessingUtterance, SpeechStartsOnTheFirstVoiceBuffer)
{
    SoundProcessing p;
    const int firstVoiceBuffer = 5;
    for (int b = 0; b * kBuffer + kBuffer <= int(input.size()); ++b) {
        p.Add16BitData(input.data() + b * kBuffer, kBuffer);
        if (p.speechStarted()) {
            EXPECT_EQ(b, firstVoiceBuffer);
            return;
        }
    }
    FAIL() << "speech never started";
}

TEST_F(SoundProcessingUtterance, LongerSilenceWaitsThirtyBuffers)
{
    SoundProcessing p;
    p.SetSilenceListeningTime(1);
    const auto longer = concat({input, noise(2.5, 200, 5)});
    int silentFed = 0;
    bool counting = false;
    for (std::size_t at = 0; at + kBuffer <= longer.size() && !p.speechEnded(); at += kBuffer) {
        p.Add16BitData(longer.data() + at, kBuffer);
        counting = counting || at >= std::size_t(1.5 * kRate);
        silentFed += counting ? 1 : 0;
    }
    ASSERT_TRUE(p.speechEnded());
    EXPECT_GE(silentFed, 29);
    // 30 x 2206 x 0.9, divided by 1.15.
    EXPECT_EQ(p.trailingTrim(), int(float(int(30 * 2206 * 0.9)) / 1.15f));
}

TEST(SoundProcessingOutput, FifteenSecondLimitEndsTheUtterance)
{
    SoundProcessing p;
    p.SetSoundMode(SoundProcessing::VoiceModeLow); // slower voice: the output fills first
    const auto input = concat({noise(0.2, 100), syllables(180, 12.0, 0.4)});
    feed(p, input);
    EXPECT_TRUE(p.speechEnded());
    EXPECT_LE(p.outputCount(), int(SoundProcessing::kOutputCapacity));
    EXPECT_GT(p.outputCount(), int(SoundProcessing::kOutputCapacity - 2 * SoundProcessing::kReceiveChunk));
    EXPECT_LE(p.mouthLevelCount(), 150);
    // Later feeds and the flush neither overflow nor add levels.
    const int count = p.outputCount();
    feed(p, harmonic(180, 1.0, 0.4));
    p.FlushProcessingBuffer();
    EXPECT_EQ(p.outputCount(), count);
    EXPECT_LE(p.mouthLevelCount(), 150);
}

TEST(SoundProcessingOutput, ClearDropsEverythingOfTheOldUtterance)
{
    SoundProcessing p;
    // A loud utterance, cleared while it is still being spoken.
    feed(p, concat({noise(0.3, 100), harmonic(300, 0.8, 0.9)}));
    ASSERT_TRUE(p.speechStarted());
    p.setClearRequested(true);
    // A quiet one follows; nothing of the loud one may come out with it.
    feed(p, concat({noise(0.3, 100, 7), harmonic(150, 1.0, 0.4), noise(1.0, 100, 8)}), true);
    ASSERT_TRUE(p.speechEnded());
    p.FlushProcessingBuffer();
    EXPECT_LT(p.outputPeak(), 0.55f);
}

TEST(SoundProcessingOutput, MouthLevelsFollowTheVoiceLoudness)
{
    // The same voice at two loudnesses: every bin inside the louder one opens the mouth wider,
    // and the silence after each gives the smallest level.
    auto levelsFor = [](double amplitude, std::vector<int>* handed) {
        auto p = std::make_unique<SoundProcessing>();
        p->setMouthLevelsHandler([handed](const int* levels, int count, int) {
            handed->assign(levels, levels + std::max(count, 1));
        });
        feed(*p, concat({noise(0.3, 50), harmonic(200, 1.5, amplitude), noise(1.0, 50, 9)}), true);
        p->FlushProcessingBuffer();
        return p;
    };
    std::vector<int> quietHanded, loudHanded;
    auto quiet = levelsFor(0.25, &quietHanded);
    auto loud = levelsFor(0.5, &loudHanded);
    ASSERT_GE(loud->mouthLevelCount(), 14);
    expectMouthEndsWithTheVoice(*loud, int(loudHanded.size()), 1000);
    for (int b = 2; b < 12; ++b) {
        EXPECT_EQ(loud->mouthLevels()[b] % 1024, 0);
        const int q = quiet->mouthLevels()[b] >> 10;
        const int l = loud->mouthLevels()[b] >> 10;
        EXPECT_GE(q, 3) << "bin " << b;
        EXPECT_GT(l, q) << "bin " << b;
        EXPECT_LE(l, 16) << "bin " << b;
    }
    EXPECT_LE(loud->mouthLevels()[loud->mouthLevelCount() - 1] >> 10, 1);
}

TEST(SoundProcessingOutput, ReadStopsAtTheTrimmedEnd)
{
    SoundProcessing p;
    feed(p, concat({noise(0.5, 200), harmonic(200, 1.0, 0.3), noise(1.0, 200, 2)}), true);
    p.FlushProcessingBuffer();
    std::vector<std::int16_t> out(100);
    const int end = p.playableCount();
    EXPECT_EQ(p.ReadFromBuffer(out.data(), std::size_t(end), 100), 0);
    EXPECT_EQ(p.ReadFromBuffer(out.data(), std::size_t(end) + 5, 100), 0);
    EXPECT_EQ(p.ReadFromBuffer(out.data(), std::size_t(end - 10), 100), 10);
}

TEST(SoundProcessingVoiceModes, LowModeAdaptsThePitchShiftToTheSpeaker)
{
    // The shift is 2 semitones below 170 Hz, none from 260 Hz on, and falls evenly in between;
    // the rows near both edges of that band catch a shift that starts or stops at the wrong pitch.
    auto shiftFor = [](int pitch) {
        if (pitch < 170) {
            return 2.0f;
        }
        if (pitch >= 260) {
            return 0.0f;
        }
        return 2.0f * float(260 - pitch) / 90.0f;
    };
    for (const double f0 : {150.0, 165.0, 175.0, 200.0, 255.0, 265.0, 270.0, 300.0}) {
        SoundProcessing p;
        p.SetSoundMode(SoundProcessing::VoiceModeLow);
        feed(p, concat({noise(0.3, 100), harmonic(f0, 1.0, 0.4)}));
        EXPECT_NEAR(p.detectedPitch(), f0, f0 * 0.015) << f0 << " Hz";
        EXPECT_NEAR(p.pitchSemiTones(), shiftFor(p.detectedPitch()), 1e-5) << f0 << " Hz";
    }
}

TEST(SoundProcessingVoiceModes, PitchOfAGlidingVoiceIsItsLowestWindow)
{
    // The pitch is measured in three consecutive tenths of a second from 0.2 s into the
    // utterance, and the lowest of them is taken: a voice gliding up is heard at its start, one
    // gliding down at its end.
    struct Case
    {
        double from, to;
        int expected; // the glide's mean over the lowest window
    } cases[] = {{190, 250, 220}, {250, 190, 196}};
    for (const Case& c : cases) {
        SoundProcessing p;
        p.SetSoundMode(SoundProcessing::VoiceModeLow);
        const double span = double(5 * kBuffer) / kRate; // what the analysis collects
        const double rate = (c.to - c.from) / span;
        feed(p, concat({noise(0.3, 100), glide(c.from, c.from + rate * 1.0, 1.0, 0.4)}));
        EXPECT_NEAR(p.detectedPitch(), c.expected, 4) << c.from << " to " << c.to << " Hz";
    }
}

TEST(SoundProcessingVoiceModes, HighModeNeverEstimatesThePitch)
{
    SoundProcessing p;
    feed(p, concat({noise(0.3, 100), harmonic(300, 1.0, 0.4)}));
    EXPECT_EQ(p.detectedPitch(), 2);
    EXPECT_EQ(p.pitchSemiTones(), 2.0f);
}

TEST(SoundProcessingVoiceModes, LowModeMakesTheVoiceLongerByItsRate)
{
    SoundProcessing p;
    p.SetSoundMode(SoundProcessing::VoiceModeLow);
    p.SetSoundMode(SoundProcessing::VoiceModeLow);
    EXPECT_DOUBLE_EQ(p.effectiveRatio(), 0.70);
    feed(p, concat({noise(0.5, 150), harmonic(260, 1.0, 0.3), noise(1.0, 150, 2)}), true);
    ASSERT_TRUE(p.speechEnded());
    p.FlushProcessingBuffer();
    // The utterance restarts at the corrected pitch: the pre-roll and about 1.5 s of input put
    // after the restart, stretched by 1 / 0.7.
    EXPECT_GT(p.outputCount(), int(1.3 * kRate / 0.7));
    EXPECT_EQ(p.trailingTrim(), int(float(int(5 * 2206 * 0.5)) / 0.7f));
}

TEST(SoundProcessingHelpers, SoftMix)
{
    struct Case
    {
        short a, b, expected;
    } cases[] = {{0, 0, 0},
                 {16384, 0, 16384},
                 {16384, 16384, 24576},
                 {32767, 32767, 32767},
                 {-32768, -32768, -32768},
                 {-16384, 16384, 8192}};
    for (const Case& c : cases) {
        EXPECT_EQ(SoundProcessing::mixAudioSamples(c.a, c.b), c.expected) << c.a << " + " << c.b;
    }
}

TEST(SoundProcessingHelpers, AutoCorrelationFindsThePeriod)
{
    const auto v = harmonic(200, 0.3, 0.5);
    std::vector<float> x(v.size());
    std::transform(v.begin(), v.end(), x.begin(), [](std::int16_t s) { return s / 32768.0f; });
    EXPECT_NEAR(SoundProcessing::autoCorrelation(x.data(), 2205, 2205, 22050), 200.0f, 3.0f);
    EXPECT_EQ(SoundProcessing::autoCorrelation(x.data(), 10, 2205, 22050), 0.0f);
    std::vector<float> zeros(3000, 0.0f);
    EXPECT_EQ(SoundProcessing::autoCorrelation(zeros.data(), 3000, 2205, 22050), 0.0f);
}

TEST(SoundProcessingOutput, UtteranceCutOffWithoutSilenceHandsOverEveryLevelOfTheVoice)
{
    // A show stopped while the anchor listens: the utterance is flushed with no silent tail, so
    // the whole output plays and the mouth must move until the voice's last bin.
    for (int longer : {0, 1}) {
        SoundProcessing p;
        p.SetSilenceListeningTime(longer);
        int handed = -99;
        p.setMouthLevelsHandler([&](const int*, int count, int) { handed = count; });
        feed(p, concat({noise(0.3, 100), harmonic(200, 2.5, 0.4)}));
        ASSERT_TRUE(p.speechStarted());
        ASSERT_FALSE(p.speechEnded());
        p.FlushProcessingBuffer();
        p.SyncAnimationFrames();
        EXPECT_EQ(p.trailingTrim(), 0);
        EXPECT_EQ(handed, p.mouthLevelCount()) << "longer silence " << longer;
        // Every sample of the voice plays under a level, the last, shorter bin included.
        EXPECT_GE(handed * SoundProcessing::kBinSize, p.playableCount());
        EXPECT_LT((handed - 1) * SoundProcessing::kBinSize, p.playableCount());
    }
}

TEST(SoundProcessingOutput, PlaybackAndTheMouthStartAtTheVoiceNotAtTheQuietBeforeIt)
{
    // Room noise, then a voice that starts in the middle of a recorder buffer: the pre-roll and the
    // quiet half of that buffer come out of the voice changer before the voice. In the low voice a
    // speaker at 300 Hz makes the pipeline restart the utterance at a new pitch.
    struct Case
    {
        int mode;
        double f0;
    };
    for (const Case c : {Case{SoundProcessing::VoiceModeHigh, 150}, Case{SoundProcessing::VoiceModeLow, 150},
                         Case{SoundProcessing::VoiceModeLow, 300}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.f0 << " Hz");
        SoundProcessing p;
        p.SetSoundMode(c.mode);
        std::vector<int> handed;
        p.setMouthLevelsHandler(
            [&](const int* levels, int count, int) { handed.assign(levels, levels + std::max(count, 1)); });
        const double quiet = (5.5 * kBuffer) / kRate;
        feed(p, concat({noise(quiet, 200), harmonic(c.f0, 1.5, 0.3), noise(1.0, 200, 2)}), true);
        ASSERT_TRUE(p.speechEnded());
        p.FlushProcessingBuffer();
        EXPECT_EQ(p.pitchSemiTones(), c.f0 > 260 ? 0.0f : 2.0f);

        const auto played = readAll(p);
        auto loud = [](std::int16_t s) { return std::abs(int(s)) > 2500; };
        const long onset = std::find_if(played.begin(), played.end(), loud) - played.begin();
        const long last = long(played.rend() - std::find_if(played.rbegin(), played.rend(), loud)) - 1;
        // At most a block kept before the voice and the block it starts in.
        EXPECT_LE(onset, 2 * SoundProcessing::kOnsetBlock);
        // None of the voice is cut: it plays for its whole length at the voice's rate.
        EXPECT_NEAR(double(last - onset), 1.5 * kRate / p.effectiveRatio(), 0.02 * kRate);
        // The mouth opens on its first level, with the voice, and each level is that of the 0.1 s
        // that plays with it (also after a restart at a new pitch).
        ASSERT_FALSE(handed.empty());
        EXPECT_GE(handed[0] >> 10, 4);
        expectMouthEndsWithTheVoice(p, int(handed.size()), 1000);
        expectLevelsOfWhatPlays(p, handed);
    }
}

TEST(SoundProcessingOutput, SteadyLoudNoiseAfterTheSpeechEndsTheUtteranceAndBecomesTheBackground)
{
    // A fan starts during the speech: never silent against the floor learnt before it.
    SoundProcessing p;
    const auto input = concat({noise(0.5, 200), syllables(200, 1.0, 0.3), noise(20.0, 6000, 3)});
    int fed = 0;
    for (std::size_t at = 0; at + kBuffer <= input.size() && !p.speechEnded(); at += kBuffer) {
        p.Add16BitData(input.data() + at, kBuffer);
        ++fed;
    }
    ASSERT_TRUE(p.speechEnded());
    // Half a second of quiet, a second of voice, then the longest run the pipeline listens to.
    EXPECT_LE(fed, int((1.5 * kRate) / kBuffer) + SoundProcessing::kSteadySoundBuffers + 8);
    EXPECT_EQ(p.trailingTrim(), int(float(int(30 * 2206 * 0.9)) / 1.15f));
    p.FlushProcessingBuffer();
    // What plays is the voice and a moment of the noise, not seconds of it.
    EXPECT_LT(p.playableCount(), int(2.2 * kRate / 1.15));
    // The next utterance does not take the same noise for speech.
    p.ClearBuffer();
    const auto more = noise(3.0, 6000, 4);
    feed(p, more);
    EXPECT_FALSE(p.speechStarted());
}

TEST(SoundProcessingOutput, VoiceThatKeepsSpeakingIsNotTakenForSteadyNoise)
{
    SoundProcessing p;
    feed(p, concat({noise(0.5, 200), syllables(200, 8.0, 0.4)}));
    EXPECT_TRUE(p.speechStarted());
    EXPECT_FALSE(p.speechEnded());
}

TEST(SoundProcessingOutput, AWordThatOpensSoftlyPlaysWholeAndTheMouthMovesOnlyWithItsVoice)
{
    // Room noise peaking at 200, then a word that opens softly before its vowel: a hiss at three
    // times the room's noise, or an "f" that swells from there to 1500. Both stay below the start
    // of speech, so they reach the voice changer through the pre-roll. Each anchor's voice, the
    // low voice restarted at a new pitch for a speaker at 300 Hz, and the low voice waiting for
    // the longer silence, which it stretches the most.
    constexpr int kRoom = 200;
    struct Case
    {
        const char* name;
        int mode;
        double f0;
        std::vector<std::int16_t> soft;
        int longerSilence = 0;
    };
    const Case cases[] = {
        {"hiss, high voice", SoundProcessing::VoiceModeHigh, 150, fricative(0.1, 3 * kRoom, 3 * kRoom)},
        {"f, high voice", SoundProcessing::VoiceModeHigh, 150, fricative(0.09, 3 * kRoom, 1500)},
        {"hiss, low voice", SoundProcessing::VoiceModeLow, 150, fricative(0.1, 3 * kRoom, 3 * kRoom)},
        {"f, low voice", SoundProcessing::VoiceModeLow, 150, fricative(0.09, 3 * kRoom, 1500)},
        {"hiss, low voice restarted", SoundProcessing::VoiceModeLow, 300,
         fricative(0.1, 3 * kRoom, 3 * kRoom)},
        {"f, low voice, longer silence", SoundProcessing::VoiceModeLow, 150, fricative(0.09, 3 * kRoom, 1500),
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundProcessing p;
        p.SetSoundMode(c.mode);
        p.SetSilenceListeningTime(c.longerSilence);
        std::vector<int> handed;
        p.setMouthLevelsHandler(
            [&](const int* levels, int count, int) { handed.assign(levels, levels + std::max(count, 1)); });
        feed(p,
             concat({noise(5.5 * kBuffer / kRate, kRoom), c.soft, harmonic(c.f0, 1.0, 0.3),
                     noise(4.0, kRoom, 2)}),
             true);
        ASSERT_TRUE(p.speechEnded());
        p.FlushProcessingBuffer();
        ASSERT_EQ(p.pitchSemiTones(), c.f0 > 260 ? 0.0f : 2.0f);

        // Where, in what plays, the soft start and the vowel begin; levels in 16-bit units of the
        // input, scaled as playback scales them.
        const auto played = readAll(p);
        const double gain = SoundProcessing::kNormalisedPeak / (p.outputPeak() * 32768.0);
        auto first = [&](int level) {
            return long(std::find_if(played.begin(), played.end(),
                                     [&](std::int16_t s) { return std::abs(int(s)) > level * gain; }) -
                        played.begin());
        };
        const long softStart = first(2 * kRoom);
        const long vowel = first(2500);

        // The soft start plays whole, for as long as the anchor's voice stretches it and with the
        // loudness it was said with; what plays before it is at most a block of the room.
        const double softLength = double(c.soft.size()) / p.effectiveRatio();
        EXPECT_LE(softStart, 2 * SoundProcessing::kOnsetBlock);
        EXPECT_NEAR(double(vowel - softStart), softLength, 0.02 * kRate);
        double said = 0;
        for (const auto s : c.soft) {
            said += double(s) * s;
        }
        double heard = 0;
        for (long i = softStart; i < vowel; ++i) {
            heard += double(played[std::size_t(i)]) * played[std::size_t(i)];
        }
        EXPECT_NEAR(heard / (gain * gain) / (said / p.effectiveRatio()), 1.0, 0.3);

        // The mouth moves from the first sample that plays, each level that of the 0.1 s that plays
        // with it, and closes within a level's time after the voice ends.
        ASSERT_FALSE(handed.empty());
        expectMouthEndsWithTheVoice(p, int(handed.size()), 1000);
        expectLevelsOfWhatPlays(p, handed);
    }
}

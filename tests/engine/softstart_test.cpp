// Words that open softly for longer than a recorder buffer, said at every phase against the
// buffers, in a quiet room and after exact digital silence: the opening plays whole and the same
// whatever its phase, a quiet room adds nothing before the word, a fan that switches on is still
// not speech, the mouth of the first utterance a fresh pipeline hears closes with its voice, and
// a sentence that begins in the very first buffer a fresh pipeline hears plays from its first
// word.

#include "engine/soundprocessing.h"

#include "audiofixture.h"
#include "voiceplayback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace audiotest;

namespace {

// A quiet room: peaks near -50 dBFS.
constexpr int kRoom = 100;
// Where the opening starts in a recorder buffer, in seconds.
constexpr double kPhases[] = {0.0, 0.025, 0.050, 0.075};
// The vowel after the opening: loud parts of the word start above this.
constexpr int kVowelLevel = 2500;

int dbfs(double db)
{
    return int(std::lround(32768.0 * std::pow(10.0, db / 20.0)));
}

// A hiss whose loudness swells evenly in decibels, from `fromDb` to `toDb` of full scale.
std::vector<std::int16_t> risingHiss(double seconds, double fromDb, double toDb, std::uint32_t seed = 5)
{
    auto out = noise(seconds, 1000, seed);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double level = dbfs(fromDb + (toDb - fromDb) * double(i) / double(out.size()));
        out[i] = std::int16_t(std::lround(out[i] * level / 1000.0));
    }
    return out;
}

// A rumbling room: noise that wanders slowly, as a distant road or an air duct does, its peaks
// changing from one tenth of a second to the next; peaks of about `level`.
std::vector<std::int16_t> brownNoise(double seconds, int level, std::uint32_t seed = 11)
{
    const auto white = noise(seconds, 1000, seed);
    std::vector<double> walk(white.size());
    double v = 0;
    for (std::size_t i = 0; i < white.size(); ++i) {
        v = 0.995 * v + white[i] / 1000.0;
        walk[i] = v;
    }
    double peak = 1e-9;
    for (const double w : walk) {
        peak = std::max(peak, std::fabs(w));
    }
    std::vector<std::int16_t> out(walk.size());
    for (std::size_t i = 0; i < walk.size(); ++i) {
        out[i] = std::int16_t(std::lround(walk[i] / peak * level));
    }
    return out;
}

struct Voice
{
    const char* name;
    int mode;
    double f0;
};
const Voice kVoices[] = {
    {"high voice", SoundProcessing::VoiceModeHigh, 150},
    {"low voice", SoundProcessing::VoiceModeLow, 150},
    {"low voice restarted at a new pitch", SoundProcessing::VoiceModeLow, 300},
};

// One utterance as it plays: the input fed to a pipeline in `voice` until its end, flushed.
struct Played
{
    std::vector<std::int16_t> samples;
    double gain = 0;
    double ratio = 1;
    std::vector<int> handed;

    // The first sample louder than `level` (in 16-bit units of the input).
    [[nodiscard]] long first(int level) const
    {
        return long(std::find_if(samples.begin(), samples.end(),
                                 [&](std::int16_t s) { return std::abs(int(s)) > level * gain; }) -
                    samples.begin());
    }
};

Played play(const Voice& voice, const std::vector<std::int16_t>& input, SoundProcessing& p)
{
    p.SetSoundMode(voice.mode);
    Played out;
    p.setMouthLevelsHandler(
        [&](const int* levels, int count, int) { out.handed.assign(levels, levels + std::max(count, 0)); });
    feed(p, input, true);
    EXPECT_TRUE(p.speechEnded());
    p.FlushProcessingBuffer();
    out.samples = readAll(p);
    out.gain = playbackGain(p);
    out.ratio = p.effectiveRatio();
    return out;
}

// The first sample of `s` from `from` on louder than `level`.
long firstFrom(const std::vector<std::int16_t>& s, std::size_t from, int level)
{
    return long(std::find_if(s.begin() + long(from), s.end(),
                             [&](std::int16_t x) { return std::abs(int(x)) > level; }) -
                s.begin());
}

} // namespace

TEST(SoftStart, AnOpeningLongerThanABufferPlaysWholeAtEveryPhaseWithNothingBeforeIt)
{
    // A steady hiss at -30 dBFS and one that swells from the room's level to -25 dBFS, before an
    // "ah": both stay under the level that starts speech, for two to four buffers. Said in a
    // quiet room and after exact digital silence, where the opening is the only sound the
    // pipeline heard before the speech; after a second of either, and at the very moment the
    // microphone comes back after it, when the first buffer that holds the opening only measures
    // the room.
    struct Opening
    {
        const char* name;
        std::vector<std::int16_t> samples;
    };
    const Opening openings[] = {
        {"steady hiss 0.3 s", fricative(0.3, dbfs(-30), dbfs(-30))},
        {"steady hiss 0.25 s", fricative(0.25, dbfs(-30), dbfs(-30), 6)},
        {"rising hiss 0.25 s", risingHiss(0.25, -50, -25)},
    };
    struct Room
    {
        const char* name;
        int level;
        bool returned;
    };
    const Room rooms[] = {
        {"quiet room", kRoom, false},
        {"digital silence", 0, false},
        {"quiet room, the microphone's return", kRoom, true},
        {"digital silence, the microphone's return", 0, true},
    };
    for (const Room& place : rooms) {
        for (const Opening& opening : openings) {
            for (const Voice& voice : kVoices) {
                double least = 10;
                double most = 0;
                for (const double phase : kPhases) {
                    SCOPED_TRACE(std::string(place.name) + ", " + opening.name + ", " + voice.name +
                                 ", phase " + std::to_string(int(phase * 1000)) + " ms");
                    const auto heard = noise(double(10 * kBuffer) / kRate, place.level);
                    const auto room = place.returned ? noise(phase, place.level, 3)
                                                     : concat({heard, noise(phase, place.level, 3)});
                    const auto input = concat(
                        {room, opening.samples, harmonic(voice.f0, 1.0, 0.3), noise(2.0, place.level, 2)});
                    SoundProcessing p;
                    if (place.returned) {
                        feed(p, heard);
                        // As the recorder's start does.
                        p.ClearBuffer();
                    }
                    const Played played = play(voice, input, p);

                    // The opening as said: from its first sound that stands out from the room (in
                    // silence, its first sound) to the vowel; and as played, stretched by the
                    // anchor's voice.
                    const int standsOut = std::max(2 * place.level, 1);
                    const long saidStart = firstFrom(input, room.size(), standsOut);
                    const long saidVowel = firstFrom(input, room.size(), kVowelLevel);
                    const long playedStart = played.first(standsOut);
                    const long playedVowel = played.first(kVowelLevel);
                    const double kept =
                        double(playedVowel - playedStart) * played.ratio / double(saidVowel - saidStart);
                    EXPECT_GE(kept, 0.93);
                    EXPECT_LE(kept, 1.1);
                    least = std::min(least, kept);
                    most = std::max(most, kept);
                    // What plays before the opening's first sound is a moment of the room at most.
                    EXPECT_LE(playedStart, 0.1 * kRate);
                    EXPECT_LE(playedVowel - (saidVowel - long(room.size())) / played.ratio, 0.1 * kRate);
                }
                // The same opening gives the same voice whatever its phase.
                EXPECT_LE(most - least, 0.15) << opening.name << ", " << voice.name;
            }
        }
    }
}

TEST(SoftStart, AQuietRoomAddsNothingBeforeTheWord)
{
    // An "ah" with no soft start, after a still room, after a rumbling one whose peaks change
    // from buffer to buffer, and after a still room with a gap in it: the quiet kept before the
    // speech does not play.
    struct Room
    {
        const char* name;
        std::vector<std::int16_t> noise;
    };
    const Room rooms[] = {
        {"still room", noise(3.0, kRoom)},
        {"rumbling room", brownNoise(3.0, dbfs(-35))},
        {"still room after a microphone that handed over nothing for two buffers",
         [] {
             auto room = noise(3.0, kRoom);
             std::fill(room.begin() + 6 * kBuffer, room.begin() + 8 * kBuffer, std::int16_t(0));
             return room;
         }()},
    };
    for (const Room& room : rooms) {
        for (const Voice& voice : kVoices) {
            for (const double phase : kPhases) {
                SCOPED_TRACE(std::string(room.name) + ", " + voice.name + ", phase " +
                             std::to_string(int(phase * 1000)) + " ms");
                const std::size_t before = std::size_t(10 * kBuffer + phase * kRate);
                auto input =
                    concat({std::vector<std::int16_t>(room.noise.begin(), room.noise.begin() + long(before)),
                            harmonic(voice.f0, 1.0, 0.3)});
                // The room goes on under the voice and after it.
                for (std::size_t i = before; i < input.size(); ++i) {
                    input[i] = std::int16_t(std::clamp(int(input[i]) + room.noise[i], -32768, 32767));
                }
                input.insert(input.end(), room.noise.begin() + long(input.size()), room.noise.end());
                SoundProcessing p;
                const Played played = play(voice, input, p);
                EXPECT_LE(played.first(kVowelLevel), 0.1 * kRate);
            }
        }
    }
}

TEST(SoftStart, AFanThatSwitchesOnIsTheRoomNotSpeech)
{
    // A fan that spins up over a second, or one that comes on at once a little under the level
    // that starts speech, then runs on: the floor that starts speech follows it, and a word said
    // over it plays with no more of the fan before it than a quiet room would.
    struct Fan
    {
        const char* name;
        std::vector<std::int16_t> sound;
        int level; // its peaks once it runs
    };
    const Fan fans[] = {
        {"spinning up", concat({fricative(1.0, kRoom, 6000, 3), fricative(2.0, 6000, 6000, 4)}), 6000},
        {"on at once", fricative(3.0, 1800, 1800, 3), 1800},
    };
    for (const Fan& fan : fans) {
        const int fanPeak = fan.level;
        for (const Voice& voice : kVoices) {
            for (const double phase : kPhases) {
                SCOPED_TRACE(std::string(fan.name) + ", " + voice.name + ", phase " +
                             std::to_string(int(phase * 1000)) + " ms");
                const auto before = concat({noise(double(10 * kBuffer) / kRate + phase, kRoom), fan.sound});
                // The word and the fan that runs on under it and after it, then the rest of what
                // the first part left unfed.
                auto word = concat(
                    {harmonic(voice.f0, 1.0, 0.3), std::vector<std::int16_t>(std::size_t(2.0 * kRate))});
                const auto under = fricative(double(word.size()) / kRate, fanPeak, fanPeak, 8);
                for (std::size_t i = 0; i < word.size(); ++i) {
                    word[i] = std::int16_t(std::clamp(int(word[i]) + under[i], -32768, 32767));
                }
                const std::size_t fed = before.size() / kBuffer * kBuffer;
                const auto input = concat({before, word});

                SoundProcessing p;
                p.SetSoundMode(voice.mode);
                feed(p, std::vector<std::int16_t>(input.begin(), input.begin() + long(fed)));
                EXPECT_FALSE(p.speechStarted()) << "the fan was taken for speech";
                feed(p, std::vector<std::int16_t>(input.begin() + long(fed), input.end()), true);
                ASSERT_TRUE(p.speechEnded());
                p.FlushProcessingBuffer();
                const auto played = readAll(p);
                const double gain = playbackGain(p);
                const long vowel = long(
                    std::find_if(played.begin(), played.end(),
                                 [&](std::int16_t s) { return std::abs(int(s)) > (fanPeak + 2000) * gain; }) -
                    played.begin());
                const long said = firstFrom(input, before.size(), fanPeak + 2000) - long(before.size());
                EXPECT_LE(vowel - said / p.effectiveRatio(), 0.1 * kRate) << "the fan plays before the word";
            }
        }
    }
}

TEST(SoftStart, TheMouthOfTheFirstUtteranceOfAFreshPipelineClosesWithItsVoice)
{
    // Speech that starts within 0.2 s of listening: a fresh pipeline has measured the room for a
    // buffer or two at most.
    for (const Voice& voice : kVoices) {
        for (const double start : {0.05, 0.12, 0.19}) {
            SCOPED_TRACE(std::string(voice.name) + ", speech at " + std::to_string(start) + " s");
            SoundProcessing p;
            const Played played =
                play(voice, concat({noise(start, 200), harmonic(voice.f0, 1.0, 0.3), noise(3.0, 200, 2)}), p);
            ASSERT_FALSE(played.handed.empty());
            expectMouthEndsWithTheVoice(p, int(played.handed.size()), 1000);
            expectLevelsOfWhatPlays(p, played.handed);
            EXPECT_LE(played.first(kVowelLevel), 0.1 * kRate);
        }
    }
}

TEST(SoftStart, ASentenceThatBeginsInTheFirstBufferOfAFreshPipelinePlaysFromItsFirstWord)
{
    // Listening that starts as the person speaks: the very first listening, and the microphone's
    // return, where the pipeline heard the room before it went. The first buffer only measures
    // the room and cannot start speech, yet it holds the first word.
    struct Start
    {
        const char* name;
        bool heardTheRoom;
    };
    const Start starts[] = {{"the first listening", false}, {"the microphone's return", true}};
    struct Room
    {
        const char* name;
        int level;
    };
    const Room rooms[] = {{"quiet room", kRoom}, {"digital silence", 0}};
    // Three syllables, loud, soft, loud: 0.7 s.
    constexpr double kSentence = 0.7;
    constexpr int kLevel = 3 * kRoom;
    for (const Room& room : rooms) {
        for (const Start& start : starts) {
            for (const Voice& voice : kVoices) {
                for (const double phase : kPhases) {
                    SCOPED_TRACE(std::string(room.name) + ", " + start.name + ", " + voice.name + ", phase " +
                                 std::to_string(int(phase * 1000)) + " ms");
                    SoundProcessing p;
                    if (start.heardTheRoom) {
                        feed(p, noise(double(10 * kBuffer) / kRate, room.level, 3));
                        // As the recorder's start does.
                        p.ClearBuffer();
                    }
                    const auto input = concat({noise(phase, room.level), syllables(voice.f0, kSentence, 0.3),
                                               noise(3.0, room.level, 2)});
                    const Played played = play(voice, input, p);

                    const long saidStart = firstFrom(input, 0, kLevel);
                    const long saidEnd =
                        long(input.rend() - std::find_if(input.rbegin(), input.rend(), [](std::int16_t s) {
                                 return std::abs(int(s)) > kLevel;
                             }));
                    const long playedStart = played.first(kLevel);
                    const long playedEnd = voiceEnd(p, played.samples, kLevel);
                    const double kept =
                        double(playedEnd - playedStart) * played.ratio / double(saidEnd - saidStart);
                    EXPECT_GE(kept, 0.9) << "the first word was not heard";
                    EXPECT_LE(kept, 1.15);
                    // Nothing but a moment of the room plays before it.
                    EXPECT_LE(playedStart, 0.1 * kRate);
                    ASSERT_FALSE(played.handed.empty());
                    expectMouthEndsWithTheVoice(p, int(played.handed.size()), kLevel);
                    expectLevelsOfWhatPlays(p, played.handed);
                }
            }
        }
    }
}

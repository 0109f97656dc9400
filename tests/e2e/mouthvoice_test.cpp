// The anchor's mouth against its voice, in a recorded show and on the speaker: the voice starts
// right after the talk starts (not after a moment of the quiet that came before the speech) and
// keeps the soft start of its first word, each anchor's mouth moves from the voice's first frame
// and closes with its last, and a show stopped while an anchor listens ends with that utterance
// complete, the mouth moving until its voice has played. Words said after exact digital silence
// keep their soft start too.

#include "e2e/driverrun.h"
#include "e2e/speech.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

namespace {

using driverrun::firstAfter;
using driverrun::readTrace;
using speech::kRate;

QString line(double t, const QString& command)
{
    return QStringLiteral("%1 %2\n").arg(t, 0, 'f', 2).arg(command);
}

// Louder than this in the show's soundtrack or on the speaker is voice: the voice plays
// normalised to a peak of 25000, the room noise stays below a hundred.
constexpr int kVoice = 1100;

// One talk of a recorded show: its mouth frames (the talk frame's index in its folder, one per
// 0.1 s of the show) from the frame in which it starts.
struct Talk
{
    int firstFrame = 0;
    std::vector<int> mouth;

    // The show time of the first frame whose mouth is at least `least` open, if any.
    [[nodiscard]] std::optional<double> firstOpen(int least) const
    {
        for (std::size_t i = 0; i < mouth.size(); ++i) {
            if (mouth[i] >= least) {
                return (firstFrame + int(i)) / 10.0;
            }
        }
        return std::nullopt;
    }
    // The show time at which the last moving mouth frame ends.
    [[nodiscard]] double mouthEnd() const
    {
        for (std::size_t i = mouth.size(); i-- > 0;) {
            if (mouth[i] != 0) {
                return (firstFrame + int(i) + 1) / 10.0;
            }
        }
        return firstFrame / 10.0;
    }
};

// The talk of `anchor` that starts at `at` seconds of the show, from the base pictures of the
// show's frame list: its frames for as long as they are that anchor's talk frames.
Talk talkAt(const QString& recordingJson, const QString& anchor, double at)
{
    QFile f(recordingJson);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QJsonArray frames = QJsonDocument::fromJson(f.readAll()).object()["frames"].toArray();
    const QRegularExpression talkFrame(QStringLiteral("/%1_talk_(\\d+)\\.\\w+$").arg(anchor));
    Talk talk{int(at * 10), {}};
    for (int i = talk.firstFrame; i < frames.size(); ++i) {
        const auto m = talkFrame.match(frames[i].toObject()["base"].toString());
        if (!m.hasMatch()) {
            break;
        }
        talk.mouth.push_back(m.captured(1).toInt());
    }
    return talk;
}

// The first and the last sample louder than voice within [from, to) seconds, in seconds.
std::optional<std::pair<double, double>> voiceIn(const std::vector<short>& sound, double from, double to)
{
    const auto [first, last] =
        speech::span(sound, size_t(std::max(0.0, from) * kRate), size_t(to * kRate), kVoice);
    if (first >= to || last < first) {
        return std::nullopt;
    }
    return std::make_pair(first, last);
}

// One talk of a recorded show: the anchor, where it lands in the show (in place of the listening
// before it, which the show cuts), when it started on the stage, and its mouth frames.
struct ShowTalk
{
    QString anchor;
    double onShow = 0;
    double onStage = 0;
    Talk talk;
};

// The talks of the show recorded in a run, in order.
std::vector<ShowTalk> showTalks(const std::vector<driverrun::Event>& trace, const QString& recordingJson)
{
    std::vector<ShowTalk> talks;
    const auto start = firstAfter(trace, "recording-start", 0);
    const auto stop = firstAfter(trace, "recording-stop", 0);
    if (!start) {
        return talks;
    }
    double cut = 0;
    double from = start->t;
    while (const auto listen = firstAfter(trace, "animation-start", from, {"quib_listen", "dorv_listen"})) {
        const QString anchor = listen->name.section('_', 0, 0);
        const auto talked = firstAfter(trace, "animation-start", listen->t, {anchor + "_talk"});
        if (!talked || (stop && talked->t > stop->t)) {
            break;
        }
        const double onShow = listen->t - start->t - cut;
        cut += talked->t - listen->t;
        talks.push_back({anchor, onShow, talked->t, talkAt(recordingJson, anchor, onShow)});
        from = talked->t;
    }
    return talks;
}

// The voice of a talk in the show: what plays over its frames.
std::optional<speech::Word> voiceOf(const ShowTalk& t, const std::vector<short>& soundtrack)
{
    return speech::word(soundtrack, t.onShow - 0.02, t.onShow + double(t.talk.mouth.size()) / 10.0);
}

// The mouth of a talk in the show moves with its voice: it is closed until the voice starts and
// closes when it ends, within a frame.
void expectMouthMovesWithTheVoice(const ShowTalk& t, const speech::Word& voice)
{
    const auto moving = t.talk.firstOpen(1);
    ASSERT_TRUE(moving);
    EXPECT_GE(*moving, voice.start - 0.1) << "the mouth moves before the voice";
    EXPECT_LE(*moving, voice.start + 0.1) << "the voice plays under a closed mouth";
    EXPECT_GE(t.talk.mouthEnd(), voice.end - 0.1) << "the voice plays under a closed mouth";
    EXPECT_LE(t.talk.mouthEnd(), voice.end + 0.1) << "the mouth moves after the voice";
}

// A saying into the microphone: which word, when, and how much faster the anchor repeating it
// speaks.
struct Said
{
    int word;
    double at;
    double rate;
};

// A recorded show in which Quib repeats the first saying and Dorv the second.
struct ShowOfTwo
{
    bool ran = false;
    std::vector<driverrun::Event> trace;
    std::vector<short> speaker;
    std::vector<short> soundtrack;
    std::vector<ShowTalk> talks;
};

class MouthScene : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!speech::available()) {
            GTEST_SKIP() << "espeak-ng and sox are needed to make the voice (scripts/setup installs them)";
        }
        first = speech::speak(dir.path(), "first", "Good evening. Here are the news of the day.");
        second = speech::speak(dir.path(), "second", "And now the weather.");
        ASSERT_FALSE(first.empty());
        ASSERT_FALSE(second.empty());
    }
    // Runs `script` with the microphone saying the sentences at their times.
    driverrun::DriverRun drive(const QString& script,
                               const std::vector<std::pair<double, std::vector<short>>>& said, double length,
                               int seed)
    {
        mic = speech::microphone(length, said);
        if (silent) {
            // Exact digital silence between the words, as a file or a noise gate hands over.
            mic.assign(mic.size(), 0);
            for (const auto& [at, voice] : said) {
                std::copy_n(voice.begin(), std::min(voice.size(), mic.size() - size_t(at * kRate)),
                            mic.begin() + long(at * kRate));
            }
        }
        const QString micPath = dir.path() + "/mic.wav";
        EXPECT_TRUE(WavSamples::write(micPath, mic));
        out = dir.path() + QStringLiteral("/out%1").arg(seed);
        return driverrun::drive(script, out,
                                {"--audio-in", "wav:" + micPath, "--seed", QString::number(seed)});
    }

    // Records a show from 6 s to 36 s while the two sayings are said, and reads what it left.
    ShowOfTwo showOfTwo(const Said (&said)[2], const std::vector<std::vector<short>>& words, int seed)
    {
        const QString script = line(6.0, "tap recordVideoButton") + line(36.0, "tap recordVideoButton") +
                               line(36.5, "dump-recording") + line(37.0, "quit");
        const auto run = drive(
            script,
            {{said[0].at, words[std::size_t(said[0].word)]}, {said[1].at, words[std::size_t(said[1].word)]}},
            38.0, seed);
        ShowOfTwo show;
        EXPECT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
        if (run.exitCode != 0)
            return show;
        show.ran = true;
        show.trace = readTrace(out + "/trace.jsonl");
        show.speaker = WavSamples::read(out + "/speaker.wav").mono();
        show.soundtrack = WavSamples::read(out + "/recording.wav").mono();
        show.talks = showTalks(show.trace, out + "/recording.json");
        return show;
    }

    QTemporaryDir dir;
    // The microphone hands over exact zeros instead of a room's noise.
    bool silent = false;
    std::vector<short> first;
    std::vector<short> second;
    std::vector<short> mic;
    QString out;
};

TEST_F(MouthScene, TheVoiceAndTheMouthStartTogetherInTheShowAndOnTheSpeaker)
{
    // Quib repeats the first sentence, Dorv the second, while a show is recorded; a few seeds,
    // since each one shows other quiet shapes and other reactions between the talks.
    std::vector<double> delays;
    for (int seed : {1, 2, 3}) {
        SCOPED_TRACE(seed);
        const QString script = line(6.0, "tap recordVideoButton") + line(36.0, "tap recordVideoButton") +
                               line(36.5, "dump-recording") + line(37.0, "quit");
        const auto run =
            drive(script, {{8.0 + 0.037 * seed, first}, {22.0 + 0.061 * seed, second}}, 38.0, seed);
        ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();

        // On the speaker: the voice begins with the talk, right after the end of the speech.
        const auto trace = readTrace(out + "/trace.jsonl");
        const auto speaker = WavSamples::read(out + "/speaker.wav").mono();
        for (const auto& [from, to] : {std::pair{0.0, 22.0}, std::pair{22.0, 38.0}}) {
            const double speechEnd = speech::span(mic, size_t(from * kRate), size_t(to * kRate)).second;
            const auto talk = firstAfter(trace, "animation-start", speechEnd, {"quib_talk", "dorv_talk"});
            ASSERT_TRUE(talk);
            const auto heard = voiceIn(speaker, talk->t, talk->t + 1.0);
            ASSERT_TRUE(heard);
            EXPECT_LE(heard->first - talk->t, 0.03) << talk->name.toStdString() << ": quiet before the voice";
            delays.push_back(heard->first - speechEnd);
        }

        // In the show, where the listening is cut: each talk starts where its listening did, its
        // voice right there, its first moving and first open mouth frames within a frame of it,
        // and the mouth closes with the voice.
        const auto talks = showTalks(trace, out + "/recording.json");
        ASSERT_EQ(talks.size(), 2u);
        EXPECT_EQ(talks[0].anchor, "quib");
        EXPECT_EQ(talks[1].anchor, "dorv");
        const auto soundtrack = WavSamples::read(out + "/recording.wav").mono();
        for (const ShowTalk& t : talks) {
            SCOPED_TRACE(t.anchor.toStdString());
            ASSERT_GE(t.talk.mouth.size(), 10u);
            const auto voice = voiceIn(soundtrack, t.onShow - 0.05, t.onShow + 1.0);
            ASSERT_TRUE(voice);
            EXPECT_LE(voice->first - t.onShow, 0.03) << "quiet before the voice in the show";
            const auto moving = t.talk.firstOpen(1);
            const auto open = t.talk.firstOpen(5);
            ASSERT_TRUE(moving && open);
            EXPECT_LE(std::abs(*moving - voice->first), 0.1);
            EXPECT_LE(std::abs(*open - voice->first), 0.1);
            // Dorv's slower voice stretches the quiet after the speech the most.
            const auto whole = voiceOf(t, soundtrack);
            ASSERT_TRUE(whole);
            expectMouthMovesWithTheVoice(t, *whole);
        }
    }
    // The talk starts 0.6 to 0.8 s after the end of the speech (five silent buffers, the flush on
    // the next one, the 0.1 s poll; the sentences' places vary with the seed, so that each ends at
    // another point of a buffer), and the voice now comes with it.
    std::sort(delays.begin(), delays.end());
    EXPECT_LE(delays[delays.size() / 2], 0.73);
    EXPECT_LE(delays.back(), 0.83);
}

TEST_F(MouthScene, WordsThatOpenSoftlyAreHeardWholeAndEachMouthMovesOnlyWithItsVoice)
{
    // Words that open with a soft "th", "f", "h" or "s", each said to each anchor over four shows:
    // Quib repeats one of them, then Dorv the next.
    const QString texts[] = {"Thanks a lot.", "Fish and chips.", "Hello there.", "Sit down please."};
    std::vector<std::vector<short>> words;
    for (const QString& text : texts) {
        words.push_back(speech::speak(dir.path(), QStringLiteral("word%1").arg(words.size()), text));
        ASSERT_FALSE(words.back().empty());
    }
    std::vector<double> delays;
    for (int seed : {1, 2, 3, 4}) {
        SCOPED_TRACE(seed);
        const Said said[] = {{seed - 1, 8.0 + 0.037 * seed, 1.15}, {seed % 4, 22.0 + 0.061 * seed, 0.70}};
        const ShowOfTwo show = showOfTwo(said, words, seed);
        ASSERT_TRUE(show.ran);
        const auto& trace = show.trace;
        const auto& speaker = show.speaker;
        const auto& soundtrack = show.soundtrack;
        const auto& talks = show.talks;
        ASSERT_EQ(talks.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) {
            const ShowTalk& t = talks[k];
            const Said& s = said[k];
            SCOPED_TRACE(t.anchor.toStdString() + ": " + texts[s.word].toStdString());
            ASSERT_EQ(t.anchor, k == 0 ? "quib" : "dorv");
            const double length = double(words[std::size_t(s.word)].size()) / kRate;
            const auto spoken = speech::word(mic, s.at, s.at + length);
            ASSERT_TRUE(spoken);

            // On the speaker, from the talk's start to the reaction after it, and in the show, over
            // the talk's frames: the whole word, its soft start as long as it was said (in the
            // anchor's voice), right at the start of the talk.
            const auto reaction = firstAfter(trace, "animation-start", t.onStage + 0.05);
            ASSERT_TRUE(reaction);
            const auto heard = speech::word(speaker, t.onStage - 0.02, reaction->t);
            const auto played = voiceOf(t, soundtrack);
            ASSERT_TRUE(heard && played);
            for (const auto& [where, voice, talkStart] : {std::tuple{"on the speaker", *heard, t.onStage},
                                                          std::tuple{"in the show", *played, t.onShow}}) {
                SCOPED_TRACE(where);
                EXPECT_NEAR(voice.opening(), spoken->opening() / s.rate, 0.03);
                EXPECT_NEAR(voice.end - voice.start, (spoken->end - spoken->start) / s.rate, 0.05);
                EXPECT_LE(voice.start - talkStart, 0.03) << "quiet before the voice";
            }
            delays.push_back(heard->start - spoken->end);

            expectMouthMovesWithTheVoice(t, *played);
        }
    }
    // The soft start costs no time: the voice still comes 0.6 to 0.8 s after the end of the
    // speech.
    std::sort(delays.begin(), delays.end());
    EXPECT_LE(delays[delays.size() / 2], 0.75);
    EXPECT_LE(delays.back(), 0.85);
}

TEST_F(MouthScene, SlowWordsKeepTheirLongSoftOpeningWhereverItFallsAgainstTheMicrophonesBuffers)
{
    // "Thanks" and "fish" said slowly open with more than a tenth of a second of "th" or "f",
    // longer than one of the microphone's buffers. Each is said to each anchor at four places a
    // quarter of a buffer apart: the opening plays as long as it was said (in the anchor's
    // voice), the same at every place, with nothing of the room before it.
    const QString texts[] = {"Thanks a lot.", "Fish and chips."};
    std::vector<std::vector<short>> words;
    for (const QString& text : texts) {
        words.push_back(
            speech::speak(dir.path(), QStringLiteral("slow%1").arg(words.size()), text, 0, 0, 80));
        ASSERT_FALSE(words.back().empty());
    }
    // The share of each word's opening that plays, per anchor, at each place.
    std::vector<double> kept[2][2];
    for (int place = 0; place < 4; ++place) {
        for (int order = 0; order < 2; ++order) {
            SCOPED_TRACE(testing::Message() << "place " << place << ", order " << order);
            const Said said[] = {{order, 8.0 + 0.025 * place, 1.15}, {1 - order, 22.0 + 0.025 * place, 0.70}};
            const ShowOfTwo show = showOfTwo(said, words, 20 + 2 * place + order);
            ASSERT_TRUE(show.ran);
            const auto& trace = show.trace;
            const auto& speaker = show.speaker;
            const auto& soundtrack = show.soundtrack;
            const auto& talks = show.talks;
            ASSERT_EQ(talks.size(), 2u);
            for (std::size_t k = 0; k < 2; ++k) {
                const ShowTalk& t = talks[k];
                const Said& s = said[k];
                SCOPED_TRACE(t.anchor.toStdString() + ": " + texts[s.word].toStdString());
                const double length = double(words[std::size_t(s.word)].size()) / kRate;
                const auto spoken = speech::word(mic, s.at, s.at + length);
                ASSERT_TRUE(spoken);
                ASSERT_GE(spoken->opening(), 0.1);

                const auto reaction = firstAfter(trace, "animation-start", t.onStage + 0.05);
                ASSERT_TRUE(reaction);
                const auto heard = speech::word(speaker, t.onStage - 0.02, reaction->t);
                const auto played = voiceOf(t, soundtrack);
                ASSERT_TRUE(heard && played);
                for (const auto& [where, voice, talkStart] : {std::tuple{"on the speaker", *heard, t.onStage},
                                                              std::tuple{"in the show", *played, t.onShow}}) {
                    SCOPED_TRACE(where);
                    const double share = voice.opening() * s.rate / spoken->opening();
                    EXPECT_GE(share, 0.6);
                    EXPECT_LE(share, 1.2);
                    EXPECT_LE(voice.start - talkStart, 0.03) << "quiet before the voice";
                }
                kept[s.word][k].push_back(heard->opening() * s.rate / spoken->opening());
                expectMouthMovesWithTheVoice(t, *played);
            }
        }
    }
    for (int w = 0; w < 2; ++w) {
        for (int k = 0; k < 2; ++k) {
            const auto [least, most] = std::minmax_element(kept[w][k].begin(), kept[w][k].end());
            ASSERT_FALSE(kept[w][k].empty());
            EXPECT_LE(*most - *least, 0.15) << texts[w].toStdString() << ", anchor " << k;
        }
    }
}

TEST_F(MouthScene, AWordAfterDigitalSilenceKeepsItsSoftOpeningWhereverItFallsAgainstTheBuffers)
{
    // A microphone that hands over exact zeros between the words (a file, a noise gate): words at
    // espeak-ng's own pace that open with a "th", an "f", an "s", an "h", a "p" and a vowel, and
    // "thanks" and "fish" said slowly, their opening longer than a buffer. "Thanks" and "fish"
    // are said to each anchor at four places a quarter of a buffer apart, the others once to
    // each. Each opening plays as long as it was said, in the anchor's voice, and the whole word
    // with it (a slow one's pauses between its words are as long as those that end an utterance).
    silent = true;
    struct Text
    {
        QString text;
        int wordsPerMinute;
    };
    const Text texts[] = {{"Thanks a lot.", 0},  {"Fish and chips.", 0}, {"Six of them.", 0},
                          {"Pick it up.", 0},    {"Open the door.", 0},  {"Hello there.", 0},
                          {"Thanks a lot.", 80}, {"Fish and chips.", 80}};
    std::vector<std::vector<short>> words;
    for (const Text& text : texts) {
        words.push_back(speech::speak(dir.path(), QStringLiteral("silent%1").arg(words.size()), text.text, 0,
                                      0, text.wordsPerMinute));
        ASSERT_FALSE(words.back().empty());
    }
    // Where each show's two sayings fall against the buffers, and the words Quib and Dorv repeat.
    struct Show
    {
        int place;
        int quib;
        int dorv;
    };
    std::vector<Show> shows;
    for (int place = 0; place < 4; ++place) {
        shows.push_back({place, 0, 1});
        shows.push_back({place, 1, 0});
    }
    shows.insert(shows.end(), {{1, 2, 3}, {3, 3, 4}, {2, 4, 5}, {0, 5, 2}});
    for (int place = 0; place < 4; place += 2) {
        shows.push_back({place, 6, 7});
        shows.push_back({place + 1, 7, 6});
    }
    for (const Show& show : shows) {
        SCOPED_TRACE(testing::Message() << "place " << show.place);
        const Said said[] = {{show.quib, 8.0 + 0.025 * show.place, 1.15},
                             {show.dorv, 22.0 + 0.025 * show.place, 0.70}};
        const ShowOfTwo run = showOfTwo(said, words, 40 + 5 * show.place + show.quib);
        ASSERT_TRUE(run.ran);
        ASSERT_EQ(run.talks.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) {
            const ShowTalk& t = run.talks[k];
            const Said& s = said[k];
            const Text& text = texts[s.word];
            SCOPED_TRACE(t.anchor.toStdString() + ": " + text.text.toStdString() +
                         (text.wordsPerMinute != 0 ? " (slowly)" : ""));
            const double length = double(words[std::size_t(s.word)].size()) / kRate;
            const auto spoken = speech::word(mic, s.at, s.at + length);
            ASSERT_TRUE(spoken);
            const auto reaction = firstAfter(run.trace, "animation-start", t.onStage + 0.05);
            ASSERT_TRUE(reaction);
            const auto heard = speech::word(run.speaker, t.onStage - 0.02, reaction->t);
            const auto played = voiceOf(t, run.soundtrack);
            ASSERT_TRUE(heard && played);
            for (const auto& [where, voice, talkStart] : {std::tuple{"on the speaker", *heard, t.onStage},
                                                          std::tuple{"in the show", *played, t.onShow}}) {
                SCOPED_TRACE(where);
                EXPECT_NEAR(voice.opening(), spoken->opening() / s.rate, 0.015);
                if (text.wordsPerMinute == 0) {
                    EXPECT_NEAR(voice.end - voice.start, (spoken->end - spoken->start) / s.rate, 0.05);
                }
                EXPECT_LE(voice.start - talkStart, 0.03) << "quiet before the voice";
            }
            expectMouthMovesWithTheVoice(t, *played);
        }
    }
}

TEST_F(MouthScene, AShowStoppedWhileTheAnchorListensEndsWithTheWholeUtteranceAndItsMouth)
{
    // The stop comes in the middle of the sentence and later in it, while Quib listens.
    for (const double part : {0.5, 0.8}) {
        SCOPED_TRACE(part);
        const auto said = speech::microphone(30.0, {{8.0, first}});
        const auto [speechStart, speechEnd] = speech::span(said);
        const double stop = speechStart + part * (speechEnd - speechStart);
        const QString script = line(6.0, "tap recordVideoButton") + line(stop, "tap recordVideoButton") +
                               line(stop + 1.0, "dump-recording") + line(stop + 1.5, "quit");
        const auto run = drive(script, {{8.0, first}}, 30.0, int(part * 10));
        ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
        const auto trace = readTrace(out + "/trace.jsonl");
        const auto listen = firstAfter(trace, "animation-start", 0, {"quib_listen"});
        ASSERT_TRUE(listen);
        ASSERT_LT(listen->t, stop) << "the stop must fall inside the listening";
        ASSERT_FALSE(firstAfter(trace, "animation-start", listen->t, {"quib_talk"}));

        // The talk lands where the listening began in the show.
        const auto start = firstAfter(trace, "recording-start", 0);
        ASSERT_TRUE(start);
        const double onShow = listen->t - start->t;
        const Talk talk = talkAt(out + "/recording.json", "quib", onShow);
        const auto soundtrack = WavSamples::read(out + "/recording.wav").mono();
        const auto voice = voiceIn(soundtrack, onShow - 0.05, double(soundtrack.size()) / kRate);
        ASSERT_TRUE(voice);
        EXPECT_LE(voice->first - onShow, 0.03) << "quiet before the voice in the show";
        // What was said up to the stop, in Quib's faster voice.
        EXPECT_NEAR(voice->second - voice->first, (stop - speechStart) / 1.15, 0.25);
        const auto moving = talk.firstOpen(1);
        ASSERT_TRUE(moving);
        EXPECT_LE(std::abs(*moving - voice->first), 0.1);
        // The mouth moves until the voice has played, and closes within a frame after it.
        EXPECT_GE(talk.mouthEnd(), voice->second);
        EXPECT_LE(talk.mouthEnd(), voice->second + 0.2);
        // Closed frames follow: the show does not end on a moving mouth.
        EXPECT_EQ(talk.mouth.back(), 0);
    }
}

} // namespace

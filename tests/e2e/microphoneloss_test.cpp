// The whole program with a microphone that is pulled out and plugged in again while it runs: the
// plug-in alert comes once for each time it goes and goes by itself once it is back, what is said
// while it is gone is not heard, and what is said once it is back is repeated.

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
#include <cmath>
#include <cstdlib>
#include <optional>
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

// How many plug-in alerts are up just after `t`, by what the trace says came and went until then.
int alertsUpAt(const std::vector<driverrun::Event>& trace, double t)
{
    return int(driverrun::select(trace, "alert-shown", 0, t, {kPlugIn}).size()) -
           int(driverrun::select(trace, "alert-closed", 0, t, {kPlugIn}).size());
}

// The program run from `script` with `mic` as its microphone, its output in DIR/out: its trace, or
// nothing when the microphone could not be written or the program failed (the test is told why).
std::optional<std::vector<driverrun::Event>>
runWithMicrophone(const QTemporaryDir& dir, const std::vector<short>& mic, const QString& script)
{
    const QString micPath = dir.path() + "/mic.wav";
    if (!WavSamples::write(micPath, mic)) {
        ADD_FAILURE() << "cannot write " << micPath.toStdString();
        return std::nullopt;
    }
    const QString out = dir.path() + "/out";
    const auto run = driverrun::drive(script, out, {"--audio-in", "wav:" + micPath, "--seed", "3"});
    if (run.exitCode != 0) {
        ADD_FAILURE() << "the program ended with " << run.exitCode << ": " << run.stdErr.toStdString();
        return std::nullopt;
    }
    return driverrun::readTrace(out + "/trace.jsonl");
}

} // namespace

TEST(MicrophoneLoss, TheAlertComesOnceEachTimeItGoesAndTheStageListensAgainWhenItIsBack)
{
    QTemporaryDir dir;
    // Said before it goes, while it is gone, once it is back.
    const double said[] = {7.0, 16.0, 24.0};
    const double length = 1.5;
    const auto mic = speech::microphone(
        42.0, {{said[0], voice(length)}, {said[1], voice(length)}, {said[2], voice(length)}});
    const auto run = runWithMicrophone(dir, mic,
                                       QStringLiteral("14.0 unplug-microphone\n"
                                                      "20.0 plug-in-microphone\n"
                                                      "32.0 unplug-microphone\n"
                                                      "38.0 plug-in-microphone\n"
                                                      "42.0 quit\n"));
    ASSERT_TRUE(run);
    const auto& trace = *run;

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

// Lost twice while the stage waits, once while an anchor listens and once while it talks: never
// more than one alert is up, it is up for as long as the microphone is gone, and it goes by itself
// once the microphone is back, with nobody pressing it.
TEST(MicrophoneLoss, OneAlertAtMostWhateverTheLossesAndItGoesWhenTheMicrophoneIsBack)
{
    QTemporaryDir dir;
    struct Loss
    {
        double unplugged, pluggedIn;
    };
    // Waiting, waiting, in the middle of a long utterance, while the anchor repeats a long one.
    const Loss losses[] = {{9.0, 11.0}, {13.0, 15.0}, {19.0, 23.0}, {29.2, 35.0}};
    const double listened = 17.5, repeated = 25.0, after = 38.0;
    const auto mic =
        speech::microphone(44.0, {{listened, voice(4.0)}, {repeated, voice(3.5)}, {after, voice(1.5)}});
    QString script;
    for (const Loss& loss : losses) {
        script += QStringLiteral("%1 unplug-microphone\n%2 plug-in-microphone\n")
                      .arg(loss.unplugged)
                      .arg(loss.pluggedIn);
    }
    script += "44.0 quit\n";
    const auto run = runWithMicrophone(dir, mic, script);
    ASSERT_TRUE(run);
    const auto& trace = *run;

    for (const auto& e : trace) {
        if (e.name == kPlugIn) {
            EXPECT_LE(alertsUpAt(trace, e.t), 1) << "at " << e.t << " s";
        }
    }
    EXPECT_TRUE(driverrun::select(trace, "alert-shown", 0, losses[0].unplugged).empty());
    for (const Loss& loss : losses) {
        SCOPED_TRACE(loss.unplugged);
        // Noticed within a look of the session's.
        EXPECT_EQ(alertsUpAt(trace, loss.unplugged + 1.1), 1);
        EXPECT_EQ(alertsUpAt(trace, loss.pluggedIn - 0.01), 1);
        EXPECT_EQ(alertsUpAt(trace, loss.pluggedIn + 1.1), 0)
            << "the alert stayed up with the microphone back";
    }

    auto voices = [&](double from, double to) {
        return driverrun::select(trace, "sound", from, to, {"voice"});
    };
    // The utterance cut by the loss is not repeated, not even once the microphone is back.
    EXPECT_TRUE(voices(listened, repeated).empty());
    // The loss came while the anchor repeated the long utterance, and it was left to finish.
    const auto talk = voices(repeated + 3.5, losses[3].unplugged);
    ASSERT_EQ(talk.size(), 1u) << "the long utterance was not repeated before the loss";
    const auto lossSeen = driverrun::firstAfter(trace, "alert-shown", losses[3].unplugged, {kPlugIn});
    ASSERT_TRUE(lossSeen.has_value());
    // The other anchor's reaction, with its sound, comes once the voice has played out.
    const auto reaction = driverrun::firstAfter(trace, "sound", talk[0].t + 0.01);
    ASSERT_TRUE(reaction.has_value()) << "the anchor's talk never ended";
    EXPECT_GT(reaction->t, lossSeen->t) << "the loss was not noticed while the anchor talked";
    // The stage listens again: the last voice is repeated.
    EXPECT_EQ(voices(after + 1.5, after + 3.0).size(), 1u)
        << "the voice after the last return was not repeated";
    EXPECT_EQ(alertsUpAt(trace, 44.0), 0);
}

// A show recorded while the anchor listens, the microphone lost in the middle of the utterance and
// the show stopped after: what was heard went with the microphone on the stage, and it does not
// come back in the show as a talk the stage never had.
TEST(MicrophoneLoss, AnUtteranceCutByTheLossStaysOutOfTheRecordedShow)
{
    QTemporaryDir dir;
    const auto mic = speech::microphone(20.0, {{8.0, voice(4.0)}});
    const auto run = runWithMicrophone(dir, mic,
                                       QStringLiteral("6.0 tap recordVideoButton\n"
                                                      "9.2 unplug-microphone\n"
                                                      "10.3 tap alertButton0\n"
                                                      "10.5 tap recordVideoButton\n"
                                                      "11.5 dump-recording\n"
                                                      "12.0 quit\n"));
    ASSERT_TRUE(run);
    const auto& trace = *run;
    const auto listened =
        driverrun::firstAfter(trace, "animation-start", 8.0, {"quib_listen", "dorv_listen"});
    const auto lost = driverrun::firstAfter(trace, "alert-shown", 9.2, {kPlugIn});
    ASSERT_TRUE(listened && lost);
    ASSERT_LT(listened->t, lost->t) << "the loss must fall inside the listening";
    EXPECT_TRUE(driverrun::select(trace, "sound", 8.0, 12.0, {"voice"}).empty());

    const QString out = dir.path() + "/out";
    const auto soundtrack = WavSamples::read(out + "/recording.wav").mono();
    ASSERT_FALSE(soundtrack.empty());
    const auto loud =
        std::count_if(soundtrack.begin(), soundtrack.end(), [](short s) { return std::abs(s) > 1100; });
    EXPECT_EQ(loud, 0) << "the show holds a voice the stage never spoke";
    // Nor a mouth that moves: every talk frame of the show is the closed one.
    QFile show(out + "/recording.json");
    ASSERT_TRUE(show.open(QIODevice::ReadOnly));
    const QJsonArray frames = QJsonDocument::fromJson(show.readAll()).object()["frames"].toArray();
    ASSERT_FALSE(frames.isEmpty());
    const QRegularExpression openMouth(QStringLiteral("_talk_(?!0000\\.)\\d+\\.\\w+$"));
    for (const QJsonValue& frame : frames) {
        EXPECT_FALSE(openMouth.match(frame.toObject()["base"].toString()).hasMatch())
            << frame.toObject()["base"].toString().toStdString();
    }
}

// The microphone back while one of the stage's sounds plays (an anchor's action, after the person
// answered the alert): the stage listens again as it would have without the loss, and a voice is
// repeated.
TEST(MicrophoneLoss, AMicrophoneBackWhileASoundPlaysIsListenedTo)
{
    QTemporaryDir dir;
    const double said = 17.5;
    const auto mic = speech::microphone(24.0, {{said, voice(1.5)}});
    const auto run = runWithMicrophone(dir, mic,
                                       QStringLiteral("9.0 unplug-microphone\n"
                                                      "10.5 tap alertButton0\n"
                                                      "11.5 press btnQuibActions\n"
                                                      "11.6 release btnQuibActions\n"
                                                      "12.2 plug-in-microphone\n"
                                                      "24.0 quit\n"));
    ASSERT_TRUE(run);
    const auto& trace = *run;
    // The microphone came back while the action's sound played.
    const auto action = driverrun::firstAfter(trace, "sound", 11.5);
    ASSERT_TRUE(action.has_value());
    const auto played = driverrun::firstAfter(trace, "animation-finish", action->t, {action->name});
    ASSERT_TRUE(played.has_value());
    ASSERT_GT(played->t, 13.0) << "the return must be noticed while the sound plays";

    EXPECT_EQ(driverrun::select(trace, "sound", said + 1.5, said + 3.0, {"voice"}).size(), 1u)
        << "the stage stayed deaf after the microphone came back";
    EXPECT_EQ(alertsUpAt(trace, 24.0), 0);
}

// A sentence said after the microphone came back is heard from its first word, as it would have
// been had the microphone stayed, whatever the stage did when it went and when it came back:
// waiting, listening to the person (the idle loop's blink after the return must not take that
// listening for a current one and switch the microphone off), an anchor talking, back while it
// still talks or while the other anchor's reaction sounds, an animation playing, back while it
// plays or once its own sound is over; said a second after the return or as soon as it is back.
// The alert goes at the return, whatever plays.
TEST(MicrophoneLoss, ASentenceAfterTheReturnIsHeardFromItsFirstWord)
{
    if (!speech::available()) {
        GTEST_SKIP() << "espeak-ng and sox are needed to make the voice (scripts/setup installs them)";
    }
    QTemporaryDir dir;
    const auto sentence = speech::speak(dir.path(), "sentence", "Good evening, everyone.");
    const auto longer =
        speech::speak(dir.path(), "longer", "Good evening. Here are the news of the day, and the weather.");
    ASSERT_FALSE(sentence.empty() || longer.empty());
    enum class AtThePull { Waiting, Listening, Talking, Playing };
    enum class AtTheReturn {
        // As at the pull.
        Same,
        // The other anchor's reaction to the talk, with its sound playing.
        ReactionSounding,
        // The animation, after its own sound.
        SoundOver,
    };
    struct Scene
    {
        const char* what;
        AtThePull atThePull;
        AtTheReturn atTheReturn;
        // Who talks at the pull, when it matters.
        const char* talker;
        // When the longer sentence is said before the pull, and then the short one (negative:
        // they are not).
        double before, thenBefore;
        double unplugged, pluggedIn, said;
    };
    const Scene scenes[] = {
        {"waiting", AtThePull::Waiting, AtTheReturn::Same, nullptr, -1, -1, 9.0, 12.0, 13.0},
        {"waiting, said at once", AtThePull::Waiting, AtTheReturn::Same, nullptr, -1, -1, 9.0, 12.0, 12.0},
        {"waiting, said just after the return", AtThePull::Waiting, AtTheReturn::Same, nullptr, -1, -1, 9.0,
         12.0, 12.02},
        // The idle loop's shoo, which may be listened through but for its own sound.
        {"an animation playing", AtThePull::Playing, AtTheReturn::Same, nullptr, -1, -1, 22.0, 25.0, 26.0},
        // Back once the shoo's sound is over, before listening would have come back after it.
        {"an animation playing, back after its sound, said at once", AtThePull::Playing,
         AtTheReturn::SoundOver, nullptr, -1, -1, 18.0, 20.3, 20.3},
        {"listening", AtThePull::Listening, AtTheReturn::Same, nullptr, 19.5, -1, 20.8, 23.8, 24.8},
        {"listening, said at once", AtThePull::Listening, AtTheReturn::Same, nullptr, 19.5, -1, 20.8, 23.8,
         23.8},
        // Back before the idle loop has played anything else: the paused listening is still the
        // stage's current animation when the return's blink comes.
        {"listening, back soon", AtThePull::Listening, AtTheReturn::Same, nullptr, 19.5, -1, 22.0, 22.6,
         23.6},
        {"listening, back soon, said at once", AtThePull::Listening, AtTheReturn::Same, nullptr, 19.5, -1,
         22.7, 23.1, 23.1},
        {"talking", AtThePull::Talking, AtTheReturn::Same, nullptr, 12.0, -1, 17.6, 18.4, 24.8},
        // The turn passes as the talk ends: the reaction plays and listening comes back as it does.
        {"Dorv talking, back while Quib's reaction sounds, said at once", AtThePull::Talking,
         AtTheReturn::ReactionSounding, "dorv_talk", 9.0, 16.5, 19.0, 21.2, 21.2},
        {"Dorv talking, back while Quib's reaction sounds, said just after", AtThePull::Talking,
         AtTheReturn::ReactionSounding, "dorv_talk", 9.0, 16.5, 19.0, 21.2, 21.22},
        {"Dorv talking, back while Quib's reaction sounds, said a second after", AtThePull::Talking,
         AtTheReturn::ReactionSounding, "dorv_talk", 9.0, 16.5, 19.0, 21.2, 22.2},
        {"Quib talking, back while Dorv's reaction sounds, said at once", AtThePull::Talking,
         AtTheReturn::ReactionSounding, "quib_talk", 9.0, -1, 13.5, 16.0, 16.0},
        {"Quib talking, back while Dorv's reaction sounds, said just after", AtThePull::Talking,
         AtTheReturn::ReactionSounding, "quib_talk", 9.0, -1, 13.5, 16.0, 16.02},
        {"Quib talking, back while Dorv's reaction sounds, said a second after", AtThePull::Talking,
         AtTheReturn::ReactionSounding, "quib_talk", 9.0, -1, 13.5, 16.0, 17.0},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.what);
        QTemporaryDir sceneDir;
        std::vector<std::pair<double, std::vector<short>>> said{{scene.said, sentence}};
        if (scene.before >= 0) {
            said.emplace_back(scene.before, longer);
        }
        if (scene.thenBefore >= 0) {
            said.emplace_back(scene.thenBefore, sentence);
        }
        const auto mic = speech::microphone(32.0, said);
        const auto run = runWithMicrophone(sceneDir, mic,
                                           QStringLiteral("%1 unplug-microphone\n"
                                                          "%2 plug-in-microphone\n"
                                                          "32.0 quit\n")
                                               .arg(scene.unplugged)
                                               .arg(scene.pluggedIn));
        ASSERT_TRUE(run);
        const auto& trace = *run;
        const QStringList listens{"quib_listen", "dorv_listen"};
        const QStringList talks{"quib_talk", "dorv_talk"};
        // The next animation of an anchor (the TV plays its own beside them).
        const auto nextOfAnAnchor = [&](double t) -> std::optional<driverrun::Event> {
            for (const auto& e : driverrun::select(trace, "animation-start", t, 1e9)) {
                if (e.name.startsWith("quib_") || e.name.startsWith("dorv_")) {
                    return e;
                }
            }
            return std::nullopt;
        };

        // What the stage was doing at the pull and at the return.
        const auto lastStartBefore = [&](double t, const QStringList& names) {
            const auto starts = driverrun::select(trace, "animation-start", 0, t, names);
            return starts.empty() ? std::optional<driverrun::Event>() : starts.back();
        };
        // Whether the sound of `animation`, started at `from`, still plays at `t`.
        const auto soundsAt = [&](const QString& animation, double from, double t) {
            const auto sound = driverrun::firstAfter(trace, "sound", from);
            if (!sound || sound->t > t) {
                return false;
            }
            const auto file =
                WavSamples::read(QStringLiteral(VELLUMCAST_BIN_DIR "/bundle/SoundsVellumcast/") +
                                 sound->name + ".wav")
                    .mono();
            EXPECT_FALSE(file.empty()) << sound->name.toStdString();
            return sound->name.startsWith(animation) && t < sound->t + double(file.size()) / kRate;
        };
        if (scene.atThePull == AtThePull::Listening) {
            const auto listen = lastStartBefore(scene.unplugged, listens);
            ASSERT_TRUE(listen && listen->t > scene.before) << "the anchor did not listen at the pull";
            if (scene.pluggedIn - scene.unplugged < 1.0) {
                const auto next = nextOfAnAnchor(listen->t + 0.01);
                ASSERT_TRUE(next && next->t >= scene.pluggedIn)
                    << "the listening was not current at the return";
            }
        } else if (scene.atThePull == AtThePull::Talking) {
            const auto talk = lastStartBefore(scene.unplugged, talks);
            ASSERT_TRUE(talk && talk->t > std::max(scene.before, scene.thenBefore))
                << "the anchor did not talk at the pull";
            if (scene.talker) {
                ASSERT_EQ(talk->name, QLatin1String(scene.talker));
            }
            const auto next = nextOfAnAnchor(talk->t + 0.01);
            ASSERT_TRUE(next && next->t > scene.unplugged) << "the anchor's talk ended before the pull";
            if (scene.atTheReturn == AtTheReturn::Same) {
                ASSERT_GT(next->t, scene.pluggedIn) << "the anchor's talk ended before the return";
            } else {
                // The other anchor reacts, and its sound still plays at the return.
                const QString other = talk->name.startsWith("quib_") ? "dorv_" : "quib_";
                ASSERT_TRUE(next->name.startsWith(other) && next->t < scene.pluggedIn)
                    << "the return did not come during the other anchor's reaction: "
                    << next->name.toStdString() << " at " << next->t;
                ASSERT_TRUE(soundsAt(next->name, next->t, scene.pluggedIn))
                    << "the reaction's sound was over at the return";
                const auto after = nextOfAnAnchor(next->t + 0.01);
                ASSERT_TRUE(!after || after->t > scene.pluggedIn);
            }
        } else {
            ASSERT_TRUE(
                driverrun::select(trace, "animation-start", scene.unplugged - 3.0, scene.pluggedIn, listens)
                    .empty());
            if (scene.atThePull == AtThePull::Playing) {
                const auto shoo = lastStartBefore(scene.unplugged, {"dorv_shooes"});
                ASSERT_TRUE(shoo) << "no animation played at the pull";
                const auto over = driverrun::firstAfter(trace, "animation-finish", shoo->t, {"dorv_shooes"});
                if (scene.atTheReturn == AtTheReturn::SoundOver) {
                    const auto sound = driverrun::firstAfter(trace, "sound", shoo->t);
                    ASSERT_TRUE(sound && sound->t > scene.unplugged && sound->t < scene.pluggedIn &&
                                !soundsAt(shoo->name, shoo->t, scene.pluggedIn))
                        << "the animation's sound did not play between the pull and the return";
                    ASSERT_TRUE(!over || over->t > scene.pluggedIn)
                        << "the animation ended before the return";
                } else {
                    ASSERT_TRUE(!over || over->t > scene.said + 1.0)
                        << "the animation ended before the sentence";
                }
            }
        }
        // The alert went with the return, at once, whatever played.
        EXPECT_EQ(alertsUpAt(trace, scene.pluggedIn + 0.05), 0)
            << "the alert stayed up with the microphone back";

        // The sentence as said, and as heard: the listening pose from its start, and a voice as
        // long as all of it in the anchor's pace.
        const auto [start, end] =
            speech::span(mic, size_t(scene.said * kRate), size_t((scene.said + 4.0) * kRate));
        const auto listen = driverrun::firstAfter(trace, "animation-start", scene.said - 0.5, listens);
        if (!listen) {
            ADD_FAILURE() << "the sentence got no listening pose";
            continue;
        }
        EXPECT_GE(listen->t, start);
        EXPECT_LE(listen->t - start, 0.35) << "listening began late: the sentence's start went unheard";
        const auto talk = driverrun::firstAfter(trace, "animation-start", end, talks);
        if (!talk) {
            ADD_FAILURE() << "the sentence was not repeated";
            continue;
        }
        EXPECT_LE(talk->t - end, 0.9);
        const auto reaction = nextOfAnAnchor(talk->t + 0.01);
        const double until = reaction ? reaction->t : 32.0;
        const auto speaker = WavSamples::read(sceneDir.path() + "/out/speaker.wav").mono();
        const auto [outStart, outEnd] = speech::span(speaker, size_t(talk->t * kRate), size_t(until * kRate));
        const double rate = talk->name == "quib_talk" ? 1.15 : 0.70;
        const double whole = (end - start) / rate;
        // Said as the microphone comes back, its first word falls in the first sound the
        // recorder hears, which only measures the room: that word must still be repeated.
        EXPECT_GE(outEnd - outStart, 0.99 * whole)
            << "said for " << end - start << " s, repeated by " << talk->name.toStdString();
        EXPECT_LE(outEnd - outStart, 1.08 * whole)
            << "said for " << end - start << " s, repeated by " << talk->name.toStdString();
    }
}

// Recording the show end to end: a spoken sentence repeated by an anchor, pokes and an action
// button recorded until the 45-second limit, the share menu, the replay with the recorded sound,
// a stop in the middle of a talk, and the export of a 12.3-second show to a movie.

#include "e2e/driverrun.h"
#include "e2e/speech.h"
#include "engine/soundanimation.h"
#include "platform/foundation/paths.h"
#include "recording/animrecording.h"
#include "support/movieprobe.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using driverrun::Event;
using driverrun::firstAfter;
using driverrun::readTrace;
using driverrun::select;

QString line(double t, const QString& command)
{
    return QStringLiteral("%1 %2\n").arg(t, 0, 'f', 2).arg(command);
}

QJsonObject readJson(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(f.readAll()).object();
}

class RecordingScene : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!speech::available()) {
            GTEST_SKIP() << "espeak-ng and sox are needed to make the voice (scripts/setup installs them)";
        }
        sentence = speech::speak(dir.path(), "sentence", "Good evening. Here are the news of the day.");
        ASSERT_FALSE(sentence.empty());
    }
    // Runs a scene with the sentence spoken at `at` seconds.
    driverrun::DriverRun drive(const QString& script, double at, double length, const QStringList& extra = {})
    {
        const auto mic = speech::microphone(length, {{at, sentence}});
        const QString micPath = dir.path() + "/mic.wav";
        EXPECT_TRUE(WavSamples::write(micPath, mic));
        const auto [from, to] = speech::span(mic);
        speechStart = from;
        speechEnd = to;
        out = dir.path() + "/out";
        QDir(out).removeRecursively();
        return driverrun::drive(script, out,
                                QStringList{"--audio-in", "wav:" + micPath, "--seed", "3"} + extra);
    }

    QTemporaryDir dir;
    std::vector<short> sentence;
    QString out;
    double speechStart = 0;
    double speechEnd = 0;
};

TEST_F(RecordingScene, AShowStopsAtItsLimitOpensTheMenuAndReplaysWithItsOwnSound)
{
    QString script = line(6.0, "tap recordVideoButton") + line(16.0, "tap btnQuibBody") +
                     line(19.0, "tap btnDorvBody") + line(22.0, "press btnQuibActions") +
                     line(22.1, "release btnQuibActions") + line(62.0, "dump-recording") +
                     line(62.5, "tap btnPlay") + line(116.0, "tap btnClose") +
                     line(118.0, "tap btnQuibBody") + line(121.0, "quit");
    const auto run = drive(script, 8.0, 125.0);
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    const auto trace = readTrace(out + "/trace.jsonl");

    const auto start = firstAfter(trace, "recording-start", 0);
    const auto stop = firstAfter(trace, "recording-stop", 0);
    ASSERT_TRUE(start && stop);
    const auto listen = firstAfter(trace, "animation-start", start->t, {"quib_listen"});
    ASSERT_TRUE(listen) << "the anchor did not listen";
    const auto talk = firstAfter(trace, "animation-start", listen->t, {"quib_talk"});
    ASSERT_TRUE(talk) << "the anchor did not repeat";
    const double cut = talk->t - listen->t;
    // The stop comes from the 0.5 s check once 45 s of show (listening cut) have passed.
    EXPECT_GE(stop->t - start->t - cut, 45.0 - 0.01);
    EXPECT_LE(stop->t - start->t - cut, 45.6);
    const auto menu = firstAfter(trace, "screen-shown", stop->t, {"preshare"});
    ASSERT_TRUE(menu);
    EXPECT_NEAR(menu->t, stop->t, 0.01);

    const QJsonObject recording = readJson(out + "/recording.json");
    const int frames = recording["frames"].toArray().size();
    EXPECT_TRUE(frames == 460 || frames == 470) << frames;
    EXPECT_EQ(recording["samples"].toInt(), frames * 2205);
    bool logged = false;
    for (const QJsonObject& e : jsonLines(out + "/analytics.jsonl")) {
        if (e["event"].toString() == "VideoRecording") {
            logged = e["args"].toObject()["duration"].toString() == "45-50";
        }
    }
    EXPECT_TRUE(logged) << "VideoRecording 45-50";

    // The replay: its pictures for as long as the frame list, then the menu again.
    const auto replay = firstAfter(trace, "animation-start", 62.5, {"Zorb_Recording"});
    const auto replayEnd = firstAfter(trace, "animation-finish", 62.5, {"Zorb_Recording"});
    ASSERT_TRUE(replay && replayEnd);
    EXPECT_NEAR(replayEnd->t - replay->t, frames / 10.0, 0.3);
    EXPECT_TRUE(firstAfter(trace, "screen-shown", replayEnd->t, {"preshare"}));

    // What the speaker played during the show comes back, in place, during the replay.
    const auto speaker = WavSamples::read(out + "/speaker.wav").mono();
    const auto during = speech::stretches(speaker, start->t, stop->t);
    const auto again = speech::stretches(speaker, replay->t, replayEnd->t);
    ASSERT_FALSE(during.empty());
    auto onShow = [&](double wall) { return wall - start->t - (wall >= talk->t ? cut : 0.0); };
    int matched = 0;
    for (const auto& [from, to] : during) {
        const double at = onShow(from);
        const auto same = std::find_if(again.begin(), again.end(), [&](const auto& r) {
            return std::abs((r.first - replay->t) - at) <= 0.1 &&
                   std::abs((r.second - r.first) - (to - from)) <= 0.1;
        });
        EXPECT_NE(same, again.end()) << "a stretch at " << at << " s of the show (" << (to - from)
                                     << " s long)";
        matched += same != again.end();
    }
    EXPECT_EQ(again.size(), during.size());

    // Closing the menu gives the stage back: a poke plays.
    const auto closed = firstAfter(trace, "screen-closed", 116.0, {"preshare"});
    ASSERT_TRUE(closed);
    EXPECT_FALSE(select(trace, "animation-start", 118.0, 119.5).empty())
        << "the stage does not animate again";
}

TEST_F(RecordingScene, AStopDuringATalkKeepsTheWholeUtteranceWithItsTalkFrames)
{
    // The sentence's end is known from the microphone; the talk starts 0.5 to 0.8 s after it.
    const auto mic = speech::microphone(30.0, {{8.0, sentence}});
    const double end = speech::span(mic).second;
    const QString script = line(6.0, "tap recordVideoButton") + line(end + 1.5, "tap recordVideoButton") +
                           line(end + 2.5, "dump-recording") + line(end + 3.0, "quit");
    const auto run = drive(script, 8.0, 30.0);
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    const auto trace = readTrace(out + "/trace.jsonl");
    const auto start = firstAfter(trace, "recording-start", 0);
    const auto listen = firstAfter(trace, "animation-start", 0, {"quib_listen"});
    ASSERT_TRUE(start && listen);
    const auto talk = firstAfter(trace, "animation-start", listen->t, {"quib_talk"});
    const auto stop = firstAfter(trace, "recording-stop", 0);
    ASSERT_TRUE(talk && stop);
    ASSERT_LT(stop->t, talk->t + 2.0) << "the stop must fall inside the talk";

    const QJsonObject recording = readJson(out + "/recording.json");
    const QJsonArray frames = recording["frames"].toArray();
    const double talkOnShow = talk->t - start->t - (talk->t - listen->t);
    const double heard = speechEnd - speechStart;
    const double voice = heard / 1.15; // Quib's voice plays faster

    // The talk's frames run to the end of the voice and two frames more.
    const double length = recording["recordingTime"].toDouble();
    EXPECT_NEAR(length - talkOnShow, voice + 0.2, 0.35);
    int lastTalk = -1;
    for (int i = 0; i < frames.size(); ++i) {
        if (frames[i].toObject()["base"].toString().contains("quib_talk")) {
            lastTalk = i;
        }
    }
    EXPECT_GE(lastTalk, int(length * 10) - 1);

    // The soundtrack holds the whole utterance where the talk starts.
    const auto soundtrack = WavSamples::read(out + "/recording.wav").mono();
    const auto [from, to] = speech::span(soundtrack, size_t(std::max(0.0, talkOnShow - 0.3) * speech::kRate));
    EXPECT_NEAR(from, talkOnShow, 0.3);
    EXPECT_NEAR(to - from, voice, 0.08 * voice);
}

// A show of 12.3 s on the tablet: the sentence is repeated before the record button, so no
// listening is cut and the show's length is the time between the two presses.
class ExportScene : public RecordingScene
{
  protected:
    // The show, then each export command in turn.
    driverrun::DriverRun record(const QStringList& exportCommands, const QStringList& extra = {},
                                const QString& before = {})
    {
        const auto mic = speech::microphone(40.0, {{6.0, sentence}});
        const double end = speech::span(mic).second;
        const double begin = end + 1.2; // during the talk
        const QString script =
            before + line(begin, "tap recordVideoButton") + line(begin + 3.0, "tap btnQuibBody") +
            line(begin + 5.0, "tap btnDorvBody") + line(begin + 7.0, "press btnQuibActions") +
            line(begin + 7.1, "release btnQuibActions") + line(begin + 12.3, "tap recordVideoButton") +
            line(begin + 13.0, "dump-recording") + exports(begin + 13.5, exportCommands) +
            line(begin + 14.0, "quit");
        return drive(script, 6.0, 40.0, extra);
    }
    static QString exports(double at, const QStringList& commands)
    {
        QString lines;
        for (const QString& command : commands) {
            lines += line(at, command);
        }
        return lines;
    }
    QString findMovie(const QString& name) const
    {
        const QStringList found = driverrun::filesUnder(out + "/home", name);
        return found.isEmpty() ? QString() : found.first();
    }
};

// The stage does not carry FFmpeg's libraries (and the dozens they pull in) until it needs
// them, to keep a show's sound or to make a movie: they are opened at the first call into them.
TEST_F(ExportScene, FfmpegIsOpenedOnlyWhenItIsNeeded)
{
    const auto run = record({"export-movie mp4", "memory exported"}, {}, line(5.0, "memory idle"));
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    const auto memory = select(readTrace(out + "/trace.jsonl"), "memory", 0, 1e9);
    ASSERT_EQ(memory.size(), 2u);
    EXPECT_TRUE(memory[0].name.startsWith("idle ")) << memory[0].name.toStdString();
    EXPECT_TRUE(memory[0].name.endsWith(" ffmpeg=none")) << memory[0].name.toStdString();
    EXPECT_TRUE(memory[1].name.contains(QRegularExpression(" ffmpeg=\\S*avcodec")))
        << memory[1].name.toStdString();
}

// A picture of the movie decoded by the ffmpeg program.
QImage decodedFrame(const QString& movie, int index, const QString& dir)
{
    const QString png = dir + QStringLiteral("/frame%1.png").arg(index);
    QProcess p;
    p.start("ffmpeg", {"-v", "error", "-y", "-i", movie, "-vf",
                       QStringLiteral("select=eq(n\\,%1)").arg(index), "-frames:v", "1", png});
    p.waitForFinished(60000);
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

double meanAbsoluteDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull()) {
        return 255;
    }
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * a.width() * a.height());
}

TEST_F(ExportScene, ATwelveSecondShowBecomesAnMpeg4MovieWhosePicturesAndSoundMatchTheShow)
{
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) {
        GTEST_SKIP() << "the ffmpeg program is needed to decode the movie";
    }
    const auto run = record({"export-movie mp4"});
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    const auto trace = readTrace(out + "/trace.jsonl");
    const auto done = firstAfter(trace, "export", 0);
    ASSERT_TRUE(done);
    ASSERT_EQ(done->name, "ok");
    // Progress only grows and reaches 1 once.
    double last = -1;
    int ones = 0;
    for (const Event& e : select(trace, "export-progress", 0, 1e9)) {
        EXPECT_GT(e.name.toDouble(), last);
        last = e.name.toDouble();
        ones += e.name == "1.000";
    }
    EXPECT_EQ(ones, 1);

    const QString path = findMovie("AR_Video.mp4");
    ASSERT_FALSE(path.isEmpty());
    const auto m = movieprobe::probe(path);
    EXPECT_EQ(m.videoCodec, "mpeg4");
    EXPECT_EQ(m.pixelFormat, "yuv420p");
    EXPECT_EQ(QSize(m.width, m.height), QSize(640, 480));
    EXPECT_NEAR(m.frameRate, 10.0, 1e-6);
    EXPECT_EQ(m.videoFrames, 130);
    EXPECT_EQ(m.audioCodec, "aac");
    EXPECT_NEAR(m.audioSeconds, 13.0, 1.01 * 1024 / 22050);

    // Decoded pictures are the recorded ones: the anchors stand where the show had them.
    const QJsonArray frames = readJson(out + "/recording.json")["frames"].toArray();
    ASSERT_EQ(frames.size(), 130);
    AnimRecording composer;
    for (int index : {5, 40, 77, 120}) {
        const QJsonObject f = frames[index].toObject();
        AnimLayeredImage frame(f["base"].toString());
        for (const QJsonValue& l : f["layers"].toArray()) {
            const QJsonObject o = l.toObject();
            frame.addLayeredImage(AnimRecordingImage{
                o["path"].isNull() ? std::nullopt : std::optional<QString>(o["path"].toString()), 0,
                o["layer"].toInt(), QPointF(o["x"].toDouble(), o["y"].toDouble()),
                float(o["opacity"].toDouble()), QSizeF(o["boxWidth"].toDouble(), o["boxHeight"].toDouble())});
        }
        const QImage expected =
            composer.mergeLayers(frame).scaled(640, 480, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_LT(meanAbsoluteDifference(decodedFrame(path, index, dir.path()), expected), 6.0)
            << "frame " << index;
    }

    // The movie's sound has its voiced stretches where the show's soundtrack has them.
    const QString decoded = dir.path() + "/movie.wav";
    ASSERT_TRUE(
        speech::run("ffmpeg", {"-v", "error", "-y", "-i", path, "-ar", "22050", "-ac", "1", decoded}));
    const auto show = speech::stretches(WavSamples::read(out + "/recording.wav").mono(), 0, 13.0);
    const auto heard = speech::stretches(WavSamples::read(decoded).mono(), 0, 13.0);
    ASSERT_FALSE(show.empty());
    ASSERT_EQ(heard.size(), show.size());
    for (std::size_t i = 0; i < show.size(); ++i) {
        EXPECT_NEAR(heard[i].first, show[i].first, 0.1);
        EXPECT_NEAR(heard[i].second, show[i].second, 0.1);
    }
}

TEST_F(ExportScene, OnThePhoneTheMovieIsFourEightyByThreeTwenty)
{
    const auto run = record({"export-movie mp4"}, {"--device", "phone"});
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    const auto m = movieprobe::probe(findMovie("AR_Video.mp4"));
    EXPECT_EQ(QSize(m.width, m.height), QSize(480, 320));
    EXPECT_EQ(m.videoFrames, 130);
}

TEST_F(ExportScene, TheForcedAviPathGivesMotionJpegWithPcmOfTheSameLength)
{
    const auto run = record({"export-movie avi"});
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    const auto m = movieprobe::probe(findMovie("AR_Video.avi"));
    EXPECT_EQ(m.videoCodec, "mjpeg");
    EXPECT_EQ(QSize(m.width, m.height), QSize(360, 270));
    EXPECT_EQ(m.videoFrames, 130);
    EXPECT_EQ(m.audioCodec, "pcm_s16le");
    EXPECT_NEAR(m.audioSeconds, 13.0, 1e-9);
}

} // namespace

// A movie of one kind made earlier in the run does not stand for one of the other kind: each
// export makes the kind it asks for.
TEST_F(ExportScene, EachExportMakesTheKindItAsksForAfterTheOther)
{
    const std::pair<QStringList, QString> cases[] = {
        {{"export-movie mp4", "export-movie avi"}, "mjpeg"},
        {{"export-movie avi", "export-movie mp4"}, "mpeg4"},
    };
    for (const auto& [commands, codec] : cases) {
        const auto run = record(commands);
        ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
        const auto exports = select(readTrace(out + "/trace.jsonl"), "export", 0, 1e9);
        ASSERT_EQ(exports.size(), 2u) << commands.join(", ").toStdString();
        EXPECT_EQ(exports[1].name, "ok");
        const QString last = codec == "mjpeg" ? "AR_Video.avi" : "AR_Video.mp4";
        const auto m = movieprobe::probe(findMovie(last));
        EXPECT_EQ(m.videoCodec, codec) << commands.join(", ").toStdString();
        EXPECT_EQ(m.videoFrames, 130) << commands.join(", ").toStdString();
    }
}

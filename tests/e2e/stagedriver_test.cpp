/*
 * End-to-end tests of the stage driver. Each test writes a timed script and runs the whole program
 * through drive() into a fresh temporary folder. It then reads back the exit code, stderr,
 * screenshots and the JSON-line files the run leaves (analytics.jsonl, trace.jsonl). Launch tests
 * check the screenshot size per device, the launch event and the idle animations. Script-error
 * tests expect a failing exit with stderr naming the line or view. Other tests cover damaged
 * inputs, pausing while inactive and refusing touches a person could not make.
 */
#include "e2e/driverrun.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using driverrun::drive;

// Counts lines whose "event" matches. When names are given, the line's "name" must also be one of
// them, so an empty list counts every line of that event.
int countEvents(const std::vector<QJsonObject>& lines, const QString& event, const QStringList& names = {})
{
    int n = 0;
    for (const auto& o : lines) {
        if (o["event"].toString() == event && (names.isEmpty() || names.contains(o["name"].toString()))) {
            ++n;
        }
    }
    return n;
}

// The idle animations. More than one start of any of them within the 20 s run shows the stage
// keeps idling after the intro.
const QStringList kIdle{"quib_blink", "dorv_blink", "dorv_shooes", "quib_impatient"};

} // namespace

// Each parameter pairs the --device value with the screenshot size expected for it, e.g. "phone"
// gives 480x320.
class StageDriverOnDevice : public ::testing::TestWithParam<std::pair<const char*, QSize>>
{
};

TEST_P(StageDriverOnDevice, ShowsTheNewsDeskLogsTheLaunchAndIdles)
{
    QTemporaryDir dir;
    const QString out = dir.path() + "/out";
    const auto run = drive("3.0 screenshot a.png\n20.0 quit\n", out, {"--device", GetParam().first});
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    EXPECT_TRUE(run.stdOut.contains(out + "/a.png"));

    const QImage shot(out + "/a.png");
    EXPECT_EQ(shot.size(), GetParam().second);

    const auto analytics = jsonLines(out + "/analytics.jsonl");
    bool launched = false;
    for (const auto& o : analytics) {
        if (o["event"] == "AppLaunched") {
            // Assigned on every AppLaunched line, so the last one decides. With none in the file,
            // launched stays false and the check fails.
            launched = o["args"].toObject()["launchedVia"].toString() == "homescreen";
        }
    }
    EXPECT_TRUE(launched);

    const auto trace = jsonLines(out + "/trace.jsonl");
    EXPECT_GT(countEvents(trace, "animation-start", kIdle), 1);
    EXPECT_EQ(countEvents(trace, "animation-start", {"app_intro"}), 1);
    // Every traced time must fall within the scripted run, from 0 to the quit at 20.0.
    for (const auto& o : trace) {
        EXPECT_GE(o["t"].toDouble(), 0.0);
        EXPECT_LE(o["t"].toDouble(), 20.0);
    }
    EXPECT_TRUE(QDir(out + "/home/Documents").exists());
    EXPECT_TRUE(QFile::exists(out + "/home/Documents/displayRes.txt"));
}

INSTANTIATE_TEST_SUITE_P(Devices, StageDriverOnDevice,
                         ::testing::Values(std::make_pair("tablet", QSize(1024, 768)),
                                           std::make_pair("phone", QSize(480, 320))));

TEST(StageDriver, MalformedScriptStopsWithItsLineNumber)
{
    const std::pair<const char*, const char*> scripts[] = {
        {"1.0 screenshot a.png\n2.0 dance\n", "line 2"},
        {"# a comment\n\nnot-a-time tap 1 2\n", "line 3"},
        {"1.0 tap 10\n", "line 1"},
        {"1.0 swipe btnQuibBody sideways\n", "line 1"},
        {"1.0 screenshot a.png\n2.0 type\n", "line 2"},
    };
    for (const auto& [script, line] : scripts) {
        // A fresh folder per script, so one run's output can never satisfy another run's check.
        QTemporaryDir dir;
        const auto run = drive(script, dir.path() + "/out");
        EXPECT_NE(run.exitCode, 0) << script;
        EXPECT_TRUE(run.stdErr.contains(line)) << run.stdErr.toStdString();
    }
}

TEST(StageDriver, UnknownViewNameFailsTheRun)
{
    QTemporaryDir dir;
    const auto run = drive("1.0 tap noSuchButton\n", dir.path() + "/out");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.stdErr.contains("noSuchButton"));
}

TEST(StageDriver, TypingGoesOnlyIntoTextFields)
{
    QTemporaryDir dir;
    const auto run = drive("1.0 type recordVideoButton hello\n", dir.path() + "/out");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.stdErr.contains("recordVideoButton is not a text field")) << run.stdErr.toStdString();
}

TEST(StageDriver, DamagedInputsStillStart)
{
    QTemporaryDir dir;
    const QString out = dir.path() + "/out";
    // A truncated share session in the home folder.
    QDir().mkpath(out + "/home/Documents");
    QFile session(out + "/home/Documents/sharingSettings.plist");
    session.open(QIODevice::WriteOnly);
    // The write stops mid-element, so the plist cannot be parsed and the program must start
    // without the saved session.
    session.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist><dict><key>sharingDat");
    session.close();
    // A bundle whose rest picture and blink frames are not images.
    const QString bundle = dir.path() + "/bundle";
    for (const char* folder : {"quib_talk", "quib_blink"}) {
        const QString d = bundle + "/AnimationsVellumcastIpad/" + folder;
        QDir().mkpath(d);
        for (int i = 0; i < 3; ++i) {
            // Names such as quib_talk_0000.jpg: the frame index is padded to four digits with
            // zeros, and each file holds text instead of an image.
            QFile frame(QStringLiteral("%1/%2_%3.jpg").arg(d, folder).arg(i, 4, 10, QChar('0')));
            frame.open(QIODevice::WriteOnly);
            frame.write("garbage");
        }
    }
    const auto run = drive("2.0 screenshot a.png\n8.0 quit\n", out, {"--bundle", bundle});
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    EXPECT_FALSE(QImage(out + "/a.png").isNull());
    EXPECT_EQ(countEvents(jsonLines(out + "/analytics.jsonl"), "AppLaunched"), 1);

    // A second run whose bundle path does not exist at all must also exit with 0.
    QTemporaryDir dir2;
    const auto missing = drive("2.0 quit\n", dir2.path() + "/out", {"--bundle", dir2.path() + "/nowhere"});
    EXPECT_EQ(missing.exitCode, 0) << missing.stdErr.toStdString();
}

TEST(StageDriver, ResignAndBecomeActivePauseAndResumeTheStage)
{
    QTemporaryDir dir;
    const QString out = dir.path() + "/out";
    // The stage is away from 6 s to 16 s and then runs again until the quit at 24 s.
    const auto run = drive("6.0 resign-active\n16.0 become-active\n24.0 quit\n", out);
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    const auto trace = jsonLines(out + "/trace.jsonl");
    int startsWhileAway = 0;
    int startsAfter = 0;
    for (const auto& o : trace) {
        const double t = o["t"].toDouble();
        if (o["event"] == "animation-start") {
            // Each bool adds 0 or 1. A start at exactly 16.0 counts as after, while one at exactly
            // 6.0 falls in neither count.
            startsWhileAway += (t > 6.0 && t < 16.0);
            startsAfter += (t >= 16.0);
        }
    }
    EXPECT_EQ(startsWhileAway, 0);
    EXPECT_GT(startsAfter, 0);
}

// A view is pressed, released and tapped by name only as a person could: shown, not under an
// alert or another screen, and released only where a finger is down; otherwise the run fails
// naming the view and why.
TEST(StageDriver, ActsByNameOnlyOnViewsAPersonCouldTouch)
{
    struct Case
    {
        const char* script;
        QStringList options;
        QString why;
    };
    // A raw string keeps the alert's inner quotes, so the alert title is matched exactly as stderr
    // prints it.
    const QString underAlert = R"(it is covered by the alert "Plug in your microphone...")";
    const Case cases[] = {
        // The anchors' talk buttons are hidden on the news desk.
        {"2.0 tap alertButton0\n3.0 press btnTalkQuib\n",
         {},
         "line 2: cannot press btnTalkQuib: it is not shown"},
        {"2.0 tap alertButton0\n3.0 tap btnTalkDorv\n",
         {},
         "line 2: cannot tap btnTalkDorv: it is not shown"},
        // Without a microphone its alert comes first and keeps every touch for itself.
        {"6.5 press btnQuibActions\n", {}, "line 1: cannot press btnQuibActions: " + underAlert},
        {"6.5 tap btnFight\n", {"--window", "800x600"}, "line 1: cannot tap btnFight: " + underAlert},
        {"2.0 tap alertButton0\n3.0 release btnQuibActions\n",
         {},
         "line 2: cannot release btnQuibActions: no finger is down on it"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const auto run = drive(c.script, dir.path() + "/out", c.options);
        // The exit code must be exactly 1, stricter than the non-zero checks used for malformed
        // scripts above.
        EXPECT_EQ(run.exitCode, 1) << c.script;
        EXPECT_TRUE(run.stdErr.contains(c.why)) << c.script << run.stdErr.toStdString();
    }
}

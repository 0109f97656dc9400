// The command lines of the program and the stage driver: help, and every unusable option
// refused with a message that names it and a non-zero status, before any window opens or any
// file is written.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Outcome
{
    int status = -1;
    QString out;
    QString err;
};

Outcome run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProgram(QStringLiteral(VELLUMCAST_BIN_DIR "/") + program);
    p.setArguments(args);
    p.start();
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

struct Case
{
    QStringList args;
    int status;
    QString says; // on standard error (or output, for help)
};

class CommandLine : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.path() + "/a-file";
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        script = dir.path() + "/script.txt";
        QFile s(script);
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        s.write("0.5 quit\n");
    }

    void check(const QString& program, const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE((program + " " + c.args.join(' ')).toStdString());
            const Outcome o = run(program, c.args);
            EXPECT_EQ(o.status, c.status) << o.err.toStdString();
            const QString text = c.status == 0 ? o.out : o.err;
            EXPECT_TRUE(text.contains(c.says)) << text.toStdString();
        }
    }

    QTemporaryDir dir;
    QString file;
    QString script;
};

TEST_F(CommandLine, TheProgramExplainsItselfAndRefusesWhatItCannotUse)
{
    const QString empty = dir.path() + "/empty-bundle";
    QDir().mkpath(empty);
    const QStringList quiet{"--audio-in", "none", "--audio-out", "null", "--home", dir.path() + "/home"};
    check("vellumcast",
          {
              {{"--help"}, 0, "--audio-in <DEVICE>"},
              {{"--help"}, 0, "--version"},
              {{"--version"}, 0, "Vellumcast 1.0\n"},
              {{"-h"}, 0, "--list-audio-devices"},
              {{"--list-audio-devices"}, 0, "Speakers"},
              {{"--bogus"}, 2, "bogus"},
              {{"stray"}, 2, "stray"},
              {{"--device"}, 2, "device"},
              {{"--device", "watch"}, 2, "--device"},
              {{"--home", file}, 2, "--home"},
              {{"--home", ""}, 2, "--home"},
              {{"--home", file + "/below"}, 2, "--home"},
              {{"--bundle", file}, 2, "--bundle"},
              {{"--seed", "twelve"}, 2, "--seed"},
              {{"--badge", "-1"}, 2, "--badge"},
              {{"--open-url", "http://[broken"}, 2, "--open-url"},
              {{"--api-host", " "}, 2, "--api-host"},
              {{"--audio-in", "wav:" + dir.path() + "/missing.wav"}, 2, "missing.wav"},
              {{"--audio-in", "No Such Microphone"}, 2, "--audio-in"},
              {{"--audio-out", "No Such Speaker"}, 2, "--audio-out"},
              {{"--audio-out", "wav:" + dir.path() + "/no/such/folder.wav"}, 2, "no/such/folder.wav"},
              {{"--audio-out", "wav:" + dir.path()}, 2, "--audio-out"},
              {QStringList{"--bundle", dir.path() + "/nowhere"} + quiet, 1, "no bundle folder"},
              // A missing microphone is said on standard error, with what is actually missing.
              {QStringList{"--bundle", dir.path() + "/nowhere"} + quiet, 1,
               "vellumcast: no microphone was chosen (--audio-in none): the anchors will not hear anything"},
              {QStringList{"--bundle", empty} + quiet, 1, "incomplete"},
          });
    // Nothing was written into a home that was refused.
    EXPECT_FALSE(QFile::exists(file + "/below"));
}

// Help, the version and option errors come before any window system is needed: a headless
// shell gets them. Without a display the program says so and fails, instead of aborting.
TEST_F(CommandLine, TheProgramAnswersWithoutADisplay)
{
    const QString home = dir.path() + "/home";
    for (const auto& [args, status] :
         {std::pair{QStringList{"--help"}, 0}, std::pair{QStringList{"--version"}, 0},
          std::pair{QStringList{"--bogus"}, 2}, std::pair{QStringList{"--home", home}, 1}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
            env.remove(QString::fromLatin1(name));
        }
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VELLUMCAST_BIN_DIR "/vellumcast"), args);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        const QByteArray err = p.readAllStandardError();
        EXPECT_EQ(p.exitCode(), status) << err.toStdString();
        const QByteArray out = p.readAllStandardOutput();
        if (args.first() == "--help") {
            EXPECT_TRUE(out.startsWith("Usage: vellumcast"));
        } else if (args.first() == "--version") {
            EXPECT_EQ(out, "Vellumcast 1.0\n");
        } else if (status == 1) {
            EXPECT_TRUE(err.contains("no display (DISPLAY and WAYLAND_DISPLAY are unset)"));
        }
    }
    // Nothing was written before the display was found missing.
    EXPECT_FALSE(QFile::exists(home));
}

TEST_F(CommandLine, TheStageDriverExplainsItselfAndRefusesWhatItCannotUse)
{
    const QString out = dir.path() + "/out";
    check("stage-driver", {
                              {{"--help"}, 0, "--script <FILE>"},
                              {{"-h"}, 0, "swipe NAME"},
                              {{"--help"}, 0, "pick-file PATH"},
                              {{"--help"}, 0, "cancel-file"},
                              {{"--help"}, 0, "type NAME TEXT"},
                              {{"--help"}, 0, "export-movie mp4|avi"},
                              {{"--script", script}, 2, "--out"},
                              {{"--script", script, "--out", out, "--bogus"}, 2, "bogus"},
                              {{"--script", script, "--out", file}, 2, "--out"},
                              {{"--script", script, "--out", out, "--home", file}, 2, "--home"},
                              // An empty home must not fall back to the user's own folders.
                              {{"--script", script, "--out", out, "--home", ""}, 2, "--home"},
                              {{"--script", script, "--out", out, "--seed", "-"}, 2, "--seed"},
                          });
}

// A script or an output the driver cannot use ends the run with a message and a non-zero
// status: it never runs for ever, never reads without end, and never reports success for a
// show whose outputs are missing.
TEST_F(CommandLine, TheStageDriverRefusesEndlessScriptsAndUnwritableOutputs)
{
    const QString out = dir.path() + "/out";
    auto scriptOf = [&](const QString& name, const QByteArray& text) {
        const QString path = dir.path() + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    };
    const QString big = scriptOf("big.txt", QByteArray(2 << 20, '#'));
    std::vector<Case> cases = {
        {{"--script", "/dev/zero", "--out", out}, 2, "/dev/zero"},
        {{"--script", dir.path(), "--out", out}, 2, "must be a file"},
        {{"--script", big, "--out", out}, 2, "larger than"},
        {{"--script", script, "--out", out, "--audio-out", "wav:" + dir.path() + "/no/such/folder.wav"},
         2,
         "--audio-out"},
        {{"--script", script, "--out", out, "--audio-out", "wav:" + dir.path()}, 2, "--audio-out"},
        {{"--script", script, "--out", out, "--audio-out", "wav:/dev/full"}, 1, "/dev/full"},
    };
    const std::pair<const char*, const char*> badLines[] = {
        {"inf quit", "line 2"}, {"nan quit", "line 2"},      {"1e12 quit", "line 2"},
        {"-1 quit", "line 2"},  {"1.0 tap nan 4", "line 2"}, {"1.0 touch-down 1e300 4", "line 2"},
    };
    int i = 0;
    for (const auto& [line, says] : badLines) {
        const QString path =
            scriptOf(QStringLiteral("bad%1.txt").arg(i++), QByteArray("0.1 quit\n") + line + "\n");
        cases.push_back({{"--script", path, "--out", out}, 2, says});
    }
    check("stage-driver", cases);
}

} // namespace

// The program ends cleanly however it is ended (its window closed, Ctrl+Q, SIGTERM from the
// session) from every screen a person can have up. Each run is the real program (the same
// function as its main) against the stand-in server; under the sanitizers a fault in the
// teardown fails the exit status.

#include "ksx/ksxtestsupport.h"
#include "support/wavsamples.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

struct Scene
{
    const char* screen;
    // Launches with the same home before the last one, each ended once its screen is up.
    std::vector<const char*> before;
    // How the stand-in answers from the last launch on: a path under /__ctl/.
    const char* control = nullptr;
};

const std::vector<Scene>& scenes()
{
    static const std::vector<Scene> all{
        {"stage", {}},
        {"grid", {}},
        // The third launch: the news item came and was answered at the second, the grid comes
        // by itself now.
        {"grid-by-itself", {"stored", "news-answered"}},
        {"about", {}},
        {"gallery", {}},
        {"news", {"stored"}},
        {"newsletter", {}},
        {"share-upload", {}, "/__ctl/video?upload=hold"},
        {"replay", {}},
        {"file-picker", {}},
        {"fullscreen-ad", {}},
        {"download", {}, "/__ctl/rule?path=/vadzip/*&delay_ms=60000"},
    };
    return all;
}

// The screen names the scene in a failure's report.
void PrintTo(const Scene& scene, std::ostream* os)
{
    *os << scene.screen;
}

using Case = std::tuple<Scene, const char*>;

std::vector<Case> cases()
{
    std::vector<Case> out;
    for (const Scene& scene : scenes()) {
        for (const char* ending : {"close", "ctrl-q", "sigterm"}) {
            // The file dialog is modal: it takes the keys, and Ctrl+Q does not reach the stage.
            if (std::string(scene.screen) == "file-picker" && std::string(ending) == "ctrl-q") {
                continue;
            }
            out.emplace_back(scene, ending);
        }
    }
    // Full screen, then the session ends it.
    out.emplace_back(scenes()[0], "fullscreen-sigterm");
    out.emplace_back(scenes()[1], "fullscreen-sigterm");
    return out;
}

struct Ended
{
    int status = -1;
    QString err;
};

class ProgramEnds : public ::testing::TestWithParam<Case>
{
  protected:
    Ended run(const char* ending, const char* screen)
    {
        QProcess p;
        p.setProgram(QStringLiteral(VELLUMCAST_BIN_DIR "/lifecycleprobe"));
        p.setArguments({QString::fromLatin1(ending), QString::fromLatin1(screen), "--home", home.path(),
                        "--audio-in", "none", "--audio-out", "null", "--api-host", api.primary,
                        "--fallback-host", api.fallback, "--video-host", api.primary, "--social-host",
                        api.primary, "--seed", "1", "--verbose"});
        p.start();
        const bool ended = p.waitForFinished(180000);
        if (!ended) {
            p.kill();
            p.waitForFinished();
        }
        const QString err = QString::fromUtf8(p.readAllStandardError());
        if (!ended || p.exitStatus() != QProcess::NormalExit) {
            return {-1, err + (ended ? QStringLiteral("\n(the program crashed)")
                                     : QStringLiteral("\n(the program did not end within 3 minutes)"))};
        }
        return {p.exitCode(), err};
    }

    QTemporaryDir home;
    ksxtest::MakerApi api;
};

TEST_P(ProgramEnds, WithStatusZero)
{
    const auto& [scene, ending] = GetParam();
    ASSERT_TRUE(api.isRunning());
    for (const char* screen : scene.before) {
        const Ended earlier = run("sigterm", screen);
        ASSERT_EQ(earlier.status, 0) << screen << ": " << earlier.err.toStdString();
    }
    if (scene.control) {
        api.control(api.primary, QString::fromLatin1(scene.control));
    }
    const Ended last = run(ending, scene.screen);
    EXPECT_EQ(last.status, 0) << last.err.toStdString();
    // The application heard that it terminates: the share session is saved then.
    EXPECT_TRUE(QFile::exists(home.path() + "/Documents/sharingSettings.plist"));
}

INSTANTIATE_TEST_SUITE_P(Lifecycle, ProgramEnds, ::testing::ValuesIn(cases()), [](const auto& info) {
    QString name = QStringLiteral("%1_%2").arg(QString::fromLatin1(std::get<0>(info.param).screen),
                                               QString::fromLatin1(std::get<1>(info.param)));
    return name.remove('-').toStdString();
});

} // namespace

namespace {

// A speaker given as a WAV file gets what was played when the program ends; one that cannot
// be written then (a full disk) is named in an error and the exit status. (A folder that does
// not exist is refused at the start, with the other options.)
TEST(ProgramEndsWithASpeakerFile, WritesItOrSaysWhyNot)
{
    QTemporaryDir home;
    auto run = [&](const QString& speaker, QString* err) {
        QProcess p;
        p.setProgram(QStringLiteral(VELLUMCAST_BIN_DIR "/lifecycleprobe"));
        // Verbose: the program's own messages stay on standard error.
        p.setArguments({"sigterm", "stage", "--home", home.path(), "--audio-in", "none", "--audio-out",
                        "wav:" + speaker, "--api-host", "127.0.0.1:1", "--fallback-host", "127.0.0.1:1",
                        "--seed", "1", "--verbose"});
        p.start();
        EXPECT_TRUE(p.waitForFinished(60000));
        *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QString err;
    const QString speaker = home.filePath("speaker.wav");
    ASSERT_EQ(run(speaker, &err), 0) << err.toStdString();
    const WavSamples heard = WavSamples::read(speaker);
    ASSERT_TRUE(heard.ok);
    EXPECT_EQ(heard.rate, 22050);
    EXPECT_EQ(heard.channels, 1);
    EXPECT_EQ(heard.bits, 16);

    EXPECT_EQ(run(QStringLiteral("/dev/full"), &err), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("/dev/full"))) << err.toStdString();
}

} // namespace

// The TV on the desk, whole program, against the local stand-in of the maker's host: its clips
// follow one another with the news intro as every fourth, the picture on the TV is the clip's,
// and an upload of a show says whether the TV showed ads or the user's own video.

#include "driverrun.h"
#include "ksx/ksxtestsupport.h"
#include "support/testclip.h"
#include "support/wavsamples.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

extern "C" {
#include <libavutil/log.h>
}

using namespace driverrun;

namespace {

// The intro clip, the bundle's clips ("promo_...") and the downloaded ones ("news_...").
bool isTvClip(const QString& name)
{
    return name == "newsIntro" || name.startsWith("promo_") || name.startsWith("news_");
}

class DeskTvScene : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { av_log_set_level(AV_LOG_QUIET); }
    void SetUp() override
    {
        ASSERT_TRUE(api.isRunning());
        mic = dir.filePath("mic.wav");
        // Half a minute of silence as the microphone: the show is recorded with the anchors' own
        // sounds.
        ASSERT_TRUE(WavSamples::write(mic, std::vector<std::int16_t>(22050 * 30, 0)));
    }
    void TearDown() override { api.control(api.primary, "/__ctl/video?reset=1"); }
    DriverRun drive(const QString& script, const QString& out)
    {
        return driverrun::drive(script, out,
                                {"--api-host", api.primary, "--fallback-host", api.fallback, "--video-host",
                                 api.primary, "--audio-in", "wav:" + mic});
    }

    ksxtest::MakerApi api;
    QTemporaryDir dir;
    QString mic;
};

TEST_F(DeskTvScene, ClipsFollowOneAnotherWithTheIntroAsEveryFourth)
{
    const QString out = dir.filePath("clips");
    const DriverRun run = drive("9.5 screenshot tv.png\n40 quit\n", out);
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    // The TV's clips from the end of the stage's intro on, when the TV comes on for good.
    const auto trace = readTrace(out + "/trace.jsonl");
    const auto introOver = firstAfter(trace, "animation-finish", 0, {"app_intro"});
    ASSERT_TRUE(introOver);
    QStringList clips;
    for (const Event& e : select(trace, "animation-start", introOver->t, 40)) {
        if (isTvClip(e.name)) {
            clips << e.name;
        }
    }
    ASSERT_GE(clips.size(), 8) << clips.join(' ').toStdString();
    QStringList ads;
    for (int i = 0; i < clips.size(); ++i) {
        EXPECT_EQ(clips[i] == "newsIntro", i % 4 == 0) << i << ": " << clips.join(' ').toStdString();
        if (i % 4 != 0) {
            ads << clips[i];
        }
    }
    // Every ad in turn: no ad twice in a row while there are others.
    ASSERT_GE(ads.size(), 4);
    for (int i = 1; i < ads.size(); ++i) {
        EXPECT_NE(ads[i], ads[i - 1]) << ads.join(' ').toStdString();
    }

    // The stand-in's grid names its list: the clips came from its archives, in turn.
    EXPECT_TRUE(std::all_of(ads.begin(), ads.end(), [](const QString& a) { return a.startsWith("news_"); }))
        << ads.join(' ').toStdString();
    EXPECT_FALSE(api.control(api.primary, "/__ctl/videoads/log").isEmpty());

    // At 9.5 s the TV shows the first ad's picture: what its clip's frames show, not the desk.
    const auto clipAt = [&](double t) {
        QString name;
        for (const Event& e : select(trace, "animation-start", 0, t)) {
            if (isTvClip(e.name)) {
                name = e.name;
            }
        }
        return name;
    };
    const QString shown = clipAt(9.5);
    ASSERT_TRUE(shown.startsWith("news_")) << shown.toStdString();
    const QImage shot = QImage(out + "/tv.png").convertToFormat(QImage::Format_RGB32);
    const QImage frame =
        QImage(out + "/home/Caches/ksxvad/" + shown + "/f1.jpg").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(frame.isNull());
    const QRect tv(314, 518, 404, 228);
    const QImage onTv = shot.copy(tv);
    const QImage expected = frame.scaled(tv.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The clips move; the frame's middle row stands for its colours on the screen.
    double diff = 0;
    int n = 0;
    for (int x = 20; x < expected.width() - 20; x += 4) {
        const QColor a = onTv.pixelColor(x + (tv.width() - expected.width()) / 2, tv.height() / 2);
        const QColor b = expected.pixelColor(x, expected.height() / 2);
        diff += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        ++n;
    }
    EXPECT_LT(diff / n, 30.0);
}

// The upload tells the maker's host where the TV's picture came from: ads, or a file the user
// chose.
TEST_F(DeskTvScene, AnUploadSaysWhetherTheTvShowedAdsOrTheUsersFile)
{
    const QString movie = dir.filePath("mine.mp4");
    ASSERT_TRUE(testclip::make(movie, 320, 240, 20));
    const QString upload = "11.0 tap recordVideoButton\n"
                           "14.0 tap recordVideoButton\n"
                           "15.0 tap btnShareYoutube\n"
                           "16.0 type usernameView bob\n"
                           "16.1 type passwordView secret\n"
                           "16.2 type titleView Tonight\n"
                           "16.3 type descriptionView The desk.\n"
                           "16.5 tap youtubeShareButton\n"
                           "19.0 quit\n";
    const QString userVideo = QStringLiteral("8 press btnOpenGallery\n9 pick-file %1\n").arg(movie);
    for (const auto& [script, expected] :
         std::vector<std::pair<QString, QString>>{{upload, "AD"}, {userVideo + upload, "FILE"}}) {
        SCOPED_TRACE(expected.toStdString());
        api.control(api.primary, "/__ctl/video?reset=1");
        const QString out = dir.filePath(expected);
        const DriverRun run = drive(script, out);
        ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
        const QJsonArray registrations =
            QJsonDocument::fromJson(api.control(api.primary, "/__ctl/video/registrations")).array();
        ASSERT_EQ(registrations.size(), 1);
        EXPECT_EQ(registrations[0].toObject()["query"].toObject()["newsVideo"].toString(), expected);
    }
}

} // namespace

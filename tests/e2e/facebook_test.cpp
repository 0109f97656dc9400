// Uploading a recorded show to the social network, whole program, against the stand-in that
// plays the network: the login in the "browser" (answered by the stage driver), the comment
// form, the limit check, the upload whose bytes the stand-in keeps, the fan prompt and the
// result; a login that does not complete, after which the show is still there to save; then the
// failure table: each failure is told as specified and the screen still closes.

#include "driverrun.h"
#include "ksx/ksxtestsupport.h"
#include "support/movieprobe.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace driverrun;

namespace {

// Records 6 s of the show without a microphone, stops, and picks the network in the menu.
const QString kToFacebook = "1.0 tap alertButton0\n"
                            "6.0 tap recordVideoButton\n"
                            "12.0 tap recordVideoButton\n"
                            "13.0 tap btnShareFacebook\n";

int count(const std::vector<Event>& trace, const QString& event, const QString& name)
{
    return int(select(trace, event, 0, 1e9, {name}).size());
}

class FacebookScene : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(server.isRunning()); }

    DriverRun run(const QString& script, const QString& name, const QStringList& extra = {},
                  const QString& socialHost = {})
    {
        return drive(script, out(name),
                     QStringList{"--api-host", server.primary, "--fallback-host", server.fallback,
                                 "--social-host", socialHost.isEmpty() ? server.primary : socialHost,
                                 "--seed", "1"} +
                         extra);
    }
    QString out(const QString& name) const { return dir.path() + "/" + name; }
    std::vector<Event> trace(const QString& name) const { return readTrace(out(name) + "/trace.jsonl"); }
    QJsonArray uploads() const
    {
        return QJsonDocument::fromJson(server.control(server.primary, "/__ctl/social/uploads")).array();
    }
    QStringList socialPaths() const
    {
        QStringList paths;
        for (const QJsonValue& r : server.requests(server.primary)) {
            if (r["path"].toString().startsWith("/social/")) {
                paths << r["path"].toString();
            }
        }
        return paths;
    }
    // Nothing stuck: every alert was answered, the share screen closed and the stage is back.
    void expectClosedCleanly(const std::vector<Event>& t)
    {
        EXPECT_EQ(select(t, "alert-shown", 0, 1e9).size(), select(t, "alert-closed", 0, 1e9).size());
        EXPECT_EQ(count(t, "screen-shown", "shareMainView"), count(t, "screen-closed", "shareMainView"));
        EXPECT_GE(count(t, "screen-closed", "shareMainView"), 1);
    }

    ksxtest::MakerApi server;
    QTemporaryDir dir;
};

} // namespace

TEST_F(FacebookScene, ARecordedShowIsUploadedAndTheFanIsAsked)
{
    const auto r = run(kToFacebook + "20.0 screenshot form.png\n"
                                     "21.0 tap btnUploadToFacebook\n"
                                     "25.0 screenshot result.png\n"
                                     "26.0 tap alertButton0\n"
                                     "27.0 quit\n",
                       "upload");
    ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
    const auto t = trace("upload");
    // The login page went to the "browser", which granted it; the program was told on its
    // loopback listener.
    const auto opened = select(t, "url-opened", 13, 14);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].name.contains("/social/dialog/oauth?client_id=")) << opened[0].name.toStdString();
    EXPECT_TRUE(opened[0].name.contains("scope=publish_stream,manage_notifications,user_photos,user_videos"));
    EXPECT_EQ(count(t, "social-login", "granted"), 1);
    EXPECT_EQ(count(t, "view-shown", "facebookBeforeUploadView"), 1);
    EXPECT_EQ(count(t, "view-shown", "facebookUploadFinished"), 1);
    EXPECT_EQ(count(t, "alert-shown", "Become a fan on Facebook?"), 1);

    EXPECT_EQ(socialPaths(), (QStringList{"/social/dialog/oauth", "/social/dialog/oauth/grant",
                                          "/social/method/facebook.video.getUploadLimits",
                                          "/social/graph/me/videos", "/social/method/pages.isFan"}));
    // What the network holds is the movie the program made, byte for byte.
    const QJsonArray up = uploads();
    ASSERT_EQ(up.size(), 1);
    const QJsonObject upload = up[0].toObject();
    EXPECT_EQ(upload["filename"].toString(), "video.mp4");
    EXPECT_EQ(upload["contentType"].toString(), "video/mp4");
    EXPECT_EQ(upload["fields"].toObject()["title"].toString(), "Vellumcast");
    EXPECT_EQ(upload["fields"].toObject()["description"].toString(), "Made with News Desk.\nGet it free!");
    const QByteArray movie = readBytes(out("upload") + "/home/Caches/ksxarc/AR_Video.mp4");
    ASSERT_FALSE(movie.isEmpty());
    EXPECT_EQ(server.control(server.primary, "/__ctl/social/upload?n=0"), movie);

    int completed = 0;
    for (const QJsonObject& e : jsonLines(out("upload") + "/analytics.jsonl")) {
        if (e["event"] == "ShareMenuCompleted") {
            EXPECT_EQ(e["args"].toObject(), (QJsonObject{{"video", "facebook"}}));
            ++completed;
        }
    }
    EXPECT_EQ(completed, 1);
    // The token is kept for the next launch.
    EXPECT_TRUE(readBytes(out("upload") + "/home/Preferences/defaults.plist")
                    .contains("<key>facebook-accessToken</key>"));
}

// A login that does not complete keeps the show: an alert says so and why, its OK brings the
// share menu back, and the same show, converted once, is then saved to the videos folder.
TEST_F(FacebookScene, ALoginThatDoesNotCompleteKeepsTheShowForAnotherTarget)
{
    const struct
    {
        const char* name;
        const char* answer;
        QString why;
        double alertBy; // the alert is up by then
    } cases[] = {
        {"refused", "refuse", "Access was refused on the login page.", 20},
        // Nobody answers the page: the login gives up after five minutes.
        {"ignored", "ignore", "Nobody answered the login page within 5 minutes.", 13 + 300 + 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double t = c.alertBy;
        const auto r = run(kToFacebook + QStringLiteral("%1 screenshot alert.png\n"
                                                        "%2 tap alertButton0\n"
                                                        "%3 tap btnSharePhotos\n"
                                                        "%4 tap shareMessageClose\n"
                                                        "%5 tap alertButton0\n"
                                                        "%6 quit\n")
                                             .arg(t)
                                             .arg(t + 0.5)
                                             .arg(t + 1.5)
                                             .arg(t + 3.5)
                                             .arg(t + 4.5)
                                             .arg(t + 6),
                           c.name, {"--social-login", c.answer});
        ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
        const auto tr = trace(c.name);
        EXPECT_EQ(count(tr, "social-login", c.answer == QLatin1String("refuse") ? "refused" : "ignored"), 1);
        // One alert, with the reason, while the share screen is still up.
        const auto alerts = select(tr, "alert-shown", 13, t);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_TRUE(alerts[0].name.contains("The login to Facebook did not complete. " + c.why))
            << alerts[0].name.toStdString();
        EXPECT_TRUE(select(tr, "screen-closed", 13, t, {"shareMainView"}).empty());
        // Its OK: the menu is back, nothing went up, and the stage is still paused behind it.
        const auto menu = firstAfter(tr, "screen-shown", t, {"preshare"});
        ASSERT_TRUE(menu);
        EXPECT_LT(menu->t, t + 1.0);
        EXPECT_TRUE(uploads().isEmpty());
        EXPECT_TRUE(select(tr, "recording-start", 13, 1e9).empty());

        // The show saved from the menu is the one recorded: converted once, for the network, and
        // the same pictures and length in the videos folder.
        EXPECT_EQ(count(tr, "view-shown", "convertingVideoView"), 1);
        const auto stop = firstAfter(tr, "recording-stop", 0);
        ASSERT_TRUE(stop);
        const QStringList movies = filesUnder(out(c.name) + "/home/Videos", "*.mp4");
        ASSERT_EQ(movies.size(), 1);
        const auto saved = movieprobe::probe(movies[0]);
        ASSERT_TRUE(saved.opened);
        EXPECT_EQ(saved.videoFrames, stop->name.toInt());
        EXPECT_NEAR(saved.audioSeconds, stop->name.toInt() / 10.0, 0.15);
        EXPECT_EQ(readBytes(movies[0]), readBytes(out(c.name) + "/home/Caches/ksxarc/AR_Video.mp4"));
        server.control(server.primary, "/__ctl/reset");
        server.control(server.primary, "/__ctl/social?reset=1");
    }
}

// A login refused, then one that works, in the same share: the show, converted once, goes up,
// and what the network holds is the movie of the show recorded, byte for byte.
TEST_F(FacebookScene, AWorkingLoginAfterARefusedOneUploadsTheSameShow)
{
    // The driver presses "Log in" both times; the stand-in takes the first press as "Cancel".
    ASSERT_EQ(server.control(server.primary, "/__ctl/login?refuse=1"), "1");
    const auto r = run(kToFacebook + "20.0 tap alertButton0\n"
                                     "22.0 tap btnShareFacebook\n"
                                     "30.0 screenshot form.png\n"
                                     "30.5 tap btnUploadToFacebook\n"
                                     "35.0 tap alertButton0\n"
                                     "37.0 quit\n",
                       "again");
    EXPECT_EQ(server.control(server.primary, "/__ctl/login?refuse=0"), "0");
    ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
    const auto t = trace("again");
    const auto alerts = select(t, "alert-shown", 13, 22);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(alerts[0].name.contains(
        "The login to Facebook did not complete. Access was refused on the login page."))
        << alerts[0].name.toStdString();
    EXPECT_EQ(count(t, "view-shown", "convertingVideoView"), 1);
    EXPECT_EQ(count(t, "view-shown", "facebookBeforeUploadView"), 1);
    EXPECT_EQ(count(t, "view-shown", "facebookUploadFinished"), 1);
    EXPECT_EQ(count(t, "alert-shown", "Become a fan on Facebook?"), 1);
    EXPECT_EQ(socialPaths(),
              (QStringList{"/social/dialog/oauth", "/social/dialog/oauth/grant",
                           "/social/dialog/oauth/refuse", "/social/dialog/oauth",
                           "/social/dialog/oauth/grant", "/social/method/facebook.video.getUploadLimits",
                           "/social/graph/me/videos", "/social/method/pages.isFan"}));

    const QJsonArray up = uploads();
    ASSERT_EQ(up.size(), 1);
    const QByteArray movie = readBytes(out("again") + "/home/Caches/ksxarc/AR_Video.mp4");
    ASSERT_FALSE(movie.isEmpty());
    EXPECT_EQ(server.control(server.primary, "/__ctl/social/upload?n=0"), movie);
    const auto stop = firstAfter(t, "recording-stop", 0);
    ASSERT_TRUE(stop);
    const auto uploaded = movieprobe::probe(out("again") + "/home/Caches/ksxarc/AR_Video.mp4");
    ASSERT_TRUE(uploaded.opened);
    EXPECT_EQ(uploaded.videoFrames, stop->name.toInt());
}

// Each failure: its alert, then the way out it offers, and nothing left on screen.
TEST_F(FacebookScene, FailuresAreToldAndTheShareStillCloses)
{
    // A token that the program already holds, so a dead network is met at the first request.
    const QString stored = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                           "<key>facebook-accessToken</key><string>token-from-before</string>"
                           "</dict></plist>\n";
    const struct
    {
        const char* name;
        QString rulePath;
        QList<QPair<QString, QString>> rule;
        QString alert;
        QString afterAlert;
        bool noNetwork = false;
    } cases[] = {
        // First, so that the stand-in's held answer runs out while the other cases run. The driver
        // holds the clock 3 s for it, the stand-in holds it 9 s: the tap comes well before.
        {"cancelled",
         "/social/graph/me/videos",
         {{"delay_ms", "9000"}},
         "",
         // The upload hangs; its close button cancels it, the form comes back and closes.
         "24.0 tap facebookCancelUploadButton\n26.0 tap btnCloseFacebookForm\n"},
        {"expired",
         "/social/method/facebook.video.getUploadLimits",
         {{"body", R"({"error_code":102,"error_msg":"Session key invalid or no longer valid"})"},
          {"content_type", "application/json"}},
         "Your session has expired. Please login.",
         "26.0 tap alertButton0\n"},
        {"server-error",
         "/social/graph/me/videos",
         {{"status", "500"}},
         "Error 500: The server answered with status 500",
         // Retry goes through the limit check and fails again; then Cancel.
         "26.0 tap alertButton1\n28.0 tap alertButton0\n"},
        {"no-network",
         "",
         {},
         "Error -1009: The Internet connection appears to be offline.",
         "26.0 tap alertButton0\n",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.control(server.primary, "/__ctl/reset");
        server.control(server.primary, "/__ctl/social?reset=1");
        if (!c.rulePath.isEmpty()) {
            server.rule(server.primary, c.rulePath, c.rule);
        }
        QString socialHost;
        if (c.noNetwork) {
            QDir().mkpath(out(c.name) + "/home/Preferences");
            QFile prefs(out(c.name) + "/home/Preferences/defaults.plist");
            ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
            prefs.write(stored.toUtf8());
            prefs.close();
            socialHost = QStringLiteral("127.0.0.1:%1").arg(ksxtest::refusedPort());
        }
        const auto r = run(kToFacebook + "21.0 tap btnUploadToFacebook\n" + c.afterAlert + "30.0 quit\n",
                           c.name, {}, socialHost);
        ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
        const auto t = trace(c.name);
        if (!c.alert.isEmpty()) {
            EXPECT_GE(count(t, "alert-shown", c.alert), 1) << c.alert.toStdString();
        }
        expectClosedCleanly(t);
        EXPECT_EQ(count(t, "view-shown", "facebookUploadFinished"), 0);
    }
}

// The network sends the upload's limit check on to another host with its form (307): the form
// holds the access token, so it is not sent there; the person is told why, and Cancel ends the
// share.
TEST_F(FacebookScene, ACallSentOnToAnotherHostKeepsItsTokenAndTheAlertSaysWhy)
{
    const QString limits = "/social/method/facebook.video.getUploadLimits";
    server.rule(server.primary, limits,
                {{"redirect", server.url(server.fallback, limits)}, {"status", "307"}});
    const auto r = run(kToFacebook + "21.0 tap btnUploadToFacebook\n"
                                     "26.0 tap alertButton0\n"
                                     "30.0 quit\n",
                       "elsewhere");
    ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
    const auto t = trace("elsewhere");
    const auto alerts = select(t, "alert-shown", 21.0, 26.0);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(
        alerts[0].name.startsWith("Error -1: The server sent the request on to another host (http://" +
                                  server.fallback + ")") &&
        alerts[0].name.contains("password or token"))
        << alerts[0].name.toStdString();
    expectClosedCleanly(t);
    EXPECT_EQ(count(t, "view-shown", "facebookUploadFinished"), 0);

    ASSERT_EQ(server.arrived(server.primary, limits).size(), 1);
    EXPECT_TRUE(
        server.arrived(server.primary, limits)[0].toObject()["body"].toString().contains("access_token="));
    EXPECT_TRUE(server.arrived(server.fallback, limits).isEmpty());
    EXPECT_TRUE(uploads().isEmpty());
}

// The video service's result offers its link to the social network: a login, the feed panel
// published, the post as the stand-in received it, the fan prompt and the video service's result
// again.
TEST_F(FacebookScene, AVideoServiceLinkIsPostedToTheFeed)
{
    const auto r = run("1.0 tap alertButton0\n" + driverrun::youTubeUploadScene() +
                           "14.5 tap alertButton0\n"
                           "15.0 tap buttonPostToFacebook\n"
                           "17.0 screenshot feed.png\n"
                           "17.5 tap socialDialogPublish\n"
                           "19.0 tap alertButton0\n"
                           "20.0 tap buttonCloseYouTubeFinished\n"
                           "21.0 quit\n",
                       "link", {"--video-host", server.primary});
    ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
    const auto t = trace("link");
    EXPECT_EQ(count(t, "social-login", "granted"), 1);
    EXPECT_EQ(count(t, "view-shown", "socialFeedDialog"), 1);
    EXPECT_EQ(count(t, "view-closed", "socialFeedDialog"), 1);
    EXPECT_EQ(count(t, "alert-shown", "Become a fan on Facebook?"), 1);
    // The video service's result is back after the post, and closes the share.
    const auto again = select(t, "view-shown", 17.5, 19.0, {"uploadYouTubeFinished"});
    EXPECT_EQ(again.size(), 1u);
    expectClosedCleanly(t);

    const QJsonArray posts =
        QJsonDocument::fromJson(server.control(server.primary, "/__ctl/social/posts")).array();
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject post = posts[0].toObject();
    EXPECT_EQ(post["actionType"].toString(), "publishMedia");
    EXPECT_EQ(
        QJsonDocument::fromJson(post["action_links"].toString().toUtf8()).array(),
        (QJsonArray{QJsonObject{{"text", "Vellumcast"}, {"href", "http://www.example.com/vellumcast"}}}));
    const QJsonObject attachment = QJsonDocument::fromJson(post["attachment"].toString().toUtf8()).object();
    EXPECT_EQ(attachment["name"].toString(), "Tonight on the desk");
    EXPECT_TRUE(attachment["href"].toString().contains("/watch?v="))
        << attachment["href"].toString().toStdString();
    EXPECT_EQ(attachment["caption"], attachment["href"]);
    EXPECT_EQ(attachment["description"].toString().toStdString(),
              "Two anchors, one story.\nMade with News Desk.\nGet it free!");
    const QJsonObject media = attachment["media"].toArray().at(0).toObject();
    EXPECT_EQ(media["type"].toString(), "flash");
    EXPECT_FALSE(media["imgsrc"].toString().isEmpty());
    EXPECT_TRUE(media["swfsrc"].toString().endsWith("&autoplay=1"))
        << media["swfsrc"].toString().toStdString();
    EXPECT_TRUE(uploads().isEmpty());
}

// The post the network keeps holds the description typed for the video service and the maker's
// promotion on the lines after it; with nothing typed, the promotion alone, from its first line.
TEST_F(FacebookScene, ThePostedTextKeepsTheCommentAndThePromotionApart)
{
    const QString typed = "12.3 type descriptionView Two anchors, one story.\n";
    const struct
    {
        QString name;
        bool comment;
        QString description;
    } cases[] = {
        {"comment", true, "Two anchors, one story.\nMade with News Desk.\nGet it free!"},
        {"none", false, "Made with News Desk.\nGet it free!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QString scene = driverrun::youTubeUploadScene();
        ASSERT_TRUE(scene.contains(typed));
        if (!c.comment) {
            scene.remove(typed);
        }
        const auto r = run("1.0 tap alertButton0\n" + scene +
                               "14.5 tap alertButton0\n"
                               "15.0 tap buttonPostToFacebook\n"
                               "17.5 tap socialDialogPublish\n"
                               "19.0 quit\n",
                           c.name, {"--video-host", server.primary});
        ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
        const QJsonArray posts =
            QJsonDocument::fromJson(server.control(server.primary, "/__ctl/social/posts")).array();
        ASSERT_FALSE(posts.isEmpty());
        const QJsonObject attachment =
            QJsonDocument::fromJson(posts.last().toObject()["attachment"].toString().toUtf8()).object();
        EXPECT_EQ(attachment["description"].toString().toStdString(), c.description.toStdString());
    }
}

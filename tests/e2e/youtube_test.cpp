// Uploading a recorded show to the video service, whole program, against the local stand-in:
// the form, the upload, the registration with the maker's host and the result view; and every
// failure of the service, each ending on the form with its alert and a screen that still closes.

#include "driverrun.h"
#include "ksx/ksxtestsupport.h"
#include "support/mailfile.h"
#include "support/wavsamples.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <sys/stat.h>

using namespace driverrun;

namespace {

class YouTubeScene : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // An assertion failing in SetUp stops the test before its body runs.
        ASSERT_TRUE(api.isRunning());
        mic = dir.filePath("mic.wav");
        // Half a minute of silence as the microphone: the show is recorded with the anchors' own
        // sounds.
        ASSERT_TRUE(WavSamples::write(mic, std::vector<std::int16_t>(22050 * 30, 0)));
    }
    void TearDown() override
    {
        api.control(api.primary, "/__ctl/video?reset=1");
        api.control(api.primary, "/__ctl/social?reset=1");
    }

    DriverRun drive(const QString& script, const QString& out)
    {
        return driverrun::drive(script, out,
                                {"--api-host", api.primary, "--fallback-host", api.fallback, "--video-host",
                                 api.primary, "--audio-in", "wav:" + mic});
    }
    QJsonArray controlJson(const QString& path) const
    {
        // QJsonDocument::array gives an empty array when the answer is not a JSON array, so an
        // unreadable answer looks like no entries.
        return QJsonDocument::fromJson(api.control(api.primary, path)).array();
    }
    // Only the permission bits are kept (mask 0777); a file that cannot be stat'ed gives 0, so a
    // missing file fails the 0600 checks instead of passing them.
    static unsigned modeOf(const QString& path)
    {
        struct stat st = {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
    }

    ksxtest::MakerApi api;
    QTemporaryDir dir;
    QString mic;
};

} // namespace

TEST_F(YouTubeScene, TheMovieIsUploadedRegisteredAndItsLinkOffered)
{
    const QString out = dir.filePath("upload");
    // youTubeUploadScene() supplies the script up to the upload; this test adds a screenshot of
    // the result at 14.0 and dismisses the rating alert at 14.5.
    const auto r = drive(youTubeUploadScene() + "14.0 screenshot result.png\n"
                                                "14.5 tap alertButton0\n"
                                                "15.0 quit\n",
                         out);
    ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
    const auto trace = readTrace(out + "/trace.jsonl");
    EXPECT_TRUE(traced(trace, "view-shown", "youtubeupload"));
    EXPECT_TRUE(traced(trace, "view-shown", "youTubeUploadProgress"));
    const auto result = firstAfter(trace, "view-shown", 0, {"uploadYouTubeFinished"});
    ASSERT_TRUE(result);
    // The result view must already be up before the screenshot at 14.0.
    EXPECT_LT(result->t, 14.0);
    EXPECT_TRUE(traced(trace, "alert-shown", "Please rate it on our website!"));
    // The 0 to 1e9 window covers the whole trace: no alert named Error at any time.
    EXPECT_TRUE(select(trace, "alert-shown", 0, 1e9, {"Error"}).empty());

    // The movie reached the service whole.
    const QStringList movies = filesUnder(out + "/home", "AR_Video.*");
    ASSERT_EQ(movies.size(), 1);
    QFile movie(movies[0]);
    ASSERT_TRUE(movie.open(QIODevice::ReadOnly));
    const QByteArray bytes = movie.readAll();
    const QJsonArray uploads = controlJson("/__ctl/video/uploads");
    ASSERT_EQ(uploads.size(), 1);
    const QJsonObject upload = uploads[0].toObject();
    EXPECT_EQ(upload["movieSha1"].toString(),
              QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    EXPECT_EQ(upload["slug"].toString(), QFileInfo(movies[0]).fileName());
    EXPECT_EQ(upload["user"].toString(), "bob");
    EXPECT_TRUE(upload["entry"].toString().contains("Tonight on the desk"));
    EXPECT_TRUE(upload["entry"].toString().contains("Two anchors, one story."));

    // The registration: the watch page, signed, with the uploaded entry as its body.
    const QJsonArray registrations = controlJson("/__ctl/video/registrations");
    ASSERT_EQ(registrations.size(), 1);
    const QJsonObject reg = registrations[0].toObject();
    EXPECT_TRUE(reg["signatureValid"].toBool());
    EXPECT_EQ(reg["method"].toString(), "POST");
    EXPECT_EQ(reg["family"].toString(), "iPad");
    const QJsonObject query = reg["query"].toObject();
    const QString watch = "http://" + api.primary + "/watch?v=" + upload["id"].toString();
    EXPECT_EQ(query["videoUrl"].toString(), watch);
    // Each of these query fields must be present and non-empty; addOns only has to be present, and
    // appname must be absent.
    for (const char* field : {"did", "lc", "v", "model", "sig"})
        EXPECT_FALSE(query[field].toString().isEmpty()) << field;
    EXPECT_TRUE(query.contains("addOns"));
    EXPECT_FALSE(query.contains("appname"));
    EXPECT_EQ(query["newsVideo"].toString(), "AD") << "what the desk's TV showed: no video of the user's";
    EXPECT_TRUE(reg["body"].toString().contains(watch));
    EXPECT_TRUE(reg["body"].toString().contains("rel='self'"));
    // The body carries the watch link and a rel='self' link, under a content type that is not
    // JSON.
    EXPECT_FALSE(reg["contentType"].toString().contains("json"));

    // Kept for the next time, for its owner's eyes only.
    EXPECT_EQ(modeOf(out + "/home/Documents/kCredentialsFilename"), 0600u);
}

TEST_F(YouTubeScene, ClosingTheResultEndsTheShareAndTheLinkCanBeMailed)
{
    const QString out = dir.filePath("close");
    // After the result: the link is mailed, the mail sheet closed, then the result closed, which
    // ends the share.
    const auto r = drive(youTubeUploadScene() + "14.5 tap alertButton0\n"
                                                "15.0 tap buttonSendViaEmail\n"
                                                "16.0 tap shareMessageClose\n"
                                                "17.0 tap buttonCloseYouTubeFinished\n"
                                                "18.0 quit\n",
                         out);
    ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
    const auto trace = readTrace(out + "/trace.jsonl");
    EXPECT_TRUE(traced(trace, "view-closed", "uploadYouTubeFinished"));
    EXPECT_TRUE(traced(trace, "screen-closed", "shareMainView"));
    int youtube = 0;
    for (const QJsonObject& e : jsonLines(out + "/analytics.jsonl"))
        youtube +=
            e["event"] == "ShareMenuCompleted" && e["args"].toObject() == QJsonObject{{"video", "youtube"}};
    EXPECT_EQ(youtube, 1);
    // The mail is written as an .eml file in the Outbox; its Subject is decoded and its first part
    // must hold the watch link.
    const QStringList mails = filesUnder(out + "/home/Documents/Outbox", "*.eml");
    ASSERT_EQ(mails.size(), 1);
    const MailFile mail = MailFile::read(mails[0]);
    ASSERT_TRUE(mail.ok);
    EXPECT_EQ(mail.decodedHeader("Subject"), "Tonight on the desk");
    ASSERT_FALSE(mail.parts.isEmpty());
    EXPECT_TRUE(mail.parts[0].content.contains("/watch?v=")) << mail.parts[0].content.toStdString();
}

TEST_F(YouTubeScene, TheLinkIsPostedToTheSocialNetworkAndTheResultComesBack)
{
    const QString out = dir.filePath("post");
    const auto r =
        driverrun::drive(youTubeUploadScene() + "14.5 tap alertButton0\n"
                                                "15.0 tap buttonPostToFacebook\n"
                                                "17.0 tap socialDialogPublish\n"
                                                "18.0 tap alertButton0\n"
                                                "19.0 tap buttonCloseYouTubeFinished\n"
                                                "20.0 quit\n",
                         out,
                         {"--api-host", api.primary, "--fallback-host", api.fallback, "--video-host",
                          api.primary, "--social-host", api.primary, "--audio-in", "wav:" + mic});
    ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
    const auto trace = readTrace(out + "/trace.jsonl");
    // Login granted after the post button, feed dialog shown, the result back after publishing at
    // 17.0, and the share closed after 19.0.
    EXPECT_TRUE(firstAfter(trace, "social-login", 15.0, {"granted"}).has_value());
    EXPECT_TRUE(firstAfter(trace, "view-shown", 15.0, {"socialFeedDialog"}).has_value());
    // After the post the video's result is on screen again, until it is closed.
    EXPECT_TRUE(firstAfter(trace, "view-shown", 17.0, {"uploadYouTubeFinished"}).has_value());
    EXPECT_TRUE(firstAfter(trace, "screen-closed", 19.0, {"shareMainView"}).has_value());

    const QJsonArray uploads = controlJson("/__ctl/video/uploads");
    ASSERT_EQ(uploads.size(), 1);
    const QString id = uploads[0].toObject()["id"].toString();
    const QJsonArray posts = controlJson("/__ctl/social/posts");
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject attachment =
        QJsonDocument::fromJson(posts[0].toObject()["attachment"].toString().toUtf8()).object();
    const QString watch = "http://" + api.primary + "/watch?v=" + id;
    EXPECT_EQ(attachment["name"].toString(), "Tonight on the desk");
    EXPECT_EQ(attachment["caption"].toString(), watch);
    EXPECT_EQ(attachment["href"].toString(), watch);
    const QJsonObject media = attachment["media"].toArray().at(0).toObject();
    // The picture and player addresses are built from the same upload id as the watch link; the
    // player's must end in &autoplay=1.
    EXPECT_EQ(media["imgsrc"].toString(), "http://" + api.primary + "/vi/" + id + "/0.jpg");
    EXPECT_TRUE(media["swfsrc"].toString().startsWith("http://" + api.primary + "/v/" + id));
    EXPECT_TRUE(media["swfsrc"].toString().endsWith("&autoplay=1"));
}

// A login for the link's post that does not complete (refused, or no browser to show its page)
// is told, and leaves the person on the video's result, whose link can still be mailed or the
// share closed.
TEST_F(YouTubeScene, AFailedLoginForTheLinkKeepsTheResultOnScreen)
{
    // Each case pairs the --social-login answer with the word the trace records and the reason the
    // alert must give after its fixed opening.
    const struct
    {
        const char* answer;
        const char* traced;
        QString why;
    } cases[] = {
        {"refuse", "refused", "Access was refused on the login page."},
        {"nobrowser", "no browser", "No web browser could be opened to log in."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const QString out = dir.filePath(c.answer);
        const auto r = driverrun::drive(youTubeUploadScene() + "14.5 tap alertButton0\n"
                                                               "15.0 tap buttonPostToFacebook\n"
                                                               "16.0 tap alertButton0\n"
                                                               "17.0 tap buttonCloseYouTubeFinished\n"
                                                               "18.0 quit\n",
                                        out,
                                        {"--api-host", api.primary, "--fallback-host", api.fallback,
                                         "--video-host", api.primary, "--social-host", api.primary,
                                         "--audio-in", "wav:" + mic, "--social-login", c.answer});
        ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
        const auto trace = readTrace(out + "/trace.jsonl");
        EXPECT_TRUE(firstAfter(trace, "social-login", 15.0, {c.traced}).has_value());
        // One alert, that says why.
        const auto alerts = select(trace, "alert-shown", 15.0, 16.0);
        // Exactly one alert between the post button at 15.0 and its dismissal at 16.0.
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_TRUE(alerts[0].name.startsWith("The login to Facebook did not complete. " + c.why))
            << alerts[0].name.toStdString();
        // Its OK brings the result back; the share ends only when the result is closed.
        EXPECT_TRUE(select(trace, "screen-closed", 15.0, 17.0, {"shareMainView"}).empty());
        EXPECT_EQ(select(trace, "view-shown", 16.0, 17.0, {"uploadYouTubeFinished"}).size(), 1u);
        EXPECT_TRUE(firstAfter(trace, "screen-closed", 17.0, {"shareMainView"}).has_value());
        EXPECT_TRUE(controlJson("/__ctl/social/posts").isEmpty());
        api.control(api.primary, "/__ctl/video?reset=1");
        api.control(api.primary, "/__ctl/social?reset=1");
    }
}

TEST_F(YouTubeScene, AServiceThatCannotBeReachedIsToldInTheConnectionsWords)
{
    const QString out = dir.filePath("unreachable");
    // The video host is a loopback port from refusedPort(), so the connection is refused and the
    // alert has to say so in those words.
    const auto r = driverrun::drive(
        youTubeUploadScene() + "14.0 tap alertButton0\n"
                               "15.0 tap youtubeCloseButton\n"
                               "16.0 quit\n",
        out,
        {"--api-host", api.primary, "--fallback-host", api.fallback, "--video-host",
         QStringLiteral("127.0.0.1:%1").arg(ksxtest::refusedPort()), "--audio-in", "wav:" + mic});
    ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
    const auto trace = readTrace(out + "/trace.jsonl");
    // The first alert from 12.5 on is taken to be the upload's.
    const auto shown = firstAfter(trace, "alert-shown", 12.5);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->name.contains("refused", Qt::CaseInsensitive)) << shown->name.toStdString();
    EXPECT_TRUE(firstAfter(trace, "view-shown", 12.5, {"youtubeupload"}).has_value());
    EXPECT_TRUE(firstAfter(trace, "screen-closed", 15.0, {"shareMainView"}).has_value());
    // The failed upload was never registered.
    EXPECT_TRUE(controlJson("/__ctl/video/registrations").isEmpty());
}

// The service sends the sign-in on to another host with its form (307): the form holds the
// password, so it is not sent there, and the person is told why on the form they filled in.
TEST_F(YouTubeScene, ASignInSentOnToAnotherHostIsNotSentThereAndTheAlertSaysWhy)
{
    api.rule(api.primary, "/accounts/login",
             {{"redirect", api.url(api.fallback, "/accounts/login")}, {"status", "307"}});
    const QString out = dir.filePath("signin-elsewhere");
    const auto r = drive(youTubeUploadScene() + "14.0 tap alertButton0\n"
                                                "15.0 tap youtubeCloseButton\n"
                                                "16.0 quit\n",
                         out);
    ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
    const auto trace = readTrace(out + "/trace.jsonl");
    const auto alerts = select(trace, "alert-shown", 12.5, 14.0);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(alerts[0].name.contains("another host (http://" + api.fallback + ")") &&
                alerts[0].name.contains("password or token"))
        << alerts[0].name.toStdString();
    // The form is shown exactly once between 12.5 and 15.0.
    EXPECT_EQ(select(trace, "view-shown", 12.5, 15.0, {"youtubeupload"}).size(), 1u);
    EXPECT_TRUE(firstAfter(trace, "screen-closed", 15.0, {"shareMainView"}).has_value());

    // The password went to the service's own host only; nothing was uploaded or registered.
    const QJsonArray own = api.arrived(api.primary, "/accounts/login");
    // Exactly one sign-in arrived at the primary host, carrying the password; none arrived at the
    // fallback.
    ASSERT_EQ(own.size(), 1);
    EXPECT_TRUE(own[0].toObject()["body"].toString().contains("password=secret"));
    EXPECT_TRUE(api.arrived(api.fallback, "/accounts/login").isEmpty());
    EXPECT_TRUE(controlJson("/__ctl/video/uploads").isEmpty());
    EXPECT_TRUE(controlJson("/__ctl/video/registrations").isEmpty());
}

struct Failure
{
    const char* name;
    const char* script; // /__ctl/video query
    const char* alert;  // nullptr: none (a stop)
};

// Lets googletest print a case by its name.
void PrintTo(const Failure& f, std::ostream* os)
{
    *os << f.name;
}

class YouTubeFailure : public YouTubeScene, public ::testing::WithParamInterface<Failure>
{
};

TEST_P(YouTubeFailure, EndsOnTheFormWithItsAlertAndTheScreenStillCloses)
{
    const Failure& f = GetParam();
    api.control(api.primary, QStringLiteral("/__ctl/video?") + f.script);
    const QString out = dir.filePath(f.name);
    // A held upload keeps the clock a moment, then lets the stop come.
    const QString afterUpload = f.alert ? "14.0 tap alertButton0\n" : "13.5 tap buttonStopUploading\n";
    const auto r = drive(youTubeUploadScene() + afterUpload +
                             "15.0 screenshot form.png\n"
                             "15.5 tap youtubeCloseButton\n"
                             "16.0 quit\n",
                         out);
    api.control(api.primary, "/__ctl/video?release=1");
    ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
    const auto trace = readTrace(out + "/trace.jsonl");
    // A case with an alert needs that exact text first from 12.5 on; a stop needs no alert at all.
    if (f.alert) {
        const auto shown = firstAfter(trace, "alert-shown", 12.5);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->name, f.alert);
    } else {
        EXPECT_FALSE(firstAfter(trace, "alert-shown", 12.5).has_value());
    }
    // The form again, then the share menu: nothing is left on the screen.
    EXPECT_EQ(select(trace, "view-shown", 12.5, 15.0, {"youtubeupload"}).size(), 1u);
    // The result view never appears for any failure.
    EXPECT_FALSE(traced(trace, "view-shown", "uploadYouTubeFinished"));
    EXPECT_TRUE(firstAfter(trace, "screen-closed", 15.0, {"shareMainView"}).has_value());
    // Closing the form brings back the preshare screen.
    EXPECT_TRUE(firstAfter(trace, "screen-shown", 15.0, {"preshare"}).has_value());
    EXPECT_TRUE(controlJson("/__ctl/video/registrations").isEmpty());
    // The credentials file is there with mode 0600 in each case, the refused sign-in included.
    EXPECT_EQ(modeOf(out + "/home/Documents/kCredentialsFilename"), 0600u);
}

// Seven cases; each instance is named after its Failure's name.
INSTANTIATE_TEST_SUITE_P(
    Service, YouTubeFailure,
    ::testing::Values(
        Failure{"BadCredentials", "signin=BadAuthentication", "Wrong username or password"},
        Failure{"Captcha", "signin=CaptchaRequired", "Cannot upload at the moment. Try again in 10 sec."},
        Failure{"Unlinked", "upload=NoLinkedYouTubeAccount",
                "Cannot upload because your Google account is not connected with a YouTube account."},
        Failure{"OtherCode", "upload=RateLimited", "Error while uploading to YouTube"},
        Failure{"ServerError", "upload=status:500", "The video service answered 500 Internal Server Error."},
        Failure{"MalformedEntry", "upload=malformed", "The video service's answer could not be read."},
        Failure{"StopMidway", "upload=hold", nullptr}),
    [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

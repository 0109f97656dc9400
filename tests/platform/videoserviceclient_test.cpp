// The desktop video-service client against the local stand-in: the sign-in, the upload with its
// progress, the entry's links, each way it can fail, a retry and a cancel; and the reading of
// the service's XML answers.

#include "ksx/ksxtestsupport.h"
#include "platform/social/desktopvideoserviceclient.h"
#include "platform/social/serviceanswers.h"
#include "support/virtualtime.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

using platform::DesktopVideoServiceClient;
using platform::VideoUploadEntry;
using platform::VideoUploadResult;

// Each test gets a running ksxtest::MakerApi, a temporary folder holding a movie of random bytes,
// and a fresh client aimed at the primary host. upload() drives one insertEntry to its result and
// records every progress report in order.
class VideoServiceClientTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A fatal failure in SetUp stops gtest from running the test body, so no test runs against
        // a server that is not up.
        ASSERT_TRUE(api.isRunning());
        // The host is set on the class, not on the client. The refused-port test changes it after
        // the client exists, and its next upload goes to the new host.
        DesktopVideoServiceClient::setHost(api.primary);
        client = std::make_unique<DesktopVideoServiceClient>();
        // The upload test checks that the server received exactly these 98 'k' characters.
        client->setDeveloperKey(QString(98, QLatin1Char('k')));
        // 300 KiB of random bytes, so the SHA-1 check after an upload matches only if every byte
        // arrives in order. Qt::Uninitialized skips a zero fill that the loop would overwrite
        // anyway.
        movie = QByteArray(300 * 1024, Qt::Uninitialized);
        for (char& c : movie)
            c = char(QRandomGenerator::global()->bounded(256));
        // f closes when SetUp returns, so the whole movie is on disk before any test uploads it.
        QFile f(dir.filePath("AR_Video.mp4"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(movie);
    }
    void TearDown() override
    {
        // Clears the /__ctl/video state this test scripted (hold, status codes, recorded uploads)
        // before the client goes away.
        api.control(api.primary, "/__ctl/video?reset=1");
        client.reset();
        // Nothing spins the event loop after a test. Without this, objects queued with deleteLater
        // would outlive the fixture and the client that owned them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The title holds <, &, > and double quotes. The first test can then read the entry XML back
    // and check that the same text comes out, which shows the client escaped it.
    VideoUploadEntry entry() const
    {
        VideoUploadEntry e;
        e.title = "Show <&> \"tonight\"";
        e.description = "Words";
        e.category = "Film";
        e.keywords = {"Vellumcast", "Quib"};
        e.filePath = dir.filePath("AR_Video.mp4");
        e.mimeType = "video/mp4";
        e.slug = "AR_Video.mp4";
        return e;
    }

    // Runs one upload to its end (or until `atMostMs`); nullopt when it never ended.
    std::optional<VideoUploadResult> upload(const VideoUploadEntry& e, int atMostMs = 10000)
    {
        // Stays nullopt when waitUntil gives up before the finish callback runs. Callers then fail
        // on ASSERT_TRUE(r).
        std::optional<VideoUploadResult> result;
        progress.clear();
        // The ticket is kept in the fixture so a test can cancel the upload. Each progress call
        // appends one (sent, total) pair.
        ticket = client->insertEntry(
            e, client->uploadUrlForUser("default"),
            [this](qint64 sent, qint64 total) { progress << qMakePair(sent, total); },
            [&result](const VideoUploadResult& r) { result = r; });
        (void)ksxtest::waitUntil([&] { return result.has_value(); }, atMostMs);
        return result;
    }

    ksxtest::MakerApi api;
    QTemporaryDir dir;
    QByteArray movie;
    std::unique_ptr<DesktopVideoServiceClient> client;
    QList<QPair<qint64, qint64>> progress;
    // 0 until the first insertEntry stores a real ticket.
    platform::VideoServiceClient::Ticket ticket = 0;
};

} // namespace

TEST_F(VideoServiceClientTest, AnUploadDeliversTheWholeMovieAndReadsTheEntrysLinks)
{
    client->setUserCredentials("bob", "pw");
    const auto r = upload(entry());
    ASSERT_TRUE(r);
    // On failure, prints the client's description so the reason is visible.
    ASSERT_TRUE(r->ok) << qPrintable(r->errorUserInfo.value("NSLocalizedDescription").toString());
    EXPECT_TRUE(r->firstLink.startsWith("http://" + api.primary + "/watch?v=")) << qPrintable(r->firstLink);
    EXPECT_TRUE(r->selfLink.startsWith("http://" + api.primary + "/feeds/api/users/default/uploads/"));
    // The self link must be one the client read from the entry XML the server returned.
    EXPECT_TRUE(r->entryXml.contains(r->selfLink));

    // Progress reports never go backwards, and the last one reaches its total.
    ASSERT_FALSE(progress.isEmpty());
    for (qsizetype i = 1; i < progress.size(); ++i)
        EXPECT_GE(progress[i].first, progress[i - 1].first);
    EXPECT_EQ(progress.last().first, progress.last().second) << "the last report is the whole request";
    // The total counts the whole request body, so it is more than the 300 KiB movie alone.
    EXPECT_GT(progress.last().second, movie.size());

    // What the server recorded: exactly one upload, with a hash, type, slug, user and key that
    // match what the fixture sent.
    const QJsonArray uploads =
        QJsonDocument::fromJson(api.control(api.primary, "/__ctl/video/uploads")).array();
    ASSERT_EQ(uploads.size(), 1);
    const QJsonObject u = uploads[0].toObject();
    EXPECT_EQ(u["movieSha1"].toString(), QCryptographicHash::hash(movie, QCryptographicHash::Sha1).toHex());
    EXPECT_EQ(u["movieType"].toString(), "video/mp4");
    EXPECT_EQ(u["slug"].toString(), "AR_Video.mp4");
    EXPECT_EQ(u["user"].toString(), "bob");
    EXPECT_EQ(u["developerKey"].toString(), QString(98, QLatin1Char('k')));
    // The entry is a document the service can read back, whatever the title holds.
    QXmlStreamReader xml(u["entry"].toString());
    QString title;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("title"))
            title = xml.readElementText();
    }
    EXPECT_FALSE(xml.hasError()) << qPrintable(xml.errorString());
    EXPECT_EQ(title, "Show <&> \"tonight\"");
}

TEST_F(VideoServiceClientTest, EachFailureComesWithTheServicesCodeOrADescription)
{
    // One row per failure: the /__ctl/video query that scripts it, the user to sign in as, the
    // code expected under "error", and words expected in the description.
    const struct
    {
        const char* script; // /__ctl/video query
        const char* user;
        const char* code;  // "" when none is expected
        const char* words; // in the description
    } cases[] = {
        {"signin=BadAuthentication", "bob", "BadAuthentication", "403"},
        {"signin=CaptchaRequired", "bob", "CaptchaRequired", "403"},
        {"upload=NoLinkedYouTubeAccount", "bob", "NoLinkedYouTubeAccount", "403"},
        {"upload=status:500", "bob", "", "500"},
        {"upload=malformed", "bob", "", "could not be read"},
        // Without a user the upload is anonymous, which this service refuses.
        {"", "", "TokenInvalid", "401"},
    };
    for (const auto& c : cases) {
        // Resets before each case so the scripts of earlier rows do not pile up.
        api.control(api.primary, "/__ctl/video?reset=1");
        api.control(api.primary, QStringLiteral("/__ctl/video?") + c.script);
        client->setUserCredentials(c.user, "pw");
        const auto r = upload(entry());
        ASSERT_TRUE(r) << c.script;
        EXPECT_FALSE(r->ok) << c.script;
        // For an expected code of "", a missing "error" key also passes, since value() then gives
        // an invalid QVariant whose toString() is empty.
        EXPECT_EQ(r->errorUserInfo.value("error").toString(), c.code) << c.script;
        EXPECT_TRUE(r->errorUserInfo.value("NSLocalizedDescription").toString().contains(c.words))
            << c.script << ": " << qPrintable(r->errorUserInfo.value("NSLocalizedDescription").toString());
    }
}

// Two failures of different kinds. A movie file that does not exist gets an exact sentence. A host
// that refuses the connection has no service code but still has a non-empty description.
TEST_F(VideoServiceClientTest, NoServiceOrNoMovieIsAFailureWithADescription)
{
    client->setUserCredentials("bob", "pw");
    auto missing = entry();
    missing.filePath = dir.filePath("gone.mp4");
    auto r = upload(missing);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok);
    EXPECT_EQ(r->errorUserInfo.value("NSLocalizedDescription").toString(), "The movie cannot be read.");

    // From here on every upload goes to a port that refuses connections. TearDown still reaches
    // the server through api.primary.
    DesktopVideoServiceClient::setHost(QStringLiteral("127.0.0.1:%1").arg(ksxtest::refusedPort()));
    r = upload(entry());
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok);
    EXPECT_FALSE(r->errorUserInfo.contains("error"));
    EXPECT_FALSE(r->errorUserInfo.value("NSLocalizedDescription").toString().isEmpty());
}

TEST_F(VideoServiceClientTest, ABusyServiceIsAskedOnceMoreOnlyWhenRetryIsOn)
{
    client->setUserCredentials("bob", "pw");
    // The 503 script is set once, before the loop. /__ctl/reset inside the loop clears the hit
    // counts, and the expected failures show the 503 still answers on both passes.
    api.control(api.primary, "/__ctl/video?upload=status:503");
    for (const bool retry : {false, true}) {
        api.control(api.primary, "/__ctl/reset");
        client->setIsServiceRetryEnabled(retry);
        const auto r = upload(entry());
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->ok);
        // With retry off, the upload path is hit once; with retry on, it is hit twice: the first
        // try plus one more, never a third.
        EXPECT_EQ(api.hits(api.primary, "/feeds/api/users/default/uploads"), retry ? 2 : 1);
    }
}

TEST_F(VideoServiceClientTest, ACancelledUploadReportsNothingMore)
{
    client->setUserCredentials("bob", "pw");
    // The server holds the upload unanswered, so the cancel lands while the request is in flight.
    api.control(api.primary, "/__ctl/video?upload=hold");
    bool ended = false;
    ticket = client->insertEntry(entry(), client->uploadUrlForUser("default"), {},
                                 [&ended](const VideoUploadResult&) { ended = true; });
    ASSERT_TRUE(
        ksxtest::waitUntil([&] { return api.hits(api.primary, "/feeds/api/users/default/uploads") > 0; }));
    client->cancel(ticket);
    // Releasing the held upload lets the server finish and answer it after the client has
    // cancelled.
    api.control(api.primary, "/__ctl/video?release=1");
    const auto uploads = [this] {
        return QJsonDocument::fromJson(api.control(api.primary, "/__ctl/video/uploads")).array().size();
    };
    // The server takes the released upload in and answers it. A second upload is answered
    // through the same client after any answer to the first would have come.
    ASSERT_TRUE(ksxtest::waitUntil([&] { return uploads() == 1; }));
    api.control(api.primary, "/__ctl/video?upload=ok");
    const auto second = upload(entry());
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(second->ok);
    // The second upload's answer comes after any answer to the first. So ended still false shows
    // the cancelled upload's callback never fired.
    EXPECT_FALSE(ended);
    EXPECT_EQ(uploads(), 2);
}

// entryLinks reads an entry as readable only when it is whole and has a self link at the top
// level. firstLink is the alternate link when there is one, and falls back to the self link
// otherwise.
TEST(ServiceAnswers, TheEntrysLinksAreReadOnlyFromAWholeEntry)
{
    const struct
    {
        const char* xml;
        bool readable;
        const char* self;
        const char* first;
    } cases[] = {
        {"<entry xmlns='http://www.w3.org/2005/Atom'><link rel='alternate' href='http://w/watch?v=1'/>"
         "<link rel='self' href='http://w/e/1'/></entry>",
         true, "http://w/e/1", "http://w/watch?v=1"},
        // A link inside another element is not the entry's.
        {"<entry><author><link href='http://a'/></author><link rel='self' href='http://s'/></entry>", true,
         "http://s", "http://s"},
        {"<entry><link rel='alternate' href='http://w'/></entry>", false, "", ""},
        {"<entry><link rel='self' href='http://s'/>", false, "", ""},
        {"<entry><link rel='self' href='http://s", false, "", ""},
        {"", false, "", ""},
        {"not xml at all", false, "", ""},
    };
    for (const auto& c : cases) {
        const auto links = platform::ServiceAnswers::entryLinks(QString::fromUtf8(c.xml));
        EXPECT_EQ(links.readable, c.readable) << c.xml;
        EXPECT_EQ(links.selfLink, c.self) << c.xml;
        EXPECT_EQ(links.firstLink, c.first) << c.xml;
    }
}

TEST(ServiceAnswers, MediaAddressesAndErrorCodesSurviveBrokenText)
{
    // A well-formed media group. The content URL holds an escaped ampersand and a second content
    // element follows it.
    const QString media =
        "<entry xmlns:media='http://search.yahoo.com/mrss/'><media:group>"
        "<media:content url='http://p/v/1?a=1&amp;b=2' type='x'/><media:content url='http://second'/>"
        "<media:thumbnail url='http://p/t.jpg'/></media:group></entry>";
    auto found = platform::ServiceAnswers::mediaAddresses(media);
    // The &amp; comes back as a plain &, and only the first media:content is taken.
    EXPECT_EQ(found.contentUrl, "http://p/v/1?a=1&b=2");
    EXPECT_EQ(found.thumbnailUrl, "http://p/t.jpg");
    // Empty text, half-written tags, attributes outside any element, and a thumbnail outside the
    // media namespace all give empty addresses.
    for (const char* broken :
         {"", "<entry><media:thumbnail url= <media:content url=", "media:thumbnail url=\"x\" ",
          "<entry><thumbnail url='http://not-media'/></entry>"}) {
        found = platform::ServiceAnswers::mediaAddresses(QString::fromUtf8(broken));
        EXPECT_TRUE(found.contentUrl.isEmpty()) << broken;
        EXPECT_TRUE(found.thumbnailUrl.isEmpty()) << broken;
    }

    // The code is trimmed of surrounding spaces. An unclosed code element and the key=value form
    // both give an empty code.
    EXPECT_EQ(
        platform::ServiceAnswers::errorCode("<errors><error><code> CaptchaRequired </code></error></errors>"),
        "CaptchaRequired");
    EXPECT_EQ(platform::ServiceAnswers::errorCode("<errors><error><code>Bad"), "");
    EXPECT_EQ(platform::ServiceAnswers::errorCode("Error=BadAuthentication"), "");
}

TEST(VideoServiceClient, TheMimeTypeComesFromTheExtension)
{
    // An unknown or missing extension, a bare dot or an empty name all fall back to video/mp4.
    // .avi gets some other video/ type.
    EXPECT_EQ(platform::VideoServiceClient::mimeTypeForFileName("AR_Video.mp4"), "video/mp4");
    EXPECT_NE(platform::VideoServiceClient::mimeTypeForFileName("AR_Video.avi"), "video/mp4");
    EXPECT_TRUE(platform::VideoServiceClient::mimeTypeForFileName("AR_Video.avi").startsWith("video/"));
    for (const char* unknown : {"AR_Video", "AR_Video.txt", "AR_Video.", ""})
        EXPECT_EQ(platform::VideoServiceClient::mimeTypeForFileName(unknown), "video/mp4") << unknown;
}

// A sign-in the service sends on to another address (307 keeps the form) is not sent there at
// all: the form carries the password, and the failure says why. An upload sent on elsewhere as a
// GET (303) arrives there without the token, the program's key or the movie's name, and one sent on with its
// movie (307) fails, since the movie's parts cannot be sent a second time.
TEST_F(VideoServiceClientTest, RedirectsKeepTheSignInAndTheKeysWithTheServicesHost)
{
    // Joins the description and the failure reason, so a phrase is found in either one.
    const auto words = [](const VideoUploadResult& r) {
        return r.errorUserInfo.value("NSLocalizedDescription").toString() + " " +
               r.errorUserInfo.value("NSLocalizedFailureReason").toString();
    };
    client->setUserCredentials("bob", "pw");
    // The primary answers the sign-in with a 307 pointing at the fallback host's login.
    api.rule(api.primary, "/accounts/login",
             {{"redirect", api.url(api.fallback, "/accounts/login")}, {"status", "307"}});
    auto r = upload(entry());
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok);
    EXPECT_TRUE(words(*r).contains("another host") && words(*r).contains("password or token"))
        << qPrintable(words(*r));
    // Nothing reached the fallback, so the form carrying the password was never sent there.
    EXPECT_TRUE(api.arrived(api.fallback, "/accounts/login").isEmpty());

    // Clears the sign-in redirect so the next pass signs in on the primary and only the upload is
    // redirected.
    api.control(api.primary, "/__ctl/reset");
    api.rule(api.primary, "/feeds/api/users/default/uploads",
             {{"redirect", api.url(api.fallback, "/feeds/api/users/default/uploads")}, {"status", "303"}});
    r = upload(entry());
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok) << "the other address has no upload to answer a GET with";
    const QJsonArray elsewhere = api.arrived(api.fallback, "/feeds/api/users/default/uploads");
    ASSERT_EQ(elsewhere.size(), 1);
    // The headers the fallback recorded for the GET that followed the 303.
    const QJsonObject headers = elsewhere[0].toObject()["headers"].toObject();
    EXPECT_EQ(elsewhere[0].toObject()["method"].toString(), "GET");
    for (const char* name : {"Authorization", "X-Developer-Key", "Slug"})
        EXPECT_FALSE(headers.contains(name)) << name;
    // The same upload at the service's own host carried them all.
    const QJsonObject own =
        api.arrived(api.primary, "/feeds/api/users/default/uploads").last().toObject()["headers"].toObject();
    for (const char* name : {"Authorization", "X-Developer-Key", "Slug"})
        EXPECT_TRUE(own.contains(name)) << name;

    api.control(api.primary, "/__ctl/reset");
    // Forgets the arrival the 303 pass left on the fallback, so the check at the end sees only
    // what this pass sends.
    api.control(api.fallback, "/__ctl/arrived?forget=1");
    api.rule(api.primary, "/feeds/api/users/default/uploads",
             {{"redirect", api.url(api.fallback, "/feeds/api/users/default/uploads")}, {"status", "307"}});
    r = upload(entry());
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok);
    EXPECT_TRUE(words(*r).contains("cannot be sent again")) << qPrintable(words(*r));
    EXPECT_TRUE(api.arrived(api.fallback, "/feeds/api/users/default/uploads").isEmpty());
}

// A sign-in or an upload whose answer breaks off after its status (a reset, a chunk that cannot
// be read, a cut right after the headers) failed: the alert says what went wrong, never the
// success status the answer began with. An error status is told as a status; a server that thinks
// for 40 s, within its 60 s time-out, is waited for.
TEST_F(VideoServiceClientTest, AnAnswerThatBreaksOffIsToldAsTheFailureItIs)
{
    // Time-outs run on a virtual clock that this test advances by hand, so the 40 s case takes no
    // real 40 s.
    VirtualTime time;
    const QString signIn = "/accounts/login";
    const QString uploads = "/feeds/api/users/default/uploads";
    const struct
    {
        const char* what;
        QString path;
        QList<QPair<QString, QString>> rule;
        bool ok;
        const char* words; // in the description, when given
    } cases[] = {
        {"a sign-in reset mid-answer",
         signIn,
         {{"redirect", "/broken/reset/1"}, {"status", "307"}},
         false,
         ""},
        {"a sign-in with a bad chunk",
         signIn,
         {{"redirect", "/broken/badchunk"}, {"status", "307"}},
         false,
         ""},
        {"a sign-in cut after its headers", signIn, {{"cut_after", "0"}}, false, ""},
        {"an upload cut after its headers", uploads, {{"cut_after", "0"}}, false, ""},
        {"a sign-in answered 500", signIn, {{"status", "500"}}, false, "The video service answered 500"},
        {"a sign-in thought over for 40 s", signIn, {{"delay_ms", "600000"}}, true, ""},
    };
    client->setUserCredentials("bob", "pw");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        api.control(api.primary, "/__ctl/reset");
        // Each row sets one rule on the sign-in or upload path of a freshly reset primary.
        api.rule(api.primary, c.path, c.rule);
        std::optional<VideoUploadResult> r;
        ticket = client->insertEntry(entry(), client->uploadUrlForUser("default"), {},
                                     [&r](const VideoUploadResult& result) { r = result; });
        if (c.ok) {
            // Waits until the delayed sign-in has reached the server, then steps the clock
            // forward.
            ASSERT_TRUE(ksxtest::waitUntil([&] { return api.hits(api.primary, c.path) == 1; }));
            // 400 steps of 0.1 bring the clock to 40 s past the start. The result must still be
            // empty then, or the client gave up before its time-out.
            for (int step = 0; step < 400 && !r; ++step) {
                time.scheduler.advanceTo(time.clock.now() + 0.1);
                QCoreApplication::processEvents();
            }
            // Let the server answer now.
            api.control(api.primary, "/__ctl/reset");
        }
        // Error rows fail on their own. The delayed row gets its answer once the reset above lifts
        // the delay.
        ASSERT_TRUE(ksxtest::waitUntil([&] { return r.has_value(); }));
        const QString description = r->errorUserInfo.value("NSLocalizedDescription").toString();
        EXPECT_EQ(r->ok, c.ok) << qPrintable(description);
        if (c.ok)
            continue;
        EXPECT_FALSE(description.isEmpty());
        // A broken answer must not be told by the 2xx status it began with, whether as "answered
        // 2xx" or as " OK".
        EXPECT_FALSE(description.contains(QRegularExpression("answered 2\\d\\d"))) << qPrintable(description);
        EXPECT_FALSE(description.contains(" OK")) << qPrintable(description);
        // contains("") is always true, so an empty words column asks for no particular phrase.
        EXPECT_TRUE(description.contains(c.words)) << qPrintable(description);
        // A broken answer yields no service code, only a description.
        EXPECT_FALSE(r->errorUserInfo.contains("error")) << "no code read from a broken answer";
    }
}

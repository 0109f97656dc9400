// The desktop social client against the stand-in that plays the network: the login through the
// browser and the loopback redirect, REST and multipart calls, the service's and the network's
// errors, cancelling, and the feed dialog's panel.

#include "ksx/ksxtestsupport.h"
#include "platform/foundation/clock.h"
#include "platform/social/desktopsocialclient.h"
#include "platform/social/servicetransfers.h"
#include "platform/social/socialfeeddialog.h"
#include "platform/ui/alertview.h"
#include "platform/ui/application.h"
#include "support/virtualtime.h"

#include <QApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <optional>

using platform::DesktopSocialClient;
using platform::SocialCall;
using platform::SocialClient;
using platform::SocialError;

namespace {

// Each callback is written to `log` as a short entry in the order it comes, so a test can wait for
// one entry by name or compare the whole sequence; the last result, error and progress figures are
// kept beside it, and each later callback overwrites them.
struct Receiver : platform::SocialReceiver
{
    // Entries are exact texts such as "login", "refused", "loaded <call name>" or "dialog left";
    // waitFor and the tests' list comparisons match these strings as they are.
    QStringList log;
    QVariant loaded;
    SocialError error;
    qint64 lastWritten = 0;
    qint64 lastExpected = 0;
    void socialDidLogin() override { log << "login"; }
    void socialDidNotLogin(const SocialError& why) override
    {
        // Only kLoginRefused logs "refused"; every other code, a time-out or a missing browser
        // among them, logs "failed", which is why the time-out test expects exactly {"failed"}.
        log << (why.code == SocialClient::kLoginRefused ? "refused" : "failed");
        error = why;
    }
    void socialDidLogout() override { log << "logout"; }
    // Only the latest progress figures are kept; the upload test checks that in the last report
    // written equals expected, so the whole body went out.
    void requestProgress(const SocialCall&, qint64 written, qint64 expected) override
    {
        lastWritten = written;
        lastExpected = expected;
    }
    void requestLoaded(const SocialCall& call, const QVariant& result) override
    {
        log << "loaded " + call.name;
        loaded = result;
    }
    void requestFailed(const SocialCall& call, const SocialError& e) override
    {
        log << "failed " + call.name;
        error = e;
    }
    void dialogCompleted(const SocialCall&) override { log << "dialog completed"; }
    void dialogNotCompleted(const SocialCall&) override { log << "dialog left"; }
    void dialogFailed(const SocialCall&, const SocialError& e) override
    {
        log << "dialog failed";
        error = e;
    }
};

// Sends a GET and runs the event loop until the reply has finished. The reply is only scheduled
// for deletion, so a caller can still read its body and headers until control next returns to the
// event loop. With followRedirects false, the manual policy leaves a 3xx answer as it came, so its
// Location header can be read and edited.
QNetworkReply* get(QNetworkAccessManager& network, const QUrl& url, bool followRedirects = true)
{
    QNetworkRequest request(url);
    if (!followRedirects) {
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    }
    QNetworkReply* reply = network.get(request);
    ksxtest::waitUntil([reply] { return reply->isFinished(); });
    reply->deleteLater();
    return reply;
}

} // namespace

// Each test gets a new client aimed at the test server's primary address. Its sign-in opener is
// replaced by one that records the URL and reports success, so authorize() opens no real browser
// and `opened` holds the login page. TearDown destroys the client first, then puts back the opener
// and the host, then the virtual time.
class DesktopSocialClientTest : public VirtualTimeTest
{
  protected:
    void SetUp() override
    {
        VirtualTimeTest::SetUp();
        ASSERT_TRUE(server.isRunning());
        DesktopSocialClient::setHost(server.primary);
        client = std::make_unique<DesktopSocialClient>();
        client->setAppId("190000000000001");
        client->setSessionDelegate(&receiver);
        platform::Application::shared().setUrlOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }
    void TearDown() override
    {
        client.reset();
        platform::Application::shared().setUrlOpener({});
        DesktopSocialClient::setHost("127.0.0.1:18080");
        VirtualTimeTest::TearDown();
    }

    // The person at the browser: reads the login page and follows one of its links to the
    // program's listener.
    // `pageError`, when given, stands for what the page's redirect says went wrong (nothing for
    // an empty one).
    void answerLogin(const QString& which, const QString& forgedState = {},
                     const std::optional<QString>& pageError = std::nullopt)
    {
        // Fetches the last page the client opened and finds the link whose id is `which` ("grant"
        // or "refuse") with a regex. It follows that link without redirects, so the Location that
        // leads to the client's loopback listener can be changed before it is fetched. lastAnswer
        // keeps the HTTP status the listener gave.
        ASSERT_FALSE(opened.isEmpty());
        QNetworkReply* page = get(network, opened.last());
        const QString html = QString::fromUtf8(page->readAll());
        const auto match =
            QRegularExpression(QString("id=\"%1\"\\s+href=\"([^\"]*)\"").arg(which)).match(html);
        ASSERT_TRUE(match.hasMatch()) << html.toStdString();
        QNetworkReply* link =
            get(network,
                opened.last().resolved(QUrl::fromEncoded(match.captured(1).replace("&amp;", "&").toUtf8())),
                false);
        QUrl location = QUrl::fromEncoded(link->rawHeader("Location"));
        // The Location must lead back to the loopback address; the edits below are meant for the
        // client's own listener only.
        ASSERT_EQ(location.host(), "127.0.0.1");
        // A forged state replaces the real one, so the listener gets a redirect that does not
        // belong to the login it began; the first login test expects a 400 for it.
        if (!forgedState.isEmpty()) {
            QUrlQuery q(location);
            q.removeQueryItem("state");
            q.addQueryItem("state", forgedState);
            location.setQuery(q);
        }
        // Three cases: with nullopt the redirect's own error fields stay as they are. An empty
        // string removes error and error_reason and adds nothing, so the listener sees no error at
        // all. Any other text becomes the only error value.
        if (pageError) {
            QUrlQuery q(location);
            q.removeAllQueryItems("error");
            q.removeAllQueryItems("error_reason");
            if (!pageError->isEmpty()) {
                q.addQueryItem("error", *pageError);
            }
            location.setQuery(q);
        }
        // The status is read at once, because get() has already scheduled the reply for deletion.
        lastAnswer = get(network, location)->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }
    // Authorizes, grants on the login page, then waits for the receiver's "login" entry, so a test
    // using it starts with a valid session.
    void login()
    {
        client->authorize({"publish_stream"});
        answerLogin("grant");
        ASSERT_TRUE(ksxtest::waitUntil([this] { return receiver.log.contains("login"); }));
    }
    bool waitFor(const QString& entry)
    {
        return ksxtest::waitUntil([this, entry] { return receiver.log.contains(entry); });
    }
    QJsonArray uploads() const
    {
        // fromJson gives a null document for text that does not parse, and its array() is then
        // empty, so an unreadable answer counts as no uploads.
        return QJsonDocument::fromJson(server.control(server.primary, "/__ctl/social/uploads")).array();
    }
    // Whether the server has sent its answer to a request for `path` (it logs each one sent).
    bool answered(const QString& path) const
    {
        // The server writes this log because it was started with "--log". A log not yet written
        // cannot be opened and reads as not answered; otherwise the check searches the text for a
        // space followed by the path.
        QFile log(logs.filePath("api.log"));
        return log.open(QIODevice::ReadOnly) && log.readAll().contains(" " + path.toUtf8());
    }

    // Must be declared before `server`: members are built in declaration order, and the server's
    // arguments call logs.filePath, so the directory has to exist first.
    QTemporaryDir logs;
    ksxtest::MakerApi server{QStringList{"--log", logs.filePath("api.log")}};
    std::unique_ptr<DesktopSocialClient> client;
    Receiver receiver;
    QList<QUrl> opened;
    QNetworkAccessManager network;
    // The HTTP status of the last answer from the loopback listener; 0 until answerLogin has run.
    int lastAnswer = 0;
};

TEST_F(DesktopSocialClientTest, ALoginInTheBrowserComesBackWithAToken)
{
    client->authorize({"publish_stream", "user_videos"});
    ASSERT_EQ(opened.size(), 1);
    const QUrlQuery query(opened[0]);
    EXPECT_EQ(opened[0].path(), "/social/dialog/oauth");
    EXPECT_EQ(query.queryItemValue("client_id"), "190000000000001");
    EXPECT_EQ(query.queryItemValue("scope", QUrl::FullyDecoded), "publish_stream,user_videos");
    EXPECT_TRUE(QUrl(query.queryItemValue("redirect_uri", QUrl::FullyDecoded)).host() == "127.0.0.1");

    // A redirect that does not carry the login's state is turned away; the login still waits.
    answerLogin("grant", "forged");
    EXPECT_EQ(lastAnswer, 400);
    // Lets any report the client queued run before the test checks that none came.
    QCoreApplication::processEvents();
    EXPECT_TRUE(receiver.log.isEmpty());
    EXPECT_FALSE(client->isSessionValid());

    // The real state is still accepted after the forged one, so a rejected redirect leaves the
    // login waiting.
    answerLogin("grant");
    EXPECT_EQ(lastAnswer, 200);
    ASSERT_TRUE(waitFor("login"));
    EXPECT_TRUE(client->isSessionValid());
    EXPECT_FALSE(client->accessToken().isEmpty());
    ASSERT_TRUE(client->expirationDate().has_value());
    // Once virtual time passes 3601 s the session is no longer valid, so the expiry taken from the
    // token lies within that span.
    advance(3601);
    EXPECT_FALSE(client->isSessionValid());
}

// Whatever lifetime the service gives a token, the session gets a valid date no more than a
// year ahead, or none; a value past the 64-bit range neither overflows nor makes the session
// invalid the moment it begins.
TEST_F(DesktopSocialClientTest, ATokensLifetimeIsClampedToAValidDate)
{
    // Expiries are compared as seconds from 2001-01-01 UTC, and the expected value is qint64(now)
    // plus the lifetime. For example, "3600" must give now + 3600, and "31536001" or any longer
    // run of digits gives now + kMaxTokenLifetime.
    const double now = platform::Clock::shared().now();
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    const qint64 year = DesktopSocialClient::kMaxTokenLifetime;
    // All-digit text is kept up to the limit and clamped above it, even past the 64-bit range.
    // Zero, a negative number, empty text, trailing letters, an exponent or a leading space each
    // give no date.
    const std::vector<std::pair<const char*, std::optional<qint64>>> cases = {
        {"3600", 3600},
        {"1", 1},
        {"31536000", year},
        {"31536001", year},
        {"9223372036854775807", year},
        {"9223372036854775808", year},
        {"99999999999999999999999999999999", year},
        {"0", std::nullopt},
        {"-5", std::nullopt},
        {"-9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"12abc", std::nullopt},
        {"1e30", std::nullopt},
        {" 60", std::nullopt},
    };
    for (const auto& [given, life] : cases) {
        SCOPED_TRACE(given);
        const auto expiry = DesktopSocialClient::expiryOf(given, now);
        ASSERT_EQ(expiry.has_value(), life.has_value());
        if (life) {
            ASSERT_TRUE(expiry->isValid());
            EXPECT_EQ(reference.secsTo(*expiry), qint64(now) + *life);
        }
    }

    // Through the whole login: the session is valid at once and ends within the year.
    server.control(server.primary, "/__ctl/social?expires_in=9223372036854775807");
    login();
    EXPECT_TRUE(client->isSessionValid());
    ASSERT_TRUE(client->expirationDate().has_value());
    EXPECT_TRUE(client->expirationDate()->isValid());
    EXPECT_LE(reference.secsTo(*client->expirationDate()), qint64(platform::Clock::shared().now()) + year);
}

TEST_F(DesktopSocialClientTest, ARefusedOrAbandonedLoginFails)
{
    client->authorize({"publish_stream"});
    // The page's "refuse" link leads to a failure in the login error domain with the client's
    // refused message.
    answerLogin("refuse");
    ASSERT_TRUE(waitFor("refused"));
    EXPECT_FALSE(client->isSessionValid());
    EXPECT_EQ(receiver.error.domain, SocialClient::kLoginErrorDomain);
    EXPECT_EQ(receiver.error.localizedDescription, QString::fromLatin1(DesktopSocialClient::kRefusedMessage));

    // A page left open in the browser gives up after the login's time-out.
    receiver.log.clear();
    // A second login that nobody answers: one second before kLoginTimeout nothing has been
    // reported, and two seconds later exactly one "failed" with kLoginTimedOut.
    client->authorize({"publish_stream"});
    advance(DesktopSocialClient::kLoginTimeout - 1);
    EXPECT_TRUE(receiver.log.isEmpty());
    advance(2);
    EXPECT_EQ(receiver.log, QStringList{"failed"});
    EXPECT_EQ(receiver.error.code, SocialClient::kLoginTimedOut);
    EXPECT_EQ(receiver.error.localizedDescription,
              QString::fromLatin1(DesktopSocialClient::kTimedOutMessage));
}

TEST_F(DesktopSocialClientTest, ALoginPageErrorIsReportedInWordsThatSayWhy)
{
    // access_denied maps to kLoginRefused and the refused message. Any other error text is quoted
    // in the message. 200 x's and a newline are cut to kMaxErrorCodeLength x's with the newline
    // gone. An empty error gives kNoAccessMessage.
    const struct
    {
        QString pageError;
        int code;
        QString why;
    } cases[] = {
        {"access_denied", SocialClient::kLoginRefused, DesktopSocialClient::kRefusedMessage},
        {"server_error", SocialClient::kLoginFailed, "The login page answered \"server_error\"."},
        // The page's text is shown as a word of bounded length, its line breaks gone.
        {QString(200, 'x') + "\n", SocialClient::kLoginFailed,
         QString("The login page answered \"%1\".")
             .arg(QString(DesktopSocialClient::kMaxErrorCodeLength, 'x'))},
        {"", SocialClient::kLoginFailed, DesktopSocialClient::kNoAccessMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pageError.toStdString());
        receiver.log.clear();
        client->authorize({"publish_stream"});
        answerLogin("refuse", {}, c.pageError);
        ASSERT_TRUE(ksxtest::waitUntil([this] { return !receiver.log.isEmpty(); }));
        EXPECT_EQ(receiver.error.code, c.code);
        EXPECT_EQ(receiver.error.localizedDescription, c.why);
        // After each case the login is no longer pending, so the next case's authorize starts a
        // new one.
        EXPECT_FALSE(client->isLoginPending());
    }
}

// Without a browser the login fails with the reason, and the receiver is the one to tell it:
// the client puts up nothing of its own.
TEST_F(DesktopSocialClientTest, NoBrowserToLogInFailsWithTheReason)
{
    // An opener that returns false means no browser could be opened: the failure carries
    // kLoginNoBrowser, and the client shows no alert of its own.
    platform::Application::shared().setUrlOpener([](const QUrl&) { return false; });
    client->authorize({"publish_stream"});
    ASSERT_TRUE(waitFor("failed"));
    EXPECT_EQ(receiver.error.code, SocialClient::kLoginNoBrowser);
    EXPECT_EQ(receiver.error.localizedDescription,
              QString::fromLatin1(DesktopSocialClient::kNoBrowserMessage));
    EXPECT_TRUE(platform::AlertView::visibleAlerts().isEmpty());
    EXPECT_FALSE(client->isSessionValid());
    EXPECT_FALSE(client->isLoginPending());
}

TEST_F(DesktopSocialClientTest, RequestsCarryTheTokenAndTheirAnswersComeBackParsed)
{
    login();
    // The server is set to answer an upload limit of 123456 and fan=1. The limits call is parsed
    // into a map with "size", and pages.isFan into the plain text "1".
    server.control(server.primary, "/__ctl/social?upload_limit=123456&fan=1");
    client->requestWithMethodName("facebook.video.getUploadLimits", {{"actionType", "limits"}}, "POST",
                                  &receiver);
    ASSERT_TRUE(waitFor("loaded facebook.video.getUploadLimits"));
    EXPECT_EQ(receiver.loaded.toMap().value("size").toLongLong(), 123456);
    client->requestWithMethodName("pages.isFan", {{"page_id", "1"}}, "POST", &receiver);
    ASSERT_TRUE(waitFor("loaded pages.isFan"));
    EXPECT_EQ(receiver.loaded.toString(), "1");

    // 3 MiB filled with i*31 % 251 (0, 31, 62 and so on; i = 9 gives 279 % 251 = 28), so the
    // content varies and the server's stored copy can be compared byte for byte at the end.
    QByteArray movie(3 * 1024 * 1024, '\0');
    for (int i = 0; i < movie.size(); ++i) {
        movie[i] = char(i * 31 % 251);
    }
    // A parameter whose value is a QByteArray, named like a file, becomes the file part: the test
    // expects "video.avi" as its filename and the contentType parameter as its type, and only
    // "title" among the plain form fields.
    client->requestWithGraphPath(
        "me/videos", {{"title", "Vellumcast"}, {"video.avi", movie}, {"contentType", "video/x-msvideo"}},
        "POST", &receiver);
    // The count is 1 as soon as the call returns, so the upload is counted while it is queued, and
    // 0 once it has loaded.
    EXPECT_EQ(platform::ServiceTransfers::pending(), 1);
    ASSERT_TRUE(waitFor("loaded me/videos"));
    EXPECT_EQ(platform::ServiceTransfers::pending(), 0);
    EXPECT_FALSE(receiver.loaded.toMap().value("id").toString().isEmpty());
    // Expected bytes exceed the movie's size because the multipart body adds its boundaries and
    // the title field; the last report must cover all of them.
    EXPECT_GT(receiver.lastExpected, movie.size());
    EXPECT_EQ(receiver.lastWritten, receiver.lastExpected);
    const QJsonObject upload = uploads().at(0).toObject();
    EXPECT_EQ(upload["filename"].toString(), "video.avi");
    EXPECT_EQ(upload["contentType"].toString(), "video/x-msvideo");
    EXPECT_EQ(upload["fields"].toObject(), (QJsonObject{{"title", "Vellumcast"}}));
    EXPECT_EQ(server.control(server.primary, "/__ctl/social/upload?n=0"), movie);
}

TEST_F(DesktopSocialClientTest, FailuresComeWithTheirCodeAndDomain)
{
    login();
    // A 500 from the service arrives as error code 500 in the service's error domain.
    server.rule(server.primary, "/social/method/broken", {{"status", "500"}});
    client->requestWithMethodName("broken", {}, "POST", &receiver);
    ASSERT_TRUE(waitFor("failed broken"));
    EXPECT_EQ(receiver.error.code, 500);
    EXPECT_EQ(receiver.error.domain, SocialClient::kErrorDomain);

    // The service forgets the token: both interfaces say the session expired.
    server.control(server.primary, "/__ctl/social?revoke=1");
    client->requestWithMethodName("pages.isFan", {{"page_id", "1"}}, "POST", &receiver);
    ASSERT_TRUE(waitFor("failed pages.isFan"));
    EXPECT_EQ(receiver.error.code, SocialClient::kSessionExpired);
    client->requestWithGraphPath("me/videos", {{"video.mp4", QByteArray("x")}}, "POST", &receiver);
    ASSERT_TRUE(waitFor("failed me/videos"));
    EXPECT_EQ(receiver.error.code, SocialClient::kSessionExpired);

    // Nothing listens on the host.
    DesktopSocialClient::setHost(QStringLiteral("127.0.0.1:%1").arg(ksxtest::refusedPort()));
    client->requestWithMethodName("pages.isFan", {}, "POST", &receiver);
    ASSERT_TRUE(ksxtest::waitUntil([this] { return receiver.log.count("failed pages.isFan") == 2; }));
    EXPECT_EQ(receiver.error.code, SocialClient::kNotConnected);
    EXPECT_EQ(receiver.error.domain, SocialClient::kNetworkErrorDomain);
}

// A call whose answer breaks off after its status (a reset, a chunk that cannot be read, a cut
// right after the headers) fails as the network failure it is, even when what arrived reads as a
// value; an error status is the service's error; a server that thinks for 40 s, within the call's
// 60 s time-out, is waited for.
TEST_F(DesktopSocialClientTest, AnAnswerThatBreaksOffIsAFailureNeverAValue)
{
    login();
    const QString path = "/social/method/pages.isFan";
    // The local `network` shadows the fixture's QNetworkAccessManager member within this test;
    // here it is only the domain name the failures are compared with.
    const QString network = SocialClient::kNetworkErrorDomain;
    const QString service = SocialClient::kErrorDomain;
    const struct
    {
        const char* what;
        QList<QPair<QString, QString>> rule;
        bool ok;
        QString domain;
    } cases[] = {
        {"reset mid-answer", {{"redirect", "/broken/reset/1"}, {"status", "307"}}, false, network},
        {"a bad chunk", {{"redirect", "/broken/badchunk"}, {"status", "307"}}, false, network},
        {"cut after its headers", {{"cut_after", "0"}}, false, network},
        {"answered 500", {{"status", "500"}}, false, service},
        {"thought over for 40 s", {{"delay_ms", "600000"}}, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Resetting between cases clears the previous rule and hit count, so the hits check below
        // counts this case's request only.
        server.control(server.primary, "/__ctl/reset");
        server.rule(server.primary, path, c.rule);
        receiver.log.clear();
        receiver.error = {};
        client->requestWithMethodName("pages.isFan", {{"page_id", "1"}}, "POST", &receiver);
        if (c.ok) {
            // For the slow case the test waits until the request has reached the server, steps
            // virtual time one second at a time up to 40 times while the answer is held, then
            // resets the server so it answers; the call must load, not time out.
            ASSERT_TRUE(ksxtest::waitUntil([&] { return server.hits(server.primary, path) == 1; }));
            for (int step = 0; step < 40 && receiver.log.isEmpty(); ++step)
                advance(1, 0.1);
            server.control(server.primary, "/__ctl/reset");
        }
        ASSERT_TRUE(ksxtest::waitUntil([this] { return !receiver.log.isEmpty(); }));
        EXPECT_EQ(receiver.log, QStringList{(c.ok ? "loaded " : "failed ") + QString("pages.isFan")});
        if (c.ok)
            continue;
        EXPECT_EQ(receiver.error.domain, c.domain);
        EXPECT_FALSE(receiver.error.localizedDescription.isEmpty());
        // The description must not quote "200": an answer that broke off after a 200 status must
        // not be described by that status.
        EXPECT_FALSE(receiver.error.localizedDescription.contains("200"));
    }
}

TEST_F(DesktopSocialClientTest, ACancelledRequestReportsNothing)
{
    login();
    // The server holds the upload for 1500 ms, so once the hit shows it arrived it is still in
    // flight when cancelled, and the pending count drops to 0 at once.
    server.rule(server.primary, "/social/graph/me/videos", {{"delay_ms", "1500"}});
    client->requestWithGraphPath("me/videos", {{"video.mp4", QByteArray(1000, 'v')}}, "POST", &receiver);
    ASSERT_TRUE(
        ksxtest::waitUntil([this] { return server.hits(server.primary, "/social/graph/me/videos") == 1; }));
    client->cancelRunningRequest();
    EXPECT_EQ(platform::ServiceTransfers::pending(), 0);
    // The server still answers the cancelled upload after its delay. A question asked after
    // that is answered through the same client, after any answer to the upload would have come.
    ASSERT_TRUE(ksxtest::waitUntil([this] { return answered("/social/graph/me/videos"); }));
    client->requestWithMethodName("facebook.video.getUploadLimits", {{"actionType", "limits"}}, "POST",
                                  &receiver);
    ASSERT_TRUE(waitFor("loaded facebook.video.getUploadLimits")) << receiver.log.join(", ").toStdString();
    EXPECT_FALSE(receiver.log.contains("loaded me/videos"));
    EXPECT_FALSE(receiver.log.contains("failed me/videos"));
}

TEST_F(DesktopSocialClientTest, TheFeedDialogPostsOnPublishAndNotOnSkip)
{
    login();
    // The attachment is JSON text; the server's recorded post must hold it unchanged.
    const QVariantMap params{{"attachment", R"({"name":"My show","caption":"http://v.example/1"})"},
                             {"actionType", "publishMedia"}};
    // Returns the visible top-level widget named "socialFeedDialog", or nullptr when there is
    // none, so the test can check that the panel closes after Publish.
    auto panel = [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "socialFeedDialog" && w->isVisible()) {
                return w;
            }
        }
        return static_cast<QWidget*>(nullptr);
    };
    client->dialog("stream.publish", params, &receiver);
    ASSERT_NE(panel(), nullptr);
    panel()->findChild<QPushButton*>("socialDialogPublish")->click();
    ASSERT_TRUE(waitFor("dialog completed"));
    EXPECT_EQ(panel(), nullptr);
    const QJsonArray posts =
        QJsonDocument::fromJson(server.control(server.primary, "/__ctl/social/posts")).array();
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].toObject()["attachment"].toString(), params.value("attachment").toString());

    client->dialog("stream.publish", params, &receiver);
    // "dialog left" is checked right after the click without waiting, so Skip reports before the
    // click returns.
    panel()->findChild<QPushButton*>("socialDialogSkip")->click();
    EXPECT_TRUE(receiver.log.contains("dialog left"));

    // With the host unreachable, Publish fails with kNotConnected in the dialog's failure
    // callback.
    DesktopSocialClient::setHost(QStringLiteral("127.0.0.1:%1").arg(ksxtest::refusedPort()));
    client->dialog("stream.publish", params, &receiver);
    panel()->findChild<QPushButton*>("socialDialogPublish")->click();
    ASSERT_TRUE(waitFor("dialog failed"));
    EXPECT_EQ(receiver.error.code, SocialClient::kNotConnected);
}

TEST_F(DesktopSocialClientTest, AReceiverThatWentHearsNothing)
{
    login();
    Receiver gone;
    // `gone` is forgotten right after its request is sent. Once no transfer is pending and queued
    // events have run, it must have heard nothing.
    client->requestWithMethodName("pages.isFan", {{"page_id", "1"}}, "POST", &gone);
    client->forget(&gone);
    ksxtest::waitUntil([] { return platform::ServiceTransfers::pending() == 0; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(gone.log.isEmpty());
}

TEST_F(DesktopSocialClientTest, AClientThatWentBeforeItsQueuedReportsRanReportsNothing)
{
    // Reports the client queued for the event loop must find it gone, not read it after its end.
    platform::Application::shared().setUrlOpener([](const QUrl&) { return false; });
    client->authorize({"publish_stream"});
    client->logout(&receiver);
    client->requestWithMethodName("pages.isFan", {{"page_id", "1"}}, "POST", &receiver);
    for (platform::AlertView* alert : platform::AlertView::visibleAlerts()) {
        alert->dismissWithClickedButtonIndex(0);
    }
    client.reset();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(receiver.log.isEmpty()) << receiver.log.join(", ").toStdString();
}

// A call the service sends on elsewhere is answered from there, its form and token with it; an
// upload it sends on with its parts fails, since the parts cannot be sent a second time.
TEST_F(DesktopSocialClientTest, ARedirectedCallIsAnsweredFromWhereItWasSentOn)
{
    login();
    // A 307 within the host sends the POST on to the limits call; it loads under the name "moved"
    // with the 4242 set here.
    server.control(server.primary, "/__ctl/social?upload_limit=4242");
    server.rule(server.primary, "/social/method/moved",
                {{"redirect", "/social/method/facebook.video.getUploadLimits"}, {"status", "307"}});
    client->requestWithMethodName("moved", {}, "POST", &receiver);
    ASSERT_TRUE(waitFor("loaded moved"));
    EXPECT_EQ(receiver.loaded.toMap().value("size").toLongLong(), 4242);

    server.rule(server.primary, "/social/graph/me/moved",
                {{"redirect", "/social/graph/me/videos"}, {"status", "308"}});
    // A 308 that would send the multipart parts again fails in the network domain, and the server
    // records no upload.
    client->requestWithGraphPath("me/moved", {{"video.mp4", QByteArray("x")}}, "POST", &receiver);
    ASSERT_TRUE(waitFor("failed me/moved"));
    EXPECT_EQ(receiver.error.domain, SocialClient::kNetworkErrorDomain);
    EXPECT_TRUE(uploads().isEmpty());
}

// The access token rides in the call's body: a call sent on to another host with its body (307,
// 308) is not sent there at all, and the failure says why; sent on as a GET (303) it arrives there
// without the form and its token.
TEST_F(DesktopSocialClientTest, TheAccessTokenIsNeverSentToAnotherHost)
{
    login();
    // Lists what the server's fallback address received for a path, to show whether anything
    // reached the other host.
    const auto arrivedElsewhere = [this](const QString& path) {
        return server.arrived(server.fallback, path);
    };
    // A 307 to the other host with the form is refused before sending; the reason names another
    // host and a password or token, and the fallback receives nothing.
    server.rule(server.primary, "/social/method/moved",
                {{"redirect", server.url(server.fallback, "/social/method/pages.isFan")}, {"status", "307"}});
    client->requestWithMethodName("moved", {{"page_id", "1"}}, "POST", &receiver);
    ASSERT_TRUE(waitFor("failed moved"));
    EXPECT_TRUE(receiver.error.localizedDescription.contains("another host") &&
                receiver.error.localizedDescription.contains("password or token"))
        << receiver.error.localizedDescription.toStdString();
    EXPECT_TRUE(arrivedElsewhere("/social/method/pages.isFan").isEmpty());

    server.rule(server.primary, "/social/graph/me/moved",
                {{"redirect", server.url(server.fallback, "/social/graph/me/videos")}, {"status", "308"}});
    client->requestWithGraphPath("me/moved", {{"video.mp4", QByteArray("x")}}, "POST", &receiver);
    ASSERT_TRUE(waitFor("failed me/moved"));
    EXPECT_TRUE(receiver.error.localizedDescription.contains("password or token"))
        << receiver.error.localizedDescription.toStdString();
    EXPECT_TRUE(arrivedElsewhere("/social/graph/me/videos").isEmpty());

    // A 303 goes on as a GET; the test accepts loaded or failed, and checks only that it arrived
    // as a GET whose body carries no access_token.
    server.rule(server.primary, "/social/method/seeother",
                {{"redirect", server.url(server.fallback, "/social/method/pages.isFan")}, {"status", "303"}});
    client->requestWithMethodName("seeother", {{"page_id", "1"}}, "POST", &receiver);
    ASSERT_TRUE(ksxtest::waitUntil([this] {
        return receiver.log.contains("failed seeother") || receiver.log.contains("loaded seeother");
    }));
    const QJsonArray arrived = arrivedElsewhere("/social/method/pages.isFan");
    ASSERT_EQ(arrived.size(), 1);
    EXPECT_EQ(arrived[0].toObject()["method"].toString(), "GET");
    EXPECT_FALSE(arrived[0].toObject()["body"].toString().contains("access_token"));
}

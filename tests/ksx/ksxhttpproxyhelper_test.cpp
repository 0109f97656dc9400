/*
 * Tests for the HTTP proxy helper. While a fallback switch is on, the helper rewrites the primary
 * host in URLs to a fallback host. It saves that switch and the time of the last primary check to
 * a property-list file. Later it pings the primary host to turn the switch off. The first fixture
 * uses fixed loopback hosts and a clock the test can advance; the second uses a local test server
 * so that pings can be counted and their answers scripted.
 */
#include "ksxtestsupport.h"

#include "platform/foundation/propertylist.h"

#include <QFile>
#include <QWidget>

#include "platform/ui/application.h"

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using ksxtest::waitUntil;

class KsxHttpProxyHelperTest : public ::testing::Test
{
  protected:
    // The first host is the primary that gets rewritten; the second is the fallback it is
    // rewritten to.
    void SetUp() override { KsxHttpProxyHelper::setHosts("127.0.0.1:18080", "127.0.0.1:18081"); }

    ksxtest::KsxEnvironment env{true};
};

TEST_F(KsxHttpProxyHelperTest, FreshInstallLeavesAddressesAloneAndWritesNothing)
{
    // With the switch never turned on, getUrl leaves the primary host as it is and no state file
    // is created.
    EXPECT_EQ(KsxHttpProxyHelper::getUrl("http://127.0.0.1:18080/rest/x"), "http://127.0.0.1:18080/rest/x");
    EXPECT_FALSE(QFile::exists(KsxHttpProxyHelper::dataFilePath()));
}

TEST_F(KsxHttpProxyHelperTest, RewritesOnlyThePrimaryHost)
{
    KsxHttpProxyHelper::setProxyFallbackActive(true);
    // Cases: a primary URL with a path and a query moves to the fallback port; another host stays;
    // port 180800 is not matched as 18080 by prefix; a bare host with no path is left unchanged.
    const std::vector<std::pair<QString, QString>> cases = {
        {"http://127.0.0.1:18080/rest/Chumline/v2/iPhone/?a=1",
         "http://127.0.0.1:18081/rest/Chumline/v2/iPhone/?a=1"},
        {"http://other.example/rest/x", "http://other.example/rest/x"},
        {"http://127.0.0.1:180800/rest/x", "http://127.0.0.1:180800/rest/x"},
        {"http://127.0.0.1:18080", "http://127.0.0.1:18080"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(KsxHttpProxyHelper::getUrl(in), out) << in.toStdString();
    // areUrlsEqual treats the primary and fallback hosts as the same but still compares paths.
    EXPECT_TRUE(KsxHttpProxyHelper::areUrlsEqual("http://127.0.0.1:18080/img/a.png",
                                                 "http://127.0.0.1:18081/img/a.png"));
    EXPECT_FALSE(KsxHttpProxyHelper::areUrlsEqual("http://127.0.0.1:18080/img/a.png",
                                                  "http://127.0.0.1:18080/img/b.png"));

    std::vector<QUrl> opened;
    platform::Application::shared().setUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_TRUE(KsxHttpProxyHelper::openUrl("http://127.0.0.1:18080/store/app?id=1"));
    EXPECT_FALSE(KsxHttpProxyHelper::openUrl(""));
    EXPECT_FALSE(KsxHttpProxyHelper::openUrl("http://[broken"));
    // The opener is cleared before the assertions, so a failing ASSERT cannot leave installed a
    // lambda that captures this local vector.
    platform::Application::shared().setUrlOpener({});
    // The empty and malformed URLs return false without reaching the opener, so exactly one URL is
    // recorded, already rewritten to the fallback host.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(), "http://127.0.0.1:18081/store/app?id=1");
}

TEST_F(KsxHttpProxyHelperTest, StateSurvivesRestartsAndBadFilesReadAsInactive)
{
    // Stamping the time and turning the switch on must persist both, since the new launch below
    // reads them back.
    KsxHttpProxyHelper::setLastPrimaryPingCheckToNow();
    KsxHttpProxyHelper::setProxyFallbackActive(true);
    // Each launch reads "hphs.txt" afresh.
    std::optional<platform::ScopedShared<KsxHttpProxyHelper>> launch;
    launch.emplace();
    EXPECT_TRUE(KsxHttpProxyHelper::isProxyFallbackActive());
    EXPECT_DOUBLE_EQ(KsxHttpProxyHelper::lastPrimaryCheck(), env.clock.now());

    const QString path = KsxHttpProxyHelper::dataFilePath();
    // junk builds a writer that overwrites the data file with the given bytes.
    const auto junk = [&](QByteArray bytes) {
        return [path, bytes] {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
    };
    // The rows cover unparsable text, an empty file, a plist whose root is an array rather than a
    // dictionary, a key changed by an embedded NUL (14 bytes including the NUL), and two
    // non-regular files: a symlink to /dev/zero and a FIFO.
    const std::vector<std::pair<const char*, std::function<void()>>> rows = {
        {"not a plist", junk("not a plist")},
        {"empty", junk({})},
        {"an array", junk(platform::PropertyList::toXml(QVariantList{1}))},
        {"a NUL in a key", junk(platform::PropertyList::toXml(QVariantMap{{"isActive", true}})
                                    .replace("<key>isActive", QByteArray("<key>is\0Active", 14)))},
        {"a symlink to /dev/zero", [path] { ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(path)), 0); }},
        {"a FIFO", [path] { ASSERT_EQ(::mkfifo(QFile::encodeName(path), 0600), 0); }},
    };
    for (const auto& [name, make] : rows) {
        SCOPED_TRACE(name);
        // symlink and mkfifo fail if the path already exists, so the previous row's file is
        // removed first.
        QFile::remove(path);
        make();
        // Each row ends with a fresh launch that must read the bad file as inactive with a zero
        // check time.
        launch.reset();
        launch.emplace();
        EXPECT_FALSE(KsxHttpProxyHelper::isProxyFallbackActive());
        EXPECT_EQ(KsxHttpProxyHelper::lastPrimaryCheck(), 0);
    }
}

TEST_F(KsxHttpProxyHelperTest, FailedGridRequestsFlipTheSwitch)
{
    // Each call flips the switch; turning it on also stamps the current clock time as the last
    // primary check.
    KsxHttpProxyHelper::switchAfterFailedGridRequest();
    EXPECT_TRUE(KsxHttpProxyHelper::isProxyFallbackActive());
    EXPECT_DOUBLE_EQ(KsxHttpProxyHelper::lastPrimaryCheck(), env.clock.now());
    KsxHttpProxyHelper::switchAfterFailedGridRequest();
    EXPECT_FALSE(KsxHttpProxyHelper::isProxyFallbackActive());
}

class KsxProxyPingTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning());
        KsxHttpProxyHelper::setHosts(server.primary, server.fallback);
    }
    // Counts only ping requests that reached the primary host.
    int pings() const { return server.hits(server.primary, "/rest/Chumline/v1/ping"); }
    QVariantMap savedState() const
    {
        // A missing or unreadable file yields an empty map, so lookups read as false or zero.
        return platform::PropertyList::readFile(KsxHttpProxyHelper::dataFilePath())
            .value_or(QVariant())
            .toMap();
    }

    ksxtest::KsxEnvironment env{true};
    ksxtest::MakerApi server;
};

TEST_F(KsxProxyPingTest, PingAfterOneIntervalTurnsTheFallbackOff)
{
    KsxHttpProxyHelper::switchAfterFailedGridRequest();
    // Exactly one interval (86400 seconds) after the switch, no ping is sent; at 86401 one is, so
    // the interval must be strictly exceeded.
    env.clock.advance(86400);
    KsxHttpProxyHelper::checkIfPrimaryAddressReachable();
    EXPECT_EQ(KsxAsyncHttpRequest::inFlightCount(), 0);
    env.clock.advance(1);
    KsxHttpProxyHelper::checkIfPrimaryAddressReachable();
    // The ping finishes asynchronously; a successful answer turns the switch off, saves that, and
    // stops the rewriting.
    ASSERT_TRUE(waitUntil([] { return !KsxHttpProxyHelper::isProxyFallbackActive(); }));
    EXPECT_EQ(pings(), 1);
    EXPECT_FALSE(savedState()["isActive"].toBool());
    EXPECT_EQ(KsxHttpProxyHelper::getUrl("http://" + server.primary + "/x"),
              "http://" + server.primary + "/x");
    const QJsonArray requests = server.requests(server.primary);
    // The ping query carries dm=0.
    EXPECT_TRUE(requests[0].toObject()["query"].toString().contains("dm=0"));
}

TEST_F(KsxProxyPingTest, AFailedPingKeepsTheFallbackAndSavesTheCheckTime)
{
    // A 503 answer to the ping counts as a failure.
    server.rule(server.primary, "/rest/Chumline/v1/ping", {{"status", "503"}});
    KsxHttpProxyHelper::switchAfterFailedGridRequest();
    env.clock.advance(86401);
    const double pingTime = env.clock.now();
    KsxHttpProxyHelper::checkIfPrimaryAddressReachable();
    // The wait is on the request finishing, since the switch stays on either way.
    ASSERT_TRUE(waitUntil([] { return KsxAsyncHttpRequest::inFlightCount() == 0; }));
    EXPECT_EQ(pings(), 1);
    EXPECT_TRUE(KsxHttpProxyHelper::isProxyFallbackActive());
    EXPECT_TRUE(savedState()["isActive"].toBool());
    // The failed ping records its own time, so lastCheck moves from the switch time to the ping
    // time.
    EXPECT_DOUBLE_EQ(savedState()["lastCheck"].toDouble(), pingTime);
}

TEST_F(KsxProxyPingTest, ACheckTimeInTheFutureDoesNotHoldTheFallbackOn)
{
    KsxHttpProxyHelper::setProxyFallbackActive(true);
    // A lastCheck ten days ahead of the clock must not suppress the ping.
    const QVariantMap future{{"lastCheck", env.clock.now() + 10 * 86400}, {"isActive", true}};
    ASSERT_TRUE(platform::PropertyList::writeFile(KsxHttpProxyHelper::dataFilePath(), future));
    platform::ScopedShared<KsxHttpProxyHelper> relaunched;
    // Hosts are set again on the relaunched instance so the ping goes to the test server.
    KsxHttpProxyHelper::setHosts(server.primary, server.fallback);
    KsxHttpProxyHelper::checkIfPrimaryAddressReachable();
    ASSERT_TRUE(waitUntil([] { return !KsxHttpProxyHelper::isProxyFallbackActive(); }));
    EXPECT_EQ(pings(), 1);
}

} // namespace

// What each kind of request the whole program sends carries, as the stand-in received it: a name
// for the program with its version on every one (the grid's, which asks for a compressed answer,
// "<scheme> <version> gzip"), and no credential where none belongs. Three launches make every
// kind: one with the host switch on the fallback (so the primary host is pinged) that opens the
// gallery, likes a video and closes it (its report) and stays until the banners reach the house
// ad; one that uploads a show to the video service and posts its link to the social network; one
// that uploads a show to the social network. (No push token comes on this desktop: the push
// registration is the maker's library's test.)

#include "driverrun.h"
#include "ksx/ksxtestsupport.h"
#include "platform/foundation/propertylist.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace driverrun;

namespace {

// The program's name and version as the grid names it ("CFBundleURLSchemes", "CFBundleVersion").
const QString kScheme = "ksxnewsdesk";
const QString kVersion = "1.0";

const QStringList kCredentialHeaders = {"Authorization", "Proxy-Authorization", "X-Developer-Key", "Slug",
                                        "Cookie"};

struct Kind
{
    const char* name;
    QString method; // any when empty
    QString path;   // a prefix
    bool gzip = false;
    // The credential headers this kind carries; every other one is absent.
    QStringList credentials = {};
};

const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> all = {
        {"grid", "POST", "/rest/Chumline/v2/", true},
        {"ping", "GET", "/rest/Chumline/v1/ping"},
        {"house ad", {}, "/rest/chumline/v1/housead/"},
        {"house ad picture", "GET", "/housead/"},
        {"video-ad list", "POST", "/rest/Chumline/v1/videoads/"},
        {"archive", "GET", "/vadzip/"},
        {"grid icon", "GET", "/img/icons/"},
        {"grid button", "GET", "/img/buttons/"},
        {"news picture", "GET", "/img/news/"},
        {"thumbnail", "GET", "/thumbs/"},
        {"gallery report", "POST", "/rest/Chumline/v1/video/report-event/"},
        {"upload registration", "POST", "/rest/Chumline/v1/video/register-upload/"},
        {"video service sign-in", "POST", "/accounts/login"},
        {"video service upload",
         "POST",
         "/feeds/api/users/default/uploads",
         false,
         {"Authorization", "X-Developer-Key", "Slug"}},
        {"uploaded entry", "GET", "/feeds/api/users/default/uploads/"},
        {"social call", "POST", "/social/method/"},
        {"social upload", "POST", "/social/graph/"},
    };
    return all;
}

// The kind a request is, the longest matching path first; nullptr for one the program does not send
// through its own client (the browser's login page, the gallery's player).
const Kind* kindOf(const QJsonObject& request)
{
    const Kind* found = nullptr;
    const QString path = request["path"].toString();
    for (const Kind& kind : kinds()) {
        if (path.startsWith(kind.path) &&
            (kind.method.isEmpty() || kind.method == request["method"].toString()) &&
            (!found || kind.path.size() > found->path.size())) {
            found = &kind;
        }
    }
    return found;
}

QString header(const QJsonObject& headers, const QString& name)
{
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            return it.value().toString();
        }
    }
    return {};
}

bool hasHeader(const QJsonObject& headers, const QString& name)
{
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST(RequestHeadersScene, EveryKindOfRequestNamesTheProgramAndCarriesNoCredentialItHasNoUseFor)
{
    ksxtest::MakerApi api;
    ASSERT_TRUE(api.isRunning());
    QTemporaryDir dir;
    const QStringList hosts = {"--api-host", api.primary,     "--fallback-host", api.fallback, "--video-host",
                               api.primary,  "--social-host", api.primary,       "--seed",     "1"};

    // The host switch left on the fallback a day ago: the launch pings the primary host.
    const QString home = dir.filePath("home");
    ASSERT_TRUE(QDir().mkpath(home + "/Documents"));
    ASSERT_TRUE(platform::PropertyList::writeFile(home + "/Documents/hphs.txt",
                                                  QVariantMap{{"isActive", true}, {"lastCheck", 0.0}}));
    // Every banner network fails at once: the second walk, a minute in, reaches the house ad.
    const QString networks = dir.filePath("networks.json");
    QFile file(networks);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        R"({"inmobi.banner": {"answer": "fail", "delay": 0}, "mobclix.banner": {"answer": "fail", "delay": 0},
                   "admob.banner": {"answer": "fail", "delay": 0},
                   "millennialmedia.banner": {"answer": "fail", "delay": 0}})");
    file.close();
    const struct
    {
        const char* name;
        QString script;
        QStringList extra;
    } scenes[] = {
        {"gallery",
         "1.0 tap alertButton0\n"
         "12.0 tap btnMedia\n"
         "13.0 tap mediaCell0\n"
         "15.0 tap btnPromoNo\n"
         "15.5 tap btnLike\n"
         "18.0 tap btnCloseGallery\n"
         "75.0 quit\n",
         {"--home", home, "--ad-networks", networks}},
        {"video service",
         "1.0 tap alertButton0\n" + youTubeUploadScene() +
             "14.5 tap alertButton0\n"
             "15.0 tap buttonPostToFacebook\n"
             "17.5 tap socialDialogPublish\n"
             "19.0 tap alertButton0\n"
             "20.0 tap buttonCloseYouTubeFinished\n"
             "21.0 quit\n",
         {}},
        {"social",
         "1.0 tap alertButton0\n"
         "6.0 tap recordVideoButton\n"
         "12.0 tap recordVideoButton\n"
         "13.0 tap btnShareFacebook\n"
         "21.0 tap btnUploadToFacebook\n"
         "26.0 tap alertButton0\n"
         "27.0 quit\n",
         {}},
    };
    for (const auto& scene : scenes) {
        const DriverRun run = drive(scene.script, dir.filePath(scene.name), hosts + scene.extra);
        ASSERT_EQ(run.exitCode, 0) << scene.name << ": " << run.stdErr.toStdString();
    }

    std::map<QString, int> seen;
    for (const QString& host : {api.primary, api.fallback}) {
        for (const QJsonValue& value : api.arrived(host)) {
            const QJsonObject request = value.toObject();
            const Kind* kind = kindOf(request);
            if (!kind) {
                continue;
            }
            ++seen[kind->name];
            SCOPED_TRACE(std::string(kind->name) + ": " + request["method"].toString().toStdString() + " " +
                         request["path"].toString().toStdString());
            const QJsonObject headers = request["headers"].toObject();
            const QString agent = header(headers, "User-Agent");
            if (kind->gzip) {
                EXPECT_EQ(agent, kScheme + " " + kVersion + " gzip");
            } else {
                EXPECT_TRUE(agent.contains(kVersion) && (agent.contains(kScheme, Qt::CaseInsensitive) ||
                                                         agent.contains("vellumcast", Qt::CaseInsensitive)))
                    << "User-Agent: \"" << agent.toStdString() << "\"";
            }
            for (const QString& name : kCredentialHeaders) {
                EXPECT_EQ(hasHeader(headers, name), kind->credentials.contains(name)) << name.toStdString();
            }
        }
    }
    for (const Kind& kind : kinds()) {
        EXPECT_GE(seen[kind.name], 1) << kind.name << " was never sent";
    }
}

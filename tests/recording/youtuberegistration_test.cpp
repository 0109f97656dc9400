// The registration of an upload with the maker's host: what is signed, what is sent, where.

#include "ksx/ksxappsgriditem.h"
#include "ksx/ksxhttpproxyhelper.h"
#include "platform/ui/device.h"
#include "recording/youtuberegistration.h"

#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// Fixed inputs shared by the tests below: the signature test pins their digest, and the address
// test checks that each value comes back in the query.
YouTubeRegistration::Fields knownFields()
{
    return {
        "iPhone", "vellumcast", "http://www.youtube.com/watch?v=abc123", "DEVICE01", "en", "1.0", "iPhone3,1",
        ""};
}

// SetUp points the proxy helper at test hosts so address() builds on api.test:8080; TearDown sets
// the device kind back to Tablet, because TheDeviceFamilyFollowsTheDevice changes it and the kind
// would otherwise carry into later tests.
class YouTubeRegistrationTest : public ::testing::Test
{
  protected:
    void SetUp() override { KsxHttpProxyHelper::setHosts("api.test:8080", "fallback.test:8081"); }
    void TearDown() override { platform::Device::setKind(platform::DeviceKind::Tablet); }
};

} // namespace

TEST_F(YouTubeRegistrationTest, TheSignatureMatchesTheKnownAnswer)
{
    EXPECT_EQ(YouTubeRegistration::signature(knownFields()), "fe6a5705208144ab54a9f3745d6041a28ec3f25f");
    // Every signed field counts, the family and the app's name included.
    for (auto change : {&YouTubeRegistration::Fields::family, &YouTubeRegistration::Fields::appname,
                        &YouTubeRegistration::Fields::addOns}) {
        // Each pass works on a fresh copy and appends "x" through a pointer to member, so exactly
        // one field differs from the known answer; a changed digest shows that this field is
        // signed.
        auto f = knownFields();
        f.*change += "x";
        EXPECT_NE(YouTubeRegistration::signature(f), "fe6a5705208144ab54a9f3745d6041a28ec3f25f");
    }
}

TEST_F(YouTubeRegistrationTest, TheAddressCarriesTheFieldsButNotTheAppsName)
{
    const auto f = knownFields();
    // A null newsVideo must leave the parameter out entirely, while "CAMERA" must appear as given,
    // so both branches of the address are run.
    for (const QString& newsVideo : {QString(), QStringLiteral("CAMERA")}) {
        const QUrl url(YouTubeRegistration::address(f, newsVideo));
        EXPECT_EQ(url.scheme(), "http");
        EXPECT_EQ(url.authority(), "api.test:8080")
            << "the primary host; the request moves it when the fallback is on";
        EXPECT_EQ(url.path(), "/rest/Chumline/v1/video/register-upload/YouTube/iPhone/" +
                                  KsxAppsGridItem::getAppURLScheme() + "/");
        const QUrlQuery q(url);
        // Compared fully decoded, so the check does not depend on how the address escapes the
        // separators inside the video URL.
        EXPECT_EQ(q.queryItemValue("videoUrl", QUrl::FullyDecoded), f.videoUrl);
        EXPECT_EQ(q.queryItemValue("did"), "DEVICE01");
        EXPECT_EQ(q.queryItemValue("lc"), "en");
        EXPECT_EQ(q.queryItemValue("v"), "1.0");
        EXPECT_EQ(q.queryItemValue("model", QUrl::FullyDecoded), "iPhone3,1");
        EXPECT_TRUE(q.hasQueryItem("addOns"));
        EXPECT_TRUE(q.queryItemValue("addOns").isEmpty());
        EXPECT_EQ(q.queryItemValue("sig"), "fe6a5705208144ab54a9f3745d6041a28ec3f25f");
        // The app's name is part of the signature but is not sent, so the host must supply it from
        // the path's scheme segment to check "sig".
        EXPECT_FALSE(q.hasQueryItem("appname"));
        EXPECT_EQ(q.hasQueryItem("newsVideo"), !newsVideo.isNull());
        EXPECT_EQ(q.queryItemValue("newsVideo"), newsVideo);
    }
}

TEST_F(YouTubeRegistrationTest, TheDeviceFamilyFollowsTheDevice)
{
    for (const auto& [kind, family] :
         {std::pair{platform::DeviceKind::Tablet, "iPad"}, std::pair{platform::DeviceKind::Phone, "iPhone"},
          std::pair{platform::DeviceKind::PhoneRetina, "iPhone"}}) {
        // fieldsFor reads the device kind set here; both phone kinds give "iPhone", and the same
        // family then appears as a path segment of the address.
        platform::Device::setKind(kind);
        const auto f = YouTubeRegistration::fieldsFor("http://v/watch?v=1");
        EXPECT_EQ(f.family, family);
        EXPECT_TRUE(QUrl(YouTubeRegistration::address(f, {}))
                        .path()
                        .contains(QStringLiteral("/YouTube/%1/").arg(family)));
    }
}

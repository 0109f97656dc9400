// A token whose lifetime the social host gives as a value near the 64-bit limit: the login
// happens once, the share goes on, and the browser is never opened again without the user.

#include "driverrun.h"
#include "ksx/ksxtestsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace driverrun;

TEST(SocialLoginLifetime, AHugeLifetimeLogsInOnceAndTheUploadGoesOn)
{
    ksxtest::MakerApi server;
    ASSERT_TRUE(server.isRunning());
    QTemporaryDir dir;
    for (const char* life : {"9223372036854775807", "99999999999999999999"}) {
        SCOPED_TRACE(life);
        server.control(server.primary, QStringLiteral("/__ctl/social?reset=1&expires_in=") + life);
        const QString out = dir.path() + "/" + life;
        const auto r = drive("1.0 tap alertButton0\n"
                             "6.0 tap recordVideoButton\n"
                             "12.0 tap recordVideoButton\n"
                             "13.0 tap btnShareFacebook\n"
                             "20.0 tap btnUploadToFacebook\n"
                             "30.0 quit\n",
                             out,
                             {"--api-host", server.primary, "--fallback-host", server.fallback,
                              "--social-host", server.primary, "--seed", "1"});
        ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
        const auto t = readTrace(out + "/trace.jsonl");
        EXPECT_EQ(select(t, "url-opened", 0, 1e9).size(), 1u);
        EXPECT_EQ(select(t, "social-login", 0, 1e9, {"granted"}).size(), 1u);
        EXPECT_EQ(select(t, "view-shown", 0, 1e9, {"facebookUploadFinished"}).size(), 1u);
    }
}

// The whole program against a maker's host that sends some answers a byte at a time: the grid's
// pictures, or the TV's video-ad list. The requests the program needs still go out and are
// answered beside them (the grid document, the video-ad list), and the list is asked for once at
// a time, never again while its answer still trickles.

#include "driverrun.h"
#include "ksx/ksxtestsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace driverrun;

namespace {

const QString kListPath = "/rest/Chumline/v1/videoads/";

} // namespace

TEST(TricklingServerScene, TricklingPicturesHoldUpNoNeededRequestAndATricklingListIsAskedOnce)
{
    const struct
    {
        const char* what;
        const char* trickling;
    } cases[] = {
        {"the grid's pictures trickle", "/img/*"},
        {"the video-ad list trickles", "/rest/Chumline/v1/videoads/"},
    };
    for (const auto& [what, trickling] : cases) {
        SCOPED_TRACE(what);
        QTemporaryDir dir;
        ksxtest::MakerApi api;
        ASSERT_TRUE(api.isRunning());
        for (const QString& host : {api.primary, api.fallback})
            api.rule(host, trickling, {{"redirect", "/trickle/x"}, {"status", "302"}});

        const QString out = dir.filePath("out");
        const DriverRun run = drive("25.0 quit\n", out, api.hostOptions());
        ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
        const auto trace = readTrace(out + "/trace.jsonl");

        // The trickling answers were asked for and are still being sent...
        EXPECT_GE(api.hits(api.primary, "/trickle/x") + api.hits(api.fallback, "/trickle/x"), 1);
        // ...while the grid came from the maker's own host, and the list was asked for, once.
        EXPECT_FALSE(select(trace, "notification", 0, 25, {"KsxGridHasBeenLoaded"}).empty());
        EXPECT_EQ(api.hits(api.fallback, "/rest/Chumline/v2/*"), 0);
        EXPECT_EQ(api.hits(api.primary, kListPath) + api.hits(api.fallback, kListPath), 1);
        if (QString(trickling) == "/img/*") {
            EXPECT_FALSE(api.control(api.primary, "/__ctl/videoads/log").isEmpty());
        }
    }
}

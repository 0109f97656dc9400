// Whole-program scenes of the screens over the stage: each entry pauses the stage and gives it
// back, whether its screen exists or not.

#include "e2e/driverrun.h"
#include "ksx/ksxtestsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace driverrun;

TEST(ServiceScenes, AboutAndGridGiveTheStageBackAndTheGalleryHoldsItUntilClosed)
{
    QTemporaryDir dir;
    ksxtest::MakerApi api;
    ASSERT_TRUE(api.isRunning());
    const DriverRun run = drive("1.0 tap alertButton0\n"
                                "12.0 tap aboutButton\n"
                                "14.0 tap btnGrid\n"
                                "16.0 press btnMedia\n"
                                "22.0 tap btnCloseGallery\n"
                                "30.0 quit\n",
                                dir.path() + "/out", {"--api-host", api.primary, "--fallback-host", api.fallback});
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    const auto trace = readTrace(dir.path() + "/out/trace.jsonl");

    // Not built yet: one line each, and the show goes on at once.
    for (const auto& [at, name] : {std::pair{12.0, "about"}, std::pair{14.0, "apps grid"}}) {
        const auto unavailable = select(trace, "service-unavailable", at, at + 0.5, {name});
        ASSERT_EQ(unavailable.size(), 1u) << name;
        const auto next = firstAfter(trace, "animation-start", unavailable[0].t);
        ASSERT_TRUE(next) << name;
        EXPECT_LT(next->t - unavailable[0].t, 2.0) << name;
    }

    // The gallery is up from 16 s to 22 s: nothing moves on the stage meanwhile.
    const auto shown = select(trace, "service-shown", 16.0, 16.5, {"gallery"});
    const auto closed = select(trace, "service-closed", 22.0, 22.5, {"gallery"});
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_TRUE(select(trace, "animation-start", shown[0].t + 0.01, closed[0].t - 0.01).empty());
    const auto next = firstAfter(trace, "animation-start", closed[0].t);
    ASSERT_TRUE(next);
    EXPECT_LT(next->t - closed[0].t, 2.0);
}

} // namespace

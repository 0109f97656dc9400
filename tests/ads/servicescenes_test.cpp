// Whole-program scenes of the screens over the stage: each entry pauses the stage and gives it
// back when its screen closes.

#include "e2e/driverrun.h"
#include "ksx/ksxtestsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace driverrun;

// Each screen reached from its button is up for a while: the stage stands still meanwhile and
// goes on at once after its close button.
TEST(ServiceScenes, AboutGridAndGalleryHoldTheStageUntilClosed)
{
    QTemporaryDir dir;
    ksxtest::MakerApi api;
    ASSERT_TRUE(api.isRunning());
    const DriverRun run =
        drive("1.0 tap alertButton0\n"
              "12.0 tap aboutButton\n"
              "15.0 tap btnAboutClose\n"
              "18.0 tap btnGrid\n"
              "21.0 tap btnGridClose\n"
              "24.0 press btnMedia\n"
              "27.0 tap btnCloseGallery\n"
              "32.0 quit\n",
              dir.path() + "/out", {"--api-host", api.primary, "--fallback-host", api.fallback});
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    const auto trace = readTrace(dir.path() + "/out/trace.jsonl");

    for (const auto& [open, close, name] :
         {std::tuple{12.0, 15.0, "about"}, std::tuple{18.0, 21.0, "apps grid"},
          std::tuple{24.0, 27.0, "gallery"}}) {
        const auto shown = select(trace, "service-shown", open, open + 0.5, {name});
        const auto closed = select(trace, "service-closed", close, close + 0.5, {name});
        ASSERT_EQ(shown.size(), 1u) << name;
        ASSERT_EQ(closed.size(), 1u) << name;
        EXPECT_TRUE(select(trace, "animation-start", shown[0].t + 0.01, closed[0].t - 0.01).empty()) << name;
        const auto next = firstAfter(trace, "animation-start", closed[0].t);
        ASSERT_TRUE(next) << name;
        EXPECT_LT(next->t - closed[0].t, 2.0) << name;
    }
    EXPECT_TRUE(select(trace, "service-unavailable", 0, 32).empty());
}

} // namespace

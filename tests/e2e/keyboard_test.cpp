// The keyboard in the program's window: Escape and Return answer the alert a person sees at the
// start (no microphone), and Escape closes the about screen the way its close button does.

#include "e2e/driverrun.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace driverrun;

TEST(Keyboard, EscapeAndReturnAnswerTheAlertAndEscapeClosesTheAboutScreen)
{
    for (const char* key : {"Escape", "Return"}) {
        SCOPED_TRACE(key);
        QTemporaryDir dir;
        const QString out = dir.path() + "/out";
        const QString script = QStringLiteral("1.0 key %1\n"
                                              "6.0 tap aboutButton\n"
                                              "7.0 key Escape\n"
                                              "8.0 quit\n")
                                   .arg(QLatin1String(key));
        const DriverRun run = drive(script, out, {"--window", "1366x768", "--audio-in", "none"});
        ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
        const auto trace = readTrace(out + "/trace.jsonl");
        const auto closed = firstAfter(trace, "alert-closed", 0, {"Plug in your microphone..."});
        ASSERT_TRUE(closed.has_value());
        EXPECT_DOUBLE_EQ(closed->t, 1.0);
        ASSERT_TRUE(traced(trace, "screen-shown", "About"));
        const auto about = firstAfter(trace, "screen-closed", 0, {"About"});
        ASSERT_TRUE(about.has_value());
        EXPECT_DOUBLE_EQ(about->t, 7.0);
    }
}

} // namespace

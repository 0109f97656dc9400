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

// A key goes where the keyboard focus is, as a person's does: Tab moves the focus to a button and
// Space presses it, on the stage and on an alert, with the stage in its own window or drawn into
// a window of another size.
TEST(Keyboard, SpacePressesTheButtonTabFocused)
{
    for (const bool window : {false, true}) {
        SCOPED_TRACE(window ? "in a window" : "alone");
        QTemporaryDir dir;
        const QString out = dir.path() + "/out";
        // The start's alert first, its one button focused; then on the stage the first button Tab
        // reaches is the about button.
        const QString script = QStringLiteral("1.0 key Tab\n"
                                              "1.5 key Space\n"
                                              "6.0 key Tab\n"
                                              "6.5 key Space\n"
                                              "8.0 quit\n");
        QStringList options{"--audio-in", "none"};
        if (window) {
            options << "--window"
                    << "1366x768";
        }
        const DriverRun run = drive(script, out, options);
        ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
        const auto trace = readTrace(out + "/trace.jsonl");
        const auto closed = firstAfter(trace, "alert-closed", 0, {"Plug in your microphone..."});
        ASSERT_TRUE(closed.has_value()) << "Space did not press the alert's button";
        EXPECT_DOUBLE_EQ(closed->t, 1.5);
        const auto about = firstAfter(trace, "screen-shown", 0, {"About"});
        ASSERT_TRUE(about.has_value()) << "Space did not press the focused about button";
        EXPECT_DOUBLE_EQ(about->t, 6.5);
    }
}

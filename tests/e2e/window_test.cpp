// The stage in a desktop window, driven through the window as a person's pointer and keys
// reach it: a window of 1366 x 768 and full screen on a 1920 x 1080 screen, each showing the
// whole stage centred, and a click where an anchor is drawn poking that anchor.

#include "e2e/driverrun.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace driverrun;

// The stage's columns that hold a picture, found from the left and the right of a screenshot.
std::pair<int, int> stageColumns(const QImage& shot)
{
    auto black = [&](int x) {
        for (int y = 0; y < shot.height(); y += 7) {
            if (QColor(shot.pixel(x, y)).value() > 8) {
                return false;
            }
        }
        return true;
    };
    int left = 0;
    while (left < shot.width() && black(left)) {
        ++left;
    }
    int right = shot.width() - 1;
    while (right > left && black(right)) {
        --right;
    }
    return {left, right};
}

TEST(DesktopWindow, ShowsTheWholeStageCentredAndAClickPokesTheAnchorDrawnThere)
{
    QTemporaryDir dir;
    const QString screens = dir.path() + "/screens.json";
    QFile config(screens);
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(R"({"screens":[{"name":"wide","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96,)"
                 R"("logicalBaseDpi":96,"dpr":1}]})");
    config.close();

    // Quib's body is at (210, 385) on the stage. In the 1366 x 768 window the stage keeps its
    // size and sits 171 pixels in; full screen scales it by 1080 / 768 and centres it.
    const double full = 1080.0 / 768.0;
    const QPointF inWindow(171 + 210, 385);
    const QPointF inFull((1920 - 1024 * full) / 2 + 210 * full, 385 * full);
    const QString script = QStringLiteral("1.0 tap alertButton0\n"
                                          "5.0 screenshot window.png\n"
                                          "6.0 tap %1 %2\n"
                                          "8.0 key F11\n"
                                          "8.5 screenshot full.png\n"
                                          "9.0 tap %3 %4\n"
                                          "11.0 key F11\n"
                                          "11.5 screenshot back.png\n"
                                          "12.0 key Ctrl+Q\n"
                                          "20.0 screenshot after-quit.png\n")
                               .arg(inWindow.x())
                               .arg(inWindow.y())
                               .arg(inFull.x())
                               .arg(inFull.y());
    const QString out = dir.path() + "/out";
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).toUtf8());
    const DriverRun run = drive(script, out, {"--window", "1366x768"});
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();

    struct Shot
    {
        const char* name;
        QSize size;
        std::pair<int, int> columns;
    };
    const int fullLeft = int((1920 - 1024 * full) / 2);
    for (const Shot& s : {Shot{"window.png", {1366, 768}, {171, 1194}},
                          Shot{"full.png", {1920, 1080}, {fullLeft, 1919 - fullLeft}},
                          Shot{"back.png", {1366, 768}, {171, 1194}}}) {
        SCOPED_TRACE(s.name);
        const QImage shot(out + "/" + s.name);
        ASSERT_EQ(shot.size(), s.size);
        const auto [left, right] = stageColumns(shot);
        EXPECT_NEAR(left, s.columns.first, 2);
        EXPECT_NEAR(right, s.columns.second, 2);
        // The full height is stage: no bars above or below.
        EXPECT_GT(QColor(shot.pixel(shot.width() / 2, 1)).value(), 8);
        EXPECT_GT(QColor(shot.pixel(shot.width() / 2, shot.height() - 2)).value(), 8);
    }

    const auto trace = readTrace(out + "/trace.jsonl");
    EXPECT_EQ(select(trace, "animation-start", 6.0, 6.3, {"quib_poke"}).size(), 1u);
    EXPECT_EQ(select(trace, "animation-start", 9.0, 9.3, {"quib_poke"}).size(), 1u);
    EXPECT_TRUE(select(trace, "animation-start", 6.0, 9.3, {"dorv_poke"}).empty());
    // Ctrl+Q closed the window, which ends the show.
    EXPECT_FALSE(QFile::exists(out + "/after-quit.png"));

    // A show that ends with its window still up at full screen tears down as cleanly.
    const DriverRun left = drive("1.0 key F11\n2.0 quit\n", dir.path() + "/full", {"--window", "1366x768"});
    EXPECT_EQ(left.exitCode, 0) << left.stdErr.toStdString();
}

// Ctrl+Q over a screen that covers the stage closes the window as it does over the bare stage,
// and the program tears down cleanly: the screen goes before the window it lies in.
TEST(DesktopWindow, CtrlQWithTheAppsGridUpEndsTheShowCleanly)
{
    QTemporaryDir dir;
    ksxtest::MakerApi api;
    ASSERT_TRUE(api.isRunning());
    const DriverRun run =
        drive("1.0 tap alertButton0\n"
              "12.0 tap btnGrid\n"
              "13.0 screenshot grid.png\n"
              "13.5 key Ctrl+Q\n"
              "20.0 screenshot after-quit.png\n",
              dir.path() + "/out",
              {"--window", "1366x768", "--api-host", api.primary, "--fallback-host", api.fallback});
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    const auto trace = readTrace(dir.path() + "/out/trace.jsonl");
    EXPECT_EQ(select(trace, "screen-shown", 12.0, 13.0, {"AppsGrid"}).size(), 1u);
    EXPECT_TRUE(QFile::exists(dir.path() + "/out/grid.png"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/out/after-quit.png"));
}

} // namespace

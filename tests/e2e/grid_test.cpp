// The program against the local stand-in of the maker's API host: the grid is asked for at
// launch and its arrival reaches the stage.

#include "driverrun.h"
#include "ksx/ksxtestsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(GridAtLaunch, IsRequestedFromTheMakersHostAndReachesTheStage)
{
    QTemporaryDir dir;
    ksxtest::MakerApi api({"--log", dir.path() + "/api.log"});
    ASSERT_TRUE(api.isRunning());
    ASSERT_EQ(driverrun::drive("3.0 screenshot a.png\n20.0 quit\n", dir.path() + "/out", api.hostOptions())
                  .exitCode,
              0);
    api.stop();

    const QString log = readAll(dir.path() + "/api.log");
    EXPECT_TRUE(log.contains("POST /rest/Chumline/v2/iPad/")) << log.toStdString();
    const QString trace = readAll(dir.path() + "/out/trace.jsonl");
    EXPECT_TRUE(trace.contains("\"event\":\"notification\",\"name\":\"KsxGridHasBeenLoaded\""))
        << trace.toStdString();
    // The grid is cached for the next launch.
    EXPECT_TRUE(QFile::exists(dir.path() + "/out/home/Documents/Grid2.json"));
}

TEST(GridAtLaunch, BothHostsDownStillTellTheStage)
{
    QTemporaryDir dir;
    ASSERT_EQ(driverrun::drive("10.0 quit\n", dir.path() + "/out",
                               {"--api-host", "127.0.0.1:1", "--fallback-host", "127.0.0.1:2"})
                  .exitCode,
              0);
    const QString trace = readAll(dir.path() + "/out/trace.jsonl");
    EXPECT_TRUE(trace.contains("KsxGridHasBeenLoaded"));
}

// The program against the local stand-in of the maker's API host: the grid is asked for at
// launch and its arrival reaches the stage.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct MakerApi
{
    QProcess process;
    QString primary;
    QString fallback;

    bool start(const QString& log)
    {
        process.start(QStringLiteral(VELLUMCAST_BIN_DIR "/maker-api"),
                      {"--listen", "127.0.0.1:0", "--fallback-listen", "127.0.0.1:0", "--log", log});
        if (!process.waitForStarted(10000) || !process.waitForReadyRead(10000)) {
            return false;
        }
        // "maker-api primary HOST:PORT fallback HOST:PORT"
        const QStringList words = QString::fromUtf8(process.readLine()).split(' ', Qt::SkipEmptyParts);
        if (words.size() < 5) {
            return false;
        }
        primary = words[2].trimmed();
        fallback = words[4].trimmed();
        return true;
    }
    ~MakerApi()
    {
        process.terminate();
        process.waitForFinished(5000);
    }
};

int drive(const QString& dir, const QString& script, const QStringList& extra)
{
    QFile f(dir + "/script.txt");
    f.open(QIODevice::WriteOnly);
    f.write(script.toUtf8());
    f.close();
    QProcess p;
    p.start(QStringLiteral(VELLUMCAST_BIN_DIR "/stage-driver"),
            QStringList{"--script", f.fileName(), "--out", dir + "/out"} + extra);
    p.waitForFinished(120000);
    return p.exitCode();
}

QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(GridAtLaunch, IsRequestedFromTheMakersHostAndReachesTheStage)
{
    QTemporaryDir dir;
    MakerApi api;
    ASSERT_TRUE(api.start(dir.path() + "/api.log"));
    ASSERT_EQ(drive(dir.path(), "3.0 screenshot a.png\n20.0 quit\n",
                    {"--api-host", api.primary, "--fallback-host", api.fallback}),
              0);
    api.process.terminate();
    api.process.waitForFinished(5000);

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
    ASSERT_EQ(
        drive(dir.path(), "10.0 quit\n", {"--api-host", "127.0.0.1:1", "--fallback-host", "127.0.0.1:2"}), 0);
    const QString trace = readAll(dir.path() + "/out/trace.jsonl");
    EXPECT_TRUE(trace.contains("KsxGridHasBeenLoaded"));
}

// The whole program killed at random moments while it keeps its files: every file it had before
// is afterwards either untouched or a whole new version, never a half-written one. The runs are
// few and bounded in CI; VELLUMCAST_KILL_RUNS asks for more, VELLUMCAST_KILL_SEED repeats a
// sequence of moments.

#include "ksx/ksxtestsupport.h"
#include "platform/foundation/propertylist.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

enum class Kind { PropertyList, GridDocument, DisplayType };

// The files the program rewrites during a run, each with the old version it starts from.
struct KeptFile
{
    const char* path; // below the home folder
    Kind kind;
    QByteArray old;
};

std::vector<KeptFile> keptFiles()
{
    const auto plist = [](const QVariantMap& value) { return platform::PropertyList::toXml(value); };
    return {
        {"Preferences/defaults.plist", Kind::PropertyList, plist({{"g_cut", 7}, {"marker", "old"}})},
        // The fallback on, checked long ago: the launch pings the primary host and switches back.
        {"Documents/hphs.txt", Kind::PropertyList, plist({{"lastCheck", 1.0}, {"isActive", true}})},
        {"Documents/GridApps.json", Kind::PropertyList, plist({{"ias", QVariantList{"ksxold"}}})},
        {"Documents/sharingSettings.plist", Kind::PropertyList, plist({{"sharingDataKey", QVariantMap{}}})},
        // Stale (dated long ago), so the launch fetches and rewrites it.
        {"Documents/Grid2.json", Kind::GridDocument, R"({"appGroups": [], "marker": "old"})"},
        {"Documents/displayRes.txt", Kind::DisplayType, "480"},
    };
}

// Whole when the reader takes it as the kind of file it is.
bool isWholeNewVersion(Kind kind, const QByteArray& bytes)
{
    switch (kind) {
    case Kind::PropertyList: {
        const auto value = platform::PropertyList::fromData(bytes);
        return value && value->typeId() == QMetaType::QVariantMap;
    }
    case Kind::GridDocument:
        return QJsonDocument::fromJson(bytes).object().contains("appGroups");
    case Kind::DisplayType:
        return bytes == "1024" || bytes == "960" || bytes == "480";
    }
    return false;
}

// Many switches to the background and back: each one saves the usage time in the defaults.
QByteArray busyScript()
{
    QByteArray script;
    double t = 0.5;
    for (int i = 0; i < 60; ++i) {
        script += QByteArray::number(t, 'f', 2) + " resign-active\n";
        script += QByteArray::number(t + 0.05, 'f', 2) + " become-active\n";
        t += 0.1;
    }
    script += QByteArray::number(t + 2, 'f', 2) + " quit\n";
    return script;
}

TEST(KilledWhileWriting, EveryKeptFileIsTheOldOrAWholeNewOne)
{
    ksxtest::MakerApi api;
    ASSERT_TRUE(api.isRunning());
    QTemporaryDir dir;
    const QString script = dir.filePath("script.txt");
    writeAll(script, busyScript());

    const int runs = qEnvironmentVariableIsSet("VELLUMCAST_KILL_RUNS")
                         ? qEnvironmentVariableIntValue("VELLUMCAST_KILL_RUNS")
                         : 6;
    const quint32 seed = qEnvironmentVariableIsSet("VELLUMCAST_KILL_SEED")
                             ? quint32(qEnvironmentVariableIntValue("VELLUMCAST_KILL_SEED"))
                             : QRandomGenerator::system()->generate();
    QRandomGenerator random(seed);
    SCOPED_TRACE(QStringLiteral("VELLUMCAST_KILL_SEED=%1").arg(seed).toStdString());

    qint64 fullRun = 0;
    int killedWhileRunning = 0;
    std::map<std::string, int> rewritten;
    // Run 0 is not killed: it measures how long a whole run takes and shows that every file is
    // rewritten in one. A later run that ends before its moment (the machine's load changes how
    // long a run takes) does not count, and the moments shrink to the shortest whole run seen.
    const int attempts = 4 * runs;
    for (int run = 0; run <= attempts && killedWhileRunning < runs; ++run) {
        SCOPED_TRACE(QStringLiteral("run %1").arg(run).toStdString());
        const QString out = dir.filePath(QStringLiteral("run%1").arg(run));
        for (const KeptFile& file : keptFiles())
            writeAll(out + "/home/" + file.path, file.old);
        QFile grid(out + "/home/Documents/Grid2.json");
        ASSERT_TRUE(grid.open(QIODevice::Append));
        ASSERT_TRUE(
            grid.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000), QFileDevice::FileModificationTime));
        grid.close();

        QProcess driver;
        driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        driver.start(
            QStringLiteral(VELLUMCAST_BIN_DIR "/stage-driver"),
            {"--script", script, "--out", out, "--api-host", api.primary, "--fallback-host", api.fallback});
        ASSERT_TRUE(driver.waitForStarted(10000));
        QElapsedTimer timer;
        timer.start();
        if (run == 0) {
            ASSERT_TRUE(driver.waitForFinished(120000));
            ASSERT_EQ(driver.exitCode(), 0);
            fullRun = timer.elapsed();
        } else {
            const int moment = int(random.bounded(quint32(std::max<qint64>(fullRun, 1))));
            if (!driver.waitForFinished(moment)) {
                ++killedWhileRunning;
                driver.kill();
                ASSERT_TRUE(driver.waitForFinished(10000));
            } else {
                fullRun = std::min(fullRun, timer.elapsed());
            }
        }
        for (const KeptFile& file : keptFiles()) {
            SCOPED_TRACE(file.path);
            const QString path = out + "/home/" + file.path;
            ASSERT_TRUE(QFileInfo::exists(path)) << "the file is gone";
            const QByteArray now = readAll(path);
            if (now == file.old)
                continue;
            EXPECT_TRUE(isWholeNewVersion(file.kind, now)) << "half written: " << now.left(200).toStdString();
            ++rewritten[file.path];
        }
        if (run == 0) {
            for (const KeptFile& file : keptFiles()) {
                if (file.kind != Kind::DisplayType) { // the tablet's value may equal the old one
                    EXPECT_EQ(rewritten[file.path], 1) << file.path << " was not rewritten by a whole run";
                }
            }
        }
    }
    // The moments must fall inside the runs, or nothing was tested.
    EXPECT_EQ(killedWhileRunning, runs);
}

} // namespace

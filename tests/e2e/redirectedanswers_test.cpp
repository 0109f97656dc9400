// The whole program with the maker's grid and the TV's video-ad list each sent on by a redirect
// to an answer that never ends: every hop is read under the same bound as a first answer, so the
// stand-in is held back, the program stays small, and the stage goes on (the grid through the
// fallback host, the TV with its own clips).

#include "driverrun.h"
#include "ksx/ksxtestsupport.h"

#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace driverrun;

namespace {

// The figures of a "memory" event ("LABEL rss_kib=N peak_kib=N ..."), by name.
QHash<QString, qint64> figures(const QString& memory)
{
    QHash<QString, qint64> out;
    for (const QString& word : memory.split(' ')) {
        const qsizetype eq = word.indexOf('=');
        if (eq > 0)
            out.insert(word.left(eq), word.mid(eq + 1).toLongLong());
    }
    return out;
}

} // namespace

TEST(RedirectedAnswersScene, EndlessAnswersBehindRedirectsLeaveTheProgramSmallAndTheStageGoingOn)
{
    QTemporaryDir dir;
    ksxtest::MakerApi api;
    ASSERT_TRUE(api.isRunning());
    for (const QString& host : {api.primary, api.fallback}) {
        api.rule(host, "/flood", {{"endless", "1"}});
        // The list goes to the fallback host too once the grid has switched to it.
        api.rule(host, "/rest/Chumline/v1/videoads/",
                 {{"redirect", api.url(host == api.primary ? api.fallback : api.primary, "/flood")},
                  {"status", "302"}});
    }
    api.rule(api.primary, "/rest/Chumline/v2/iPad/", {{"redirect", "/flood"}, {"status", "301"}});

    const QString out = dir.filePath("out");
    const DriverRun run = drive("2.0 memory start\n20.0 memory end\n21.0 quit\n", out, api.hostOptions());
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();

    const auto trace = readTrace(out + "/trace.jsonl");
    const auto memory = select(trace, "memory", 0, 1e9);
    ASSERT_EQ(memory.size(), 2u);
    const qint64 peakKib = figures(memory[1].name).value("peak_kib", -1);
    const qint64 grownKib =
        figures(memory[1].name).value("rss_kib") - figures(memory[0].name).value("rss_kib");
    std::printf("peak %lld KiB, grown %lld KiB, taken from the stand-in %lld + %lld bytes\n",
                static_cast<long long>(peakKib), static_cast<long long>(grownKib),
                api.control(api.primary, "/__ctl/endless-bytes").toLongLong(),
                api.control(api.fallback, "/__ctl/endless-bytes").toLongLong());
    EXPECT_LT(peakKib, 200 * 1024) << memory[1].name.toStdString();
    EXPECT_LT(grownKib, 64 * 1024) << memory[0].name.toStdString() << "\n" << memory[1].name.toStdString();
    EXPECT_LT(api.control(api.primary, "/__ctl/endless-bytes").toLongLong() +
                  api.control(api.fallback, "/__ctl/endless-bytes").toLongLong(),
              64 << 20);

    // Both redirects were met, and the stage went on: the grid came through the fallback host,
    // the anchors and the TV kept playing.
    EXPECT_GE(api.hits(api.primary, "/rest/Chumline/v2/iPad/"), 1);
    EXPECT_GE(api.hits(api.primary, "/flood") + api.hits(api.fallback, "/flood"), 2);
    EXPECT_GE(api.hits(api.fallback, "/rest/Chumline/v2/iPad/"), 1);
    EXPECT_FALSE(select(trace, "notification", 0, 21, {"KsxGridHasBeenLoaded"}).empty());
    EXPECT_GE(select(trace, "animation-start", 10, 21).size(), 3u);
}

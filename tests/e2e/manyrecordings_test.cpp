// Many shows recorded one after the other in one process: each one replaces views of the stage
// (the TV when the share menu closes), and what it let go of must not stay behind.

#include "e2e/driverrun.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using driverrun::readTrace;
using driverrun::select;

// Record a short show, stop it and close the share menu that opens, `count` times from `start`;
// then trace the memory under `label`.
QString recordShows(double start, int count, const QString& label)
{
    QString script;
    double t = start;
    for (int i = 0; i < count; ++i) {
        script += QStringLiteral("%1 tap recordVideoButton\n").arg(t, 0, 'f', 1);
        script += QStringLiteral("%1 tap recordVideoButton\n").arg(t + 8.0, 0, 'f', 1);
        script += QStringLiteral("%1 tap btnClose\n").arg(t + 10.0, 0, 'f', 1);
        t += 13.0;
    }
    script += QStringLiteral("%1 memory %2\n").arg(t, 0, 'f', 1).arg(label);
    return script;
}

qint64 field(const QString& memory, const QString& name)
{
    const auto match = QRegularExpression(QStringLiteral(" %1=(\\d+)").arg(name)).match(memory);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

TEST(ManyRecordings, HoldWhatAFewHold)
{
    QTemporaryDir dir;
    // A silent microphone, so that no listening or alert gets in the way of the buttons.
    const QString mic = dir.filePath("silence.wav");
    ASSERT_TRUE(WavSamples::write(mic, std::vector<std::int16_t>(22050 * 300, 0)));
    // The few are enough for the banner rotation to have made the view of each ad network it
    // shows: from then on the stage has all the views it will ever have.
    const QString script = recordShows(6.0, 6, "few") + recordShows(85.0, 14, "many") + "268 quit\n";
    const QString out = dir.filePath("out");
    const auto run =
        driverrun::drive(script, out, {"--audio-in", "wav:" + mic, "--audio-out", "null", "--seed", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();

    const auto memory = select(readTrace(out + "/trace.jsonl"), "memory", 0, 1e9);
    ASSERT_EQ(memory.size(), 2u);
    const QString& few = memory[0].name;
    const QString& many = memory[1].name;
    ASSERT_GT(field(few, "widgets"), 0) << few.toStdString();
    EXPECT_EQ(field(many, "widgets"), field(few, "widgets")) << few.toStdString() << "\n"
                                                             << many.toStdString();
    EXPECT_EQ(field(many, "frames_kib"), field(few, "frames_kib")) << few.toStdString() << "\n"
                                                                   << many.toStdString();
}

} // namespace

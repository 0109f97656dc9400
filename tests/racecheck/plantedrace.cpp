// Races planted for scripts/tsan, built in the ThreadSanitizer tree only and never part of the unit
// suite: each test below races on purpose, one for each way our code comes to run on another thread
// through a library the race check cannot see into (posted, pooled, called back). scripts/tsan runs
// them with the options and the suppressions of its own run and fails unless every one is reported,
// so that neither a line of tests/tsan.supp nor a hand-over told to the race check
// (racehandover.h) hides a real race there. The script looks for the reports by the names of the
// functions that race (planted*Race).

#include "platform/foundation/backgroundtasks.h"
#include "platform/foundation/mainthread.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

// Written and read without a lock, by a caller and by what it handed over; one for each race, as
// the race check reports one race of an address only. Of the whole program (volatile, too), so that
// no write is left out for nobody reading it.
extern volatile int g_posted;
extern volatile int g_pooled;
extern volatile int g_calledBack;
volatile int g_posted = 0;
volatile int g_pooled = 0;
volatile int g_calledBack = 0;

namespace {

__attribute__((noinline)) void plantedPostedRaceWrite(int value)
{
    g_posted = value;
}

__attribute__((noinline)) int plantedPostedRaceRead()
{
    return g_posted;
}

__attribute__((noinline)) void plantedPooledRaceWrite(int value)
{
    g_pooled = value;
}

__attribute__((noinline)) void plantedCalledBackRaceWrite(int value)
{
    g_calledBack = value;
}

// Runs the main thread's posted calls until `done` holds, for at most ten seconds.
void runPostedCallsUntil(const std::atomic<bool>& done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done.load() && waited.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// A task posts a read of the counter to the main thread, then writes the counter again: the read
// and the second write are not ordered, whichever runs first.
TEST(PlantedRace, PostedToTheMainThread)
{
    std::atomic<bool> read{false};
    platform::BackgroundTasks tasks(1);
    tasks.start([&] {
        plantedPostedRaceWrite(1);
        platform::MainThread::post([&] {
            (void)plantedPostedRaceRead();
            read.store(true);
        });
        plantedPostedRaceWrite(2);
    });
    runPostedCallsUntil(read);
    EXPECT_TRUE(tasks.wait(10000));
    EXPECT_TRUE(read.load());
}

// A task writes the counter, and so does the owner that started it before it waits for the task.
TEST(PlantedRace, PooledOnBackgroundTasks)
{
    plantedPooledRaceWrite(1);
    platform::BackgroundTasks tasks(1);
    tasks.start([] { plantedPooledRaceWrite(2); });
    plantedPooledRaceWrite(3);
    EXPECT_TRUE(tasks.wait(10000));
}

// FFmpeg calls our reading back from inside its own library (as the export's transcoder takes the
// composed pictures) on a thread of the caller's, while the thread that started that one writes
// too. The bytes are nothing FFmpeg knows, so it gives up after probing them.
int readBack(void* opaque, uint8_t* buffer, int size)
{
    plantedCalledBackRaceWrite(4);
    auto* left = static_cast<int*>(opaque);
    if (*left <= 0) {
        return AVERROR_EOF;
    }
    const int n = std::min(size, *left);
    std::fill(buffer, buffer + n, uint8_t(0));
    *left -= n;
    return n;
}

TEST(PlantedRace, CalledBackFromFFmpeg)
{
    constexpr int kBufferSize = 4096;
    int left = 2 * kBufferSize;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    ASSERT_NE(buffer, nullptr);
    AVIOContext* io = avio_alloc_context(buffer, kBufferSize, 0, &left, readBack, nullptr, nullptr);
    ASSERT_NE(io, nullptr);
    std::thread reader([io] {
        AVFormatContext* format = avformat_alloc_context();
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        // Frees the context when it fails, as it does on bytes of no format.
        if (avformat_open_input(&format, nullptr, nullptr, nullptr) == 0) {
            avformat_close_input(&format);
        }
    });
    plantedCalledBackRaceWrite(5);
    reader.join();
    EXPECT_LT(left, 2 * kBufferSize);
    av_freep(&io->buffer);
    avio_context_free(&io);
}

} // namespace

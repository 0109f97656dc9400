// A worker thread's scheduler keeps the program's time: its calls come when the main thread's
// (virtual) scheduler reaches them, and run on the worker's own thread; a cancelled call or one
// of a scheduler that is gone never runs.

#include "ksx/ksxtestsupport.h"
#include "platform/foundation/racehandover.h"
#include "platform/foundation/relayedscheduler.h"
#include "support/virtualtime.h"

#include <QThread>

#include <atomic>
#include <memory>

using platform::RelayedScheduler;

namespace {

class RelayedSchedulerTest : public VirtualTimeTest
{
  protected:
    void SetUp() override
    {
        VirtualTimeTest::SetUp();
        worker.start();
        context.moveToThread(&worker);
    }
    void TearDown() override
    {
        onWorker([this] { relayed.reset(); });
        worker.quit();
        worker.wait();
        VirtualTimeTest::TearDown();
    }
    // Runs `fn` on the worker thread and waits for it; what it did comes back with it.
    void onWorker(const std::function<void()>& fn)
    {
        QMetaObject::invokeMethod(&context, platform::HandedCall([&fn] {
            fn();
            platform::RaceHandover::release(&fn);
        }),
                                  Qt::BlockingQueuedConnection);
        platform::RaceHandover::acquire(&fn);
    }

    QThread worker;
    QObject context;
    std::unique_ptr<RelayedScheduler> relayed;
    std::atomic<int> ran{0};
    std::atomic<bool> ranOnWorker{false};
};

} // namespace

TEST_F(RelayedSchedulerTest, CallsComeOnTheProgramsClockAndRunOnTheWorker)
{
    int target = 0;
    onWorker([&] {
        relayed = std::make_unique<RelayedScheduler>();
        relayed->after(5, &target, [&] {
            ranOnWorker = QThread::currentThread() == &worker;
            ++ran;
        });
        const auto cancelled = relayed->after(3, &target, [&] { ran += 100; });
        relayed->cancel(cancelled);
    });
    advance(4.9, 0.1);
    EXPECT_EQ(ran, 0) << "before its time, or a cancelled call ran";
    advance(0.2, 0.1);
    ASSERT_TRUE(ksxtest::waitUntil([&] { return ran == 1; }));
    EXPECT_TRUE(ranOnWorker);

    // A scheduler that is gone leaves nothing behind to run.
    onWorker([&] {
        relayed->after(1, &target, [&] { ran += 10; });
        relayed.reset();
    });
    advance(2, 0.1);
    ksxtest::waitUntil([] { return false; }, 100);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(scheduler->nextDue(), -1) << "a relay left a timer on the program's scheduler";
}

#pragma once

#include "platform/foundation/schedulerbase.h"

#include <memory>

namespace platform {

// The scheduler of a worker thread that runs an event loop of its own (a download's): its calls
// are timed by the program's Scheduler on the main thread, on the program's clock (the virtual
// one in tests and in the stage driver), and run on the thread that made this one. A worker's
// timed rules so keep the same time as the main thread's and are tested the same way. A call
// comes when the main thread gets to it, as the main thread's own calls do; without a program
// Scheduler or an application (the program's end) none comes.
//
// Made, used and destroyed on its own thread.
class RelayedScheduler : public SchedulerBase
{
  public:
    RelayedScheduler();
    ~RelayedScheduler() override;
    RelayedScheduler(const RelayedScheduler&) = delete;
    RelayedScheduler& operator=(const RelayedScheduler&) = delete;

  protected:
    void entryAdded(TimerId id, const Entry& entry) override;
    void entryRemoved(TimerId id) override;
    [[nodiscard]] double currentTime() const override;

  private:
    struct Relay;
    std::shared_ptr<Relay> m_relay;
};

} // namespace platform

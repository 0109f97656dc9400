#pragma once

#include "platform/foundation/clock.h"
#include "platform/foundation/schedulerbase.h"

namespace platform {

// Runs delayed calls on a VirtualClock: nothing happens until the owner advances time, then
// every call that has come due runs in order of its due time (calls due at the same moment in
// the order they were made), with the clock set to that moment.
class VirtualScheduler : public SchedulerBase
{
  public:
    explicit VirtualScheduler(VirtualClock& clock) : m_clock(clock) {}

    // Moves time forward by `seconds`, running everything that comes due on the way.
    void advance(double seconds);
    void advanceTo(double time);
    // Runs what is due now (calls made with a zero delay).
    void runDue() { advanceTo(m_clock.now()); }
    // The due time of the next pending call, or a negative number when none is pending.
    [[nodiscard]] double nextDue() const;

  protected:
    void entryAdded(TimerId, const Entry&) override {}
    void entryRemoved(TimerId) override {}
    [[nodiscard]] double currentTime() const override { return m_clock.now(); }

  private:
    VirtualClock& m_clock;
};

} // namespace platform

#include "platform/foundation/virtualscheduler.h"

namespace platform {

double VirtualScheduler::nextDue() const
{
    double best = -1;
    for (const auto& [id, e] : m_entries) {
        if (best < 0 || e.due < best) {
            best = e.due;
        }
    }
    return best;
}

void VirtualScheduler::advanceTo(double time)
{
    // Repeating timers add their interval again and again; a call due a few rounding errors
    // after the target still belongs to it.
    constexpr double kSlack = 1e-6;
    for (;;) {
        TimerId next = 0;
        double due = 0;
        for (const auto& [id, e] : m_entries) {
            if (e.due <= time + kSlack && (next == 0 || e.due < due)) {
                next = id;
                due = e.due;
            }
        }
        if (next == 0) {
            break;
        }
        if (due > m_clock.now()) {
            m_clock.set(due);
        }
        fire(next);
    }
    if (time > m_clock.now()) {
        m_clock.set(time);
    }
}

void VirtualScheduler::advance(double seconds)
{
    advanceTo(m_clock.now() + seconds);
}

} // namespace platform

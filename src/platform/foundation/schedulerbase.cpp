/*
 * Keeps every pending call in one map ordered by id and leaves timing to a subclass through three
 * hooks. add stamps each entry with currentTime() plus its delay and reports it through
 * entryAdded. Every removal is reported through entryRemoved, and the subclass calls fire when an
 * entry comes due. Cancelling by target or name collects the matching ids first and then cancels
 * each one.
 */
#include "platform/foundation/schedulerbase.h"

#include "platform/foundation/sharedinstance.h"

#include <algorithm>
#include <vector>

namespace platform {

Scheduler& Scheduler::shared()
{
    return SharedInstance<Scheduler>::required();
}

TimerId SchedulerBase::add(double delay, double interval, const void* target, std::function<void()> fn,
                           const QString& name)
{
    // Ids start at one and only grow, so a cancelled id never names a later call, and zero stays
    // free to mean none, as VirtualScheduler::advanceTo uses it.
    const TimerId id = m_nextId++;
    // A negative delay counts as zero: after(-2, ...) at time 10 is due at 10, not 8.
    Entry entry{target, name, currentTime() + std::max(0.0, delay), interval, std::move(fn)};
    auto it = m_entries.emplace(id, std::move(entry)).first;
    entryAdded(id, it->second);
    return id;
}

TimerId SchedulerBase::after(double delay, const void* target, std::function<void()> fn, const QString& name)
{
    return add(delay, 0, target, std::move(fn), name);
}

TimerId SchedulerBase::every(double interval, const void* target, std::function<void()> fn,
                             const QString& name)
{
    // A zero interval would spin; the shortest repeating timer is one millisecond.
    interval = std::max(interval, 0.001);
    // The first run is one interval away, not immediate: every(0.5) at time 3 first runs at 3.5.
    return add(interval, interval, target, std::move(fn), name);
}

void SchedulerBase::cancel(TimerId id)
{
    // erase returns the number removed, so the hook runs only for an id still pending, and a
    // second cancel of the same id does nothing.
    if (m_entries.erase(id)) {
        entryRemoved(id);
    }
}

void SchedulerBase::cancel(const void* target, const QString& name)
{
    // Ids are gathered first because cancel erases from the map, which would invalidate the
    // iterator of a loop over it.
    std::vector<TimerId> ids;
    for (const auto& [id, e] : m_entries) {
        if (e.target == target && e.name == name) {
            ids.push_back(id);
        }
    }
    for (TimerId id : ids) {
        cancel(id);
    }
}

void SchedulerBase::cancelAll(const void* target)
{
    std::vector<TimerId> ids;
    for (const auto& [id, e] : m_entries) {
        if (e.target == target) {
            ids.push_back(id);
        }
    }
    for (TimerId id : ids) {
        cancel(id);
    }
}

bool SchedulerBase::isPending(TimerId id) const
{
    return m_entries.count(id) != 0;
}

bool SchedulerBase::hasPending(const void* target, const QString& name) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const auto& kv) { return kv.second.target == target && kv.second.name == name; });
}

int SchedulerBase::pendingCount(const void* target) const
{
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [&](const auto& kv) { return kv.second.target == target; }));
}

void SchedulerBase::fire(TimerId id)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end()) {
        return;
    }
    if (it->second.interval <= 0) {
        // The function is moved out and the entry erased before the call, so inside it
        // isPending(id) is false and the call may schedule again under the same name.
        auto fn = std::move(it->second.fn);
        m_entries.erase(it);
        entryRemoved(id);
        fn();
        return;
    }
    // The next due time counts from the previous due time, not from now, so runs do not drift:
    // interval 0.5 due at 1.0 becomes 1.5 even when it runs at 1.2.
    it->second.due += it->second.interval;
    auto fn = it->second.fn; // the call may cancel its own timer
    fn();
}

} // namespace platform

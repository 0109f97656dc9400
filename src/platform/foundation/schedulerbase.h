#pragma once

#include "platform/foundation/scheduler.h"

#include <map>

namespace platform {

// The bookkeeping both schedulers share: which calls are pending, for which target and name.
// Subclasses only decide how time reaches the entries.
class SchedulerBase : public Scheduler
{
  public:
    TimerId after(double delay, const void* target, std::function<void()> fn,
                  const QString& name = {}) override;
    TimerId every(double interval, const void* target, std::function<void()> fn,
                  const QString& name = {}) override;
    void cancel(TimerId id) override;
    void cancel(const void* target, const QString& name) override;
    void cancelAll(const void* target) override;
    [[nodiscard]] bool isPending(TimerId id) const override;
    [[nodiscard]] bool hasPending(const void* target, const QString& name) const override;
    [[nodiscard]] int pendingCount(const void* target) const override;

  protected:
    struct Entry
    {
        const void* target = nullptr;
        QString name;
        double due = 0;
        double interval = 0; // 0: runs once
        std::function<void()> fn;
    };

    // Called when an entry is added or removed, so a subclass can arm or drop its timer.
    virtual void entryAdded(TimerId id, const Entry& entry) = 0;
    virtual void entryRemoved(TimerId id) = 0;
    [[nodiscard]] virtual double currentTime() const = 0;

    // Runs entry `id` as its time has come: a one-shot entry is removed before it runs, so it
    // may schedule itself again; a repeating one gets its next due time first.
    void fire(TimerId id);

    std::map<TimerId, Entry> m_entries;

  private:
    TimerId add(double delay, double interval, const void* target, std::function<void()> fn,
                const QString& name);
    TimerId m_nextId = 1;
};

} // namespace platform

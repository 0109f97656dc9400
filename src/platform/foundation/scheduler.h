#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace platform {

using TimerId = std::uint64_t;

// Delayed calls and repeating timers on the main thread. Every call belongs to a target (the
// object that asked for it), so that an object can cancel all of its pending calls at once,
// or the pending calls of one name, as a pause or a re-scheduling needs.
class Scheduler
{
  public:
    virtual ~Scheduler() = default;

    // Runs fn once, `delay` seconds from now. A name lets the target cancel "the pending X".
    virtual TimerId after(double delay, const void* target, std::function<void()> fn,
                          const QString& name = {}) = 0;
    // Runs fn every `interval` seconds until cancelled.
    virtual TimerId every(double interval, const void* target, std::function<void()> fn,
                          const QString& name = {}) = 0;

    virtual void cancel(TimerId id) = 0;
    virtual void cancel(const void* target, const QString& name) = 0;
    virtual void cancelAll(const void* target) = 0;
    [[nodiscard]] virtual bool isPending(TimerId id) const = 0;
    [[nodiscard]] virtual bool hasPending(const void* target, const QString& name) const = 0;
    [[nodiscard]] virtual int pendingCount(const void* target) const = 0;

    // The installed scheduler (SharedInstance<Scheduler>, see sharedinstance.h); there is no
    // default, the program and every test install one.
    static Scheduler& shared();
};

} // namespace platform

#pragma once

#include <atomic>

namespace platform {

// Seconds since the reference date (2001-01-01 00:00:00 UTC), the time base every stored
// time stamp and every delayed call of the program uses.
class Clock
{
  public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual double now() const = 0;
    // Whether its seconds are real ones, so that a thread may keep its time with a wall-clock wait.
    [[nodiscard]] virtual bool isRealTime() const { return false; }

    // The program's clock: the installed one (SharedInstance<Clock>, see sharedinstance.h), the
    // wall clock while none is. Tests and the stage driver install a VirtualClock before anything
    // reads the time.
    static Clock& shared();
};

// The wall clock.
class SystemClock : public Clock
{
  public:
    [[nodiscard]] double now() const override;
    [[nodiscard]] bool isRealTime() const override { return true; }
};

// Time that moves only when told to, so that a 45-second show runs in a fraction of a second
// and every test sees the same sequence of events. Moved by one thread (the main thread's
// scheduler); read from any (a download's transfer keeps its watch on it from its own thread).
class VirtualClock : public Clock
{
  public:
    // A fixed start, so that runs are repeatable.
    static constexpr double kDefaultStart = 800000000.0;

    explicit VirtualClock(double start = kDefaultStart) : m_now(start) {}
    [[nodiscard]] double now() const override { return m_now.load(std::memory_order_acquire); }
    void set(double t) { m_now.store(t, std::memory_order_release); }
    void advance(double seconds) { set(now() + seconds); }

  private:
    std::atomic<double> m_now;
};

} // namespace platform

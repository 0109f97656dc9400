#pragma once

#include <atomic>

namespace platform {

// Counts pieces of work of one kind for as long as each lives, from any thread.
template <class Kind> class WorkCounter
{
  public:
    // Counts one piece of work for as long as it lives.
    class Token
    {
      public:
        Token() { ++counter(); }
        ~Token() { --counter(); }
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
    };

    [[nodiscard]] static int pending() { return counter().load(); }

  private:
    static std::atomic<int>& counter()
    {
        static std::atomic<int> count{0};
        return count;
    }
};

// Work on a background thread whose outcome the main thread is waiting for (a movie being
// made). The program does not need to know; the stage driver does: its virtual clock stands
// still while such work runs, so a script sees the work take no time at all, the same on a fast
// machine and a slow one.
using BackgroundWork = WorkCounter<struct BackgroundWorkKind>;

} // namespace platform

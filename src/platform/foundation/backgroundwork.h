#pragma once

#include <atomic>

namespace platform {

// Work on a background thread whose outcome the main thread is waiting for (a movie being
// made). The program does not need to know; the stage driver does: its virtual clock stands
// still while such work runs, so a script sees the work take no time at all, the same on a fast
// machine and a slow one.
class BackgroundWork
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

} // namespace platform

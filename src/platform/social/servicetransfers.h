#pragma once

#include <atomic>

namespace platform {

// Transfers with an online service that a screen is waiting for (an upload, the fetch of its
// result). The program does not need to know; the stage driver does: its virtual clock waits a
// little for them, so a script sees an upload to a local stand-in end at the same moment of the
// show however fast the machine is.
class ServiceTransfers
{
  public:
    // Counts one transfer for as long as it lives.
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

#pragma once

#include <cstdint>
#include <mutex>
#include <random>

namespace platform {

// The one source of random choices (idle animations, shuffles, mouth shapes, sound picks).
// Seeded from the command line in tests and in the stage driver, so a run can be repeated.
class Random
{
  public:
    static Random& shared();

    void seed(std::uint64_t seed);
    // A uniformly random 32-bit number, as the phone's arc4random gives.
    [[nodiscard]] std::uint32_t next32();
    // A uniformly random number in [0, bound); 0 when bound is 0.
    [[nodiscard]] std::uint32_t uniform(std::uint32_t bound);

  private:
    std::mutex m_mutex;
    std::mt19937_64 m_engine{0x5EEDu};
};

} // namespace platform

/*
 * Wraps one mt19937_64 engine behind a mutex, so seed, next32 and uniform can be called from any
 * thread and share one stream of draws.
 */
#include "platform/foundation/random.h"

#include "platform/foundation/sharedinstance.h"

namespace platform {

Random& Random::shared()
{
    return SharedInstance<Random>::orDefault();
}

void Random::seed(std::uint64_t seed)
{
    std::scoped_lock lock(m_mutex);
    m_engine.seed(seed);
}

std::uint32_t Random::next32()
{
    std::scoped_lock lock(m_mutex);
    // Keeps the high 32 bits of the 64-bit output.
    return std::uint32_t(m_engine() >> 32);
}

std::uint32_t Random::uniform(std::uint32_t bound)
{
    // A zero bound returns before locking and consumes no draw.
    if (bound == 0) {
        return 0;
    }
    std::scoped_lock lock(m_mutex);
    return std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(m_engine);
}

} // namespace platform

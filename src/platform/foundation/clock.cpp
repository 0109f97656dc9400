/*
 * Supplies the program's clock, either the installed one or else the wall clock, whose seconds are
 * shifted to the reference date.
 */
#include "platform/foundation/clock.h"

#include "platform/foundation/sharedinstance.h"

#include <chrono>

namespace platform {

namespace {
// Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC.
constexpr double kReferenceDateOffset = 978307200.0;
} // namespace

Clock& Clock::shared()
{
    return SharedInstance<Clock>::orDefault<SystemClock>();
}

double SystemClock::now() const
{
    using namespace std::chrono;
    const auto since = system_clock::now().time_since_epoch();
    // Counted in doubles, so fractions of a second are kept.
    return duration<double>(since).count() - kReferenceDateOffset;
}

} // namespace platform

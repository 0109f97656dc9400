/*
 * Hands out byte reservations in ticket order under one mutex. reserve takes a ticket and waits
 * until it is first in line and its bytes fit, or nothing is held. A Reservation returns its bytes
 * when released or destroyed, and every change wakes all waiters so each rechecks its turn.
 */
#include "platform/media/decodebudget.h"

#include "platform/foundation/sharedinstance.h"

#include <algorithm>

namespace platform {

DecodeBudget::Reservation& DecodeBudget::Reservation::operator=(Reservation&& other) noexcept
{
    // A self-move is skipped, since releasing first would drop the very bytes being kept;
    // otherwise the old bytes go back before the other's are taken over.
    if (this != &other) {
        release();
        m_budget = std::exchange(other.m_budget, nullptr);
        m_bytes = other.m_bytes;
    }
    return *this;
}

void DecodeBudget::Reservation::release()
{
    if (DecodeBudget* budget = std::exchange(m_budget, nullptr)) {
        budget->release(m_bytes);
    }
}

DecodeBudget::Reservation DecodeBudget::reserve(qint64 bytes)
{
    // Zero or negative requests take no ticket and wait for nothing; the empty Reservation has no
    // budget, so releasing it does nothing.
    if (bytes <= 0) {
        return {};
    }
    std::unique_lock lock(m_mutex);
    const std::uint64_t ticket = m_nextTicket++;
    m_changed.wait(lock,
                   [&] { return ticket == m_serving && (m_inUse == 0 || m_inUse + bytes <= m_capacity); });
    ++m_serving;
    m_inUse += bytes;
    ++m_running;
    ++m_granted;
    m_peakInUse = std::max(m_peakInUse, m_inUse);
    m_peakRunning = std::max(m_peakRunning, m_running);
    lock.unlock();
    // The next in line may fit beside this one.
    m_changed.notify_all();
    return Reservation(this, bytes);
}

void DecodeBudget::release(qint64 bytes)
{
    {
        std::scoped_lock lock(m_mutex);
        m_inUse -= bytes;
        --m_running;
    }
    m_changed.notify_all();
}

qint64 DecodeBudget::bytesInUse() const
{
    std::scoped_lock lock(m_mutex);
    return m_inUse;
}

int DecodeBudget::running() const
{
    std::scoped_lock lock(m_mutex);
    return m_running;
}

int DecodeBudget::waiting() const
{
    std::scoped_lock lock(m_mutex);
    // Tickets taken minus tickets served: the callers still blocked in reserve.
    return int(m_nextTicket - m_serving);
}

qint64 DecodeBudget::peakBytesInUse() const
{
    std::scoped_lock lock(m_mutex);
    return m_peakInUse;
}

int DecodeBudget::peakRunning() const
{
    std::scoped_lock lock(m_mutex);
    return m_peakRunning;
}

int DecodeBudget::granted() const
{
    std::scoped_lock lock(m_mutex);
    return m_granted;
}

void DecodeBudget::resetCounts()
{
    std::scoped_lock lock(m_mutex);
    // Peaks restart from what is held now, not from zero, so they never read below the current
    // use.
    m_peakInUse = m_inUse;
    m_peakRunning = m_running;
    m_granted = 0;
}

DecodeBudget& DecodeBudget::shared()
{
    // Kept to the end: a decoding thread may still return its bytes while the program exits.
    return SharedInstance<DecodeBudget>::orKept();
}

} // namespace platform

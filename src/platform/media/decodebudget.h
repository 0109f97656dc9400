#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

namespace platform {

// The bytes that picture decodes hold only while they run, beyond the picture they give (the
// coefficients of a whole progressive JPEG, a picture decoded whole before it is scaled down),
// shared by every thread that decodes: a decode waits until its bytes fit beside those of the
// decodes under way, in the order the decodes asked, and one larger than the whole budget runs
// alone. A pool that decodes on every core at once so holds what the budget allows, not that
// times the number of cores. Safe on any number of threads at once.
class DecodeBudget
{
  public:
    // What the program's decodes may hold at once.
    static constexpr qint64 kDefaultCapacity = qint64(64) << 20;

    explicit DecodeBudget(qint64 capacity = kDefaultCapacity) : m_capacity(capacity) {}
    DecodeBudget(const DecodeBudget&) = delete;
    DecodeBudget& operator=(const DecodeBudget&) = delete;

    // Holds its bytes of the budget until it goes.
    class Reservation
    {
      public:
        Reservation() = default;
        Reservation(Reservation&& other) noexcept
            : m_budget(std::exchange(other.m_budget, nullptr)), m_bytes(other.m_bytes)
        {
        }
        Reservation& operator=(Reservation&& other) noexcept;
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;
        ~Reservation() { release(); }
        void release();

      private:
        friend class DecodeBudget;
        Reservation(DecodeBudget* budget, qint64 bytes) : m_budget(budget), m_bytes(bytes) {}
        DecodeBudget* m_budget = nullptr;
        qint64 m_bytes = 0;
    };

    // Waits until `bytes` fit and holds them; nothing for no bytes.
    [[nodiscard]] Reservation reserve(qint64 bytes);

    [[nodiscard]] qint64 capacity() const { return m_capacity; }
    // For measuring: the bytes held now, the decodes holding them and those waiting, the most
    // of each held at once and the reservations granted since the last resetCounts().
    [[nodiscard]] qint64 bytesInUse() const;
    [[nodiscard]] int running() const;
    [[nodiscard]] int waiting() const;
    [[nodiscard]] qint64 peakBytesInUse() const;
    [[nodiscard]] int peakRunning() const;
    [[nodiscard]] int granted() const;
    void resetCounts();

    // The program's budget: the installed one (platform::SharedInstance<DecodeBudget>), else one
    // of the default capacity kept to the end.
    [[nodiscard]] static DecodeBudget& shared();

  private:
    void release(qint64 bytes);

    const qint64 m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    qint64 m_inUse = 0;
    int m_running = 0;
    // Tickets in the order of asking: the first waiting goes first, so a large decode is not
    // passed over forever by small ones.
    std::uint64_t m_nextTicket = 0;
    std::uint64_t m_serving = 0;
    qint64 m_peakInUse = 0;
    int m_peakRunning = 0;
    int m_granted = 0;
};

} // namespace platform

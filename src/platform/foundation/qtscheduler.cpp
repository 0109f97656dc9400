#include "platform/foundation/qtscheduler.h"

#include "platform/foundation/clock.h"

#include <QTimer>

#include <cmath>

namespace platform {

namespace {
constexpr double kCoarseFrom = 0.05;
constexpr double kCoarseTo = 0.15;
} // namespace

QtScheduler::~QtScheduler()
{
    for (auto& [id, timer] : m_timers) {
        delete timer;
    }
}

void QtScheduler::entryAdded(TimerId id, const Entry& entry)
{
    auto* timer = new QTimer(this);
    const double delay = entry.interval > 0 ? entry.interval : entry.due - currentTime();
    // The stage's frames and its listening poll each come every tenth of a second, each in
    // its own phase. Qt may move such a timer by up to a twentieth of its interval, towards
    // the same moments for all of them, so that the program wakes once where it woke three
    // times; longer delays keep their exact time.
    timer->setTimerType(delay >= kCoarseFrom && delay <= kCoarseTo ? Qt::CoarseTimer : Qt::PreciseTimer);
    timer->setInterval(int(std::lround(std::max(0.0, delay) * 1000.0)));
    timer->setSingleShot(entry.interval <= 0);
    connect(timer, &QTimer::timeout, this, [this, id] { fire(id); });
    m_timers.emplace(id, timer);
    timer->start();
}

void QtScheduler::entryRemoved(TimerId id)
{
    auto it = m_timers.find(id);
    if (it != m_timers.end()) {
        // The timer may be the one whose timeout is being delivered right now.
        it->second->stop();
        it->second->deleteLater();
        m_timers.erase(it);
    }
}

double QtScheduler::currentTime() const
{
    return Clock::shared().now();
}

} // namespace platform

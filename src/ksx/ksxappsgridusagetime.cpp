/*
 * Keeps a running count of foreground seconds that survives restarts. Loading reads both saved
 * counts and starts the clock, each update adds the time since the last start and restarts the
 * clock, and saving writes both counts as whole seconds. A grid request takes its figure from
 * getUserUsageTimeForUrl, and the success or failure callback then decides which count is cleared
 * or set aside for a repeat.
 */
#include "ksx/ksxappsgridusagetime.h"

#include "platform/foundation/clock.h"
#include "platform/foundation/userdefaults.h"

#include <QString>
#include <QtGlobal>

namespace {
double now()
{
    return platform::Clock::shared().now();
}
} // namespace

void KsxAppsGridUsageTime::loadUsageTimeData()
{
    auto& defaults = platform::UserDefaults::standard();
    // Both counts come back as whole seconds, and the clock starts at load, so time before loading
    // is never counted.
    m_usageTimeCurrent = static_cast<double>(defaults.integerForKey(QStringLiteral("g_cut")));
    m_usageTimePrevious = static_cast<double>(defaults.integerForKey(QStringLiteral("g_put")));
    m_usageTimeStartTime = now();
}

void KsxAppsGridUsageTime::resetUsageTimeStartTime()
{
    m_usageTimeStartTime = now();
}

void KsxAppsGridUsageTime::updateUsageTime(bool save)
{
    const double t = now();
    // Example: start 100.0, now 130.5, so current grows by 30.5 and the next update measures from
    // 130.5; no span is counted twice.
    m_usageTimeCurrent += t - m_usageTimeStartTime;
    m_usageTimeStartTime = t;
    if (save)
        saveUsageTimeData();
}

void KsxAppsGridUsageTime::saveUsageTimeData() const
{
    auto& defaults = platform::UserDefaults::standard();
    // Truncated on save: 42.9 seconds is stored as 42.
    defaults.setInteger(QStringLiteral("g_cut"), static_cast<qint64>(m_usageTimeCurrent));
    defaults.setInteger(QStringLiteral("g_put"), static_cast<qint64>(m_usageTimePrevious));
    defaults.synchronize();
}

int KsxAppsGridUsageTime::getUserUsageTimeForUrl()
{
    // A waiting repeat takes priority, and the current count keeps growing for a later request.
    m_reportedPrevious = m_usageTimePrevious != 0;
    if (m_reportedPrevious) {
        m_reportedUsage = static_cast<int>(m_usageTimePrevious);
        return m_reportedUsage;
    }
    // Brings the count up to now without saving, so the reported figure includes time since the
    // last update.
    updateUsageTime(false);
    m_reportedUsage = static_cast<int>(m_usageTimeCurrent);
    return m_reportedUsage;
}

void KsxAppsGridUsageTime::usageTimeGridUpdateSuccess()
{
    if (m_reportedPrevious) {
        // Only the repeated report went through; the time counted since is still unreported.
        m_usageTimePrevious = 0;
        saveUsageTimeData();
        return;
    }
    m_usageTimePrevious = 0;
    resetUsageTimeData();
}

void KsxAppsGridUsageTime::usageTimeGridUpdateFailure()
{
    // Only one failed report is held; while it waits, further failures change nothing and the
    // current count keeps growing.
    if (m_usageTimePrevious != 0)
        return;
    // Example: current 75 and previous 0 become previous 75 and current 0, so the next request
    // repeats 75.
    m_usageTimePrevious = m_usageTimeCurrent;
    resetUsageTimeData();
}

void KsxAppsGridUsageTime::resetUsageTimeData()
{
    m_usageTimeCurrent = 0;
    m_usageTimeStartTime = now();
    saveUsageTimeData();
}

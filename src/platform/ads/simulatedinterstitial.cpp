/*
 * Simulates an interstitial whose scripted fill sets m_ready and whose present() uses it up by
 * opening a 1024x768 screen labelled with its kind. present() logs every attempt, then returns
 * false with no report when nothing is ready or a modal is already up.
 */
#include "platform/ads/simulatedinterstitial.h"

namespace platform {

SimulatedInterstitial::SimulatedInterstitial(const QString& network, const QString& title,
                                             const QVariantMap& parameters)
    : SimulatedAdNetwork(network, title, QStringLiteral("interstitial"))
{
    logCall(QStringLiteral("create"), parameters);
}

void SimulatedInterstitial::load(const QString& operation, const QVariantMap& parameters)
{
    logCall(operation, parameters);
    scheduleAnswer(
        [this] {
            m_ready = true;
            if (auto callback = m_listener.loaded) {
                callback();
            }
        },
        [this] {
            if (auto callback = m_listener.failed) {
                callback();
            }
        });
}

bool SimulatedInterstitial::present(QWidget* host, const QVariantMap& parameters)
{
    logCall(QStringLiteral("present"), parameters);
    if (!m_ready || isModalUp()) {
        return false;
    }
    // Cleared before the screen opens, so each fill allows one presentation; the next needs
    // another load.
    m_ready = false;
    if (auto callback = m_listener.willPresent) {
        callback();
    }
    openScreen(host, kind(), QSize(1024, 768), [this] {
        if (auto callback = m_listener.didDismiss) {
            callback();
        }
    });
    return true;
}

} // namespace platform

/*
 * Simulates a video-takeover network that keeps a set of hooks with a fetched video. fetch() adds
 * the hook on a scripted fill and reports per hook on either outcome. openTakeover() removes the
 * hook before opening the screen, so each fill gives one takeover. startSession() only logs the
 * key and sets a flag, which fetch() does not check.
 */
#include "platform/ads/simulatedvideotakeover.h"

namespace platform {

SimulatedVideoTakeover::SimulatedVideoTakeover(const QString& network, const QString& title)
    : SimulatedAdNetwork(network, title, QStringLiteral("video"))
{
}

void SimulatedVideoTakeover::setVideoDelegate(Delegate delegate)
{
    logCall(QStringLiteral("set video delegate"));
    m_delegate = std::move(delegate);
}

void SimulatedVideoTakeover::startSession(const QString& apiKey)
{
    logCall(QStringLiteral("start session"), {{QStringLiteral("apiKey"), apiKey}});
    m_sessionStarted = true;
}

void SimulatedVideoTakeover::fetch(const QString& hook)
{
    logCall(QStringLiteral("fetch"), {{QStringLiteral("hook"), hook}});
    scheduleAnswer(
        [this, hook] {
            m_available.insert(hook);
            if (auto callback = m_delegate.videoAvailable) {
                callback(hook);
            }
        },
        [this, hook] {
            if (auto callback = m_delegate.videoUnavailable) {
                callback(hook);
            }
        });
}

void SimulatedVideoTakeover::openTakeover(QWidget* host, const QString& hook, const QVariantMap& parameters)
{
    // The hook is merged into a copy of the parameters for the log, replacing any "hook" key
    // already given.
    QVariantMap logged = parameters;
    logged.insert(QStringLiteral("hook"), hook);
    logCall(QStringLiteral("open takeover"), logged);
    // A hook that was never fetched, or a modal already up, ends the call after logging, with no
    // report.
    if (!m_available.contains(hook) || isModalUp()) {
        return;
    }
    m_available.remove(hook);
    if (auto callback = m_delegate.willDisplay) {
        callback(hook);
    }
    openScreen(host, QStringLiteral("video takeover"), QSize(1024, 768), [this, hook] {
        if (auto callback = m_delegate.willClose) {
            callback(hook);
        }
    });
}

} // namespace platform

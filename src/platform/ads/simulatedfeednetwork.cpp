/*
 * Simulates a feed network's connect, request and display steps on top of SimulatedAdNetwork. Only
 * connectWithKeys() waits for the scripted answer. requestFeeds() relies on that fill having set
 * m_connected, then answers with three fixed feed names on a zero-delay scheduler turn.
 * displayFeeds() opens a 480x320 screen and reports when it closes.
 */
#include "platform/ads/simulatedfeednetwork.h"

#include "platform/foundation/scheduler.h"

namespace platform {

SimulatedFeedNetwork::SimulatedFeedNetwork(const QString& network, const QString& title)
    : SimulatedAdNetwork(network, title, QStringLiteral("feed"))
{
}

void SimulatedFeedNetwork::connectWithKeys(const QString& integrationKey, const QString& secretKey)
{
    logCall(QStringLiteral("connect"),
            {{QStringLiteral("integrationKey"), integrationKey}, {QStringLiteral("secretKey"), secretKey}});
    scheduleAnswer(
        [this] {
            m_connected = true;
            if (auto callback = m_listener.connected) {
                callback();
            }
        },
        [this] {
            if (auto callback = m_listener.failedToConnect) {
                callback();
            }
        });
}

void SimulatedFeedNetwork::requestFeeds(const QString& replyNotification)
{
    logCall(QStringLiteral("request feeds"), {{QStringLiteral("reply"), replyNotification}});
    // Before a successful connection the request is only logged: no report follows, not even a
    // failure.
    if (!m_connected) {
        return;
    }
    // The connection already spent the scripted delay: the feeds follow on the next turn.
    Scheduler::shared().after(
        0, this,
        [this] {
            // The same three names every time, reported only through feedsReceived; adsFailed is
            // never called from this code.
            const QVariantList feeds{QStringLiteral("simulated feed 1"), QStringLiteral("simulated feed 2"),
                                     QStringLiteral("simulated feed 3")};
            if (auto callback = m_listener.feedsReceived) {
                callback(feeds);
            }
        },
        QStringLiteral("answer"));
}

void SimulatedFeedNetwork::displayFeeds(QWidget* host, const QVariantMap& parameters)
{
    logCall(QStringLiteral("display feeds"), parameters);
    openScreen(host, QStringLiteral("ad feeds"), QSize(480, 320), [this] {
        if (auto callback = m_listener.feedClosed) {
            callback();
        }
    });
}

} // namespace platform

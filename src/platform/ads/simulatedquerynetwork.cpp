/*
 * Simulates a network that consults its delegate. loadInterstitial() logs the request, and on a
 * scripted fill asks shouldRequestInterstitial, names a new view, asks shouldDisplayInterstitial
 * and shows the view at once only if the answer is yes. A failure goes to
 * didFailToLoadInterstitial. Its kind is "interstitial", the same as SimulatedInterstitial's, so
 * the same script keys reach it.
 */
#include "platform/ads/simulatedquerynetwork.h"

namespace platform {

SimulatedQueryNetwork::SimulatedQueryNetwork(const QString& network, const QString& title)
    : SimulatedAdNetwork(network, title, QStringLiteral("interstitial"))
{
}

void SimulatedQueryNetwork::setDelegate(Delegate delegate)
{
    logCall(QStringLiteral("set delegate"));
    m_delegate = std::move(delegate);
}

void SimulatedQueryNetwork::loadInterstitial()
{
    logCall(QStringLiteral("load interstitial"));
    scheduleAnswer(
        [this] {
            // A missing shouldRequestInterstitial counts as yes; only an explicit false stops the
            // request, and only once the scripted delay has passed.
            if (auto ask = m_delegate.shouldRequestInterstitial; ask && !ask()) {
                logCall(QStringLiteral("request refused by the delegate"));
                return;
            }
            // Views are numbered per object from 1, so network x's second offered view is
            // "x-interstitial-2"; a refused request does not use up a number.
            const QString view = QStringLiteral("%1-interstitial-%2").arg(network()).arg(++m_views);
            const bool displayNow =
                m_delegate.shouldDisplayInterstitial && m_delegate.shouldDisplayInterstitial(view);
            logCall(QStringLiteral("offered view"),
                    {{QStringLiteral("view"), view}, {QStringLiteral("displayNow"), displayNow}});
            if (displayNow) {
                showInterstitial(nullptr, view);
            }
        },
        [this] {
            if (auto callback = m_delegate.didFailToLoadInterstitial) {
                callback();
            }
        });
}

void SimulatedQueryNetwork::showInterstitial(QWidget* host, const QString& view)
{
    logCall(QStringLiteral("show interstitial"), {{QStringLiteral("view"), view}});
    // On closing, didDismissInterstitial and then didCloseInterstitial each receive the same view.
    openScreen(host, kind(), QSize(1024, 768), [this, view] {
        if (auto callback = m_delegate.didDismissInterstitial) {
            callback(view);
        }
        if (auto callback = m_delegate.didCloseInterstitial) {
            callback(view);
        }
    });
}

} // namespace platform

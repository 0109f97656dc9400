/*
 * Holds the behaviour that all simulated ad networks share. Behaviour is looked up in the script
 * on each call, by network name and kind. Answers are scheduled against this object under the tag
 * "answer", so they can be cancelled one request at a time or all at once when it dies. At most
 * one screen is held, through a `QPointer` that becomes null once the screen deletes itself.
 */
#include "platform/ads/simulatedadnetwork.h"

#include "platform/ads/simulatedadscreen.h"
#include "platform/foundation/random.h"
#include "platform/foundation/scheduler.h"
#include "platform/foundation/sharedinstance.h"

#include <QApplication>
#include <QWidget>

namespace platform {

SimulatedAdNetwork::SimulatedAdNetwork(const QString& network, const QString& title, const QString& kind)
    : m_network(network), m_title(title), m_kind(kind)
{
}

SimulatedAdNetwork::~SimulatedAdNetwork()
{
    // Torn down with the program, possibly after the scheduler has gone.
    if (Scheduler* scheduler = SharedInstance<Scheduler>::get()) {
        scheduler->cancelAll(this);
    }
    if (m_screen) {
        // The screen is dismissed without notification, so its closed callback does not run during
        // teardown.
        m_screen->dismiss(false);
    }
}

SimulatedAdScript::Behaviour SimulatedAdNetwork::behaviour() const
{
    return SimulatedAdScript::shared().behaviourFor(m_network, m_kind);
}

void SimulatedAdNetwork::logCall(const QString& operation, const QVariantMap& parameters) const
{
    SimulatedAdScript::shared().logCall(m_network, m_kind, operation, parameters);
}

void SimulatedAdNetwork::cancelAnswers()
{
    if (Scheduler* scheduler = SharedInstance<Scheduler>::get()) {
        scheduler->cancel(this, QStringLiteral("answer"));
    }
}

void SimulatedAdNetwork::scheduleAnswer(std::function<void()> fill, std::function<void()> fail)
{
    // Any earlier answer still pending is dropped, so only the latest request is ever answered.
    cancelAnswers();
    const SimulatedAdScript::Behaviour b = behaviour();
    switch (b.answer) {
    case SimulatedAdScript::Answer::Silent:
        return;
    case SimulatedAdScript::Answer::Fail:
        Scheduler::shared().after(b.delay, this, std::move(fail), QStringLiteral("answer"));
        return;
    case SimulatedAdScript::Answer::Fill:
        // The draw `next32() / 2^32` lies in [0, 1). With a fill rate of 0.25, a draw of 0.6 fails
        // and a draw of 0.1 fills. Rates of 1 or more skip the draw.
        if (b.fillRate < 1.0 && double(Random::shared().next32()) / 4294967296.0 >= b.fillRate) {
            Scheduler::shared().after(b.delay, this, std::move(fail), QStringLiteral("answer"));
            return;
        }
        [[fallthrough]];
    // A fill that passed the draw is scheduled exactly like a `Late` answer: `fill` runs after the
    // delay.
    case SimulatedAdScript::Answer::Late:
        Scheduler::shared().after(b.delay, this, std::move(fill), QStringLiteral("answer"));
        return;
    }
}

void SimulatedAdNetwork::openScreen(QWidget* host, const QString& label, QSize size,
                                    std::function<void()> closed)
{
    // With no host, the active window is used; if there is none, the screen has no parent.
    QWidget* window = host ? host->window() : QApplication::activeWindow();
    // While a screen is up, a second open is ignored and its `closed` callback never runs.
    if (m_screen) {
        return;
    }
    m_screen =
        new SimulatedAdScreen(window, m_title, label, size, behaviour().modalSeconds, std::move(closed));
}

} // namespace platform

namespace platform {

void SimulatedAdNetwork::closeScreen()
{
    if (m_screen) {
        // `dismiss` returns at once on repeat calls, so closing again before the deferred deletion
        // clears the pointer does nothing.
        m_screen->dismiss();
    }
}

} // namespace platform

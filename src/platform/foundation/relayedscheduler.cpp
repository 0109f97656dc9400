#include "platform/foundation/relayedscheduler.h"

#include "platform/foundation/clock.h"
#include "platform/foundation/racehandover.h"
#include "platform/foundation/sharedinstance.h"

#include <QCoreApplication>
#include <QObject>

#include <mutex>

namespace platform {

// What the two threads share. The main thread arms the program Scheduler's timers with the
// relay as their target, so that they can be cancelled whichever Scheduler is installed by then.
struct RelayedScheduler::Relay
{
    std::mutex mutex;
    // On the worker; cleared when the scheduler goes, which drops the calls still queued to it.
    QObject* context = nullptr;
    RelayedScheduler* owner = nullptr;

    // On the main thread, when the program's timer for `id` comes due.
    void run(TimerId id)
    {
        std::scoped_lock lock(mutex);
        if (!context)
            return;
        RelayedScheduler* scheduler = owner;
        QMetaObject::invokeMethod(context, HandedCall([scheduler, id] { scheduler->fire(id); }),
                                  Qt::QueuedConnection);
    }
};

namespace {

// Queues `fn` to the main thread; nothing once the application is gone.
template <class Fn> void toMainThread(Fn fn)
{
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, HandedCall(std::move(fn)), Qt::QueuedConnection);
}

QString nameOf(TimerId id)
{
    return QString::number(id);
}

} // namespace

RelayedScheduler::RelayedScheduler() : m_relay(std::make_shared<Relay>())
{
    m_relay->context = new QObject;
    m_relay->owner = this;
}

RelayedScheduler::~RelayedScheduler()
{
    QObject* context = nullptr;
    {
        std::scoped_lock lock(m_relay->mutex);
        context = m_relay->context;
        m_relay->context = nullptr;
        m_relay->owner = nullptr;
    }
    delete context;
    toMainThread([relay = m_relay] {
        if (Scheduler* program = SharedInstance<Scheduler>::get())
            program->cancelAll(relay.get());
    });
}

void RelayedScheduler::entryAdded(TimerId id, const Entry& entry)
{
    const bool repeats = entry.interval > 0;
    const double delay = repeats ? entry.interval : std::max(0.0, entry.due - currentTime());
    toMainThread([relay = m_relay, id, delay, repeats] {
        Scheduler* program = SharedInstance<Scheduler>::get();
        if (!program)
            return;
        auto run = [relay, id] { relay->run(id); };
        if (repeats)
            program->every(delay, relay.get(), run, nameOf(id));
        else
            program->after(delay, relay.get(), run, nameOf(id));
    });
}

void RelayedScheduler::entryRemoved(TimerId id)
{
    toMainThread([relay = m_relay, id] {
        if (Scheduler* program = SharedInstance<Scheduler>::get())
            program->cancel(relay.get(), nameOf(id));
    });
}

double RelayedScheduler::currentTime() const
{
    return Clock::shared().now();
}

} // namespace platform

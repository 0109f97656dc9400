/*
 * Keeps observers as entries in a vector, each with a rising id, a name, an optional sender and a
 * handler. An empty name matches every notification and a null sender matches every sender.
 * Posting off the main thread hands only the delivery to it, and the entries carry no lock of
 * their own.
 */
#include "platform/foundation/notificationcenter.h"

#include "platform/foundation/mainthread.h"
#include "platform/foundation/sharedinstance.h"

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter()
{
    return SharedInstance<NotificationCenter>::orDefault();
}

NotificationCenter::ObserverId NotificationCenter::addObserver(const void* observer, const QString& name,
                                                               Handler handler, const void* sender)
{
    // Ids come from a rising counter, so removing by id reaches just that one registration.
    const ObserverId id = m_nextId++;
    m_entries.push_back({id, observer, name, sender, std::move(handler)});
    return id;
}

void NotificationCenter::removeObserver(const void* observer)
{
    // Removes every registration of the observer, whatever name or sender it was made for.
    std::erase_if(m_entries, [&](const Entry& e) { return e.observer == observer; });
}

void NotificationCenter::removeObserver(const void* observer, const QString& name)
{
    std::erase_if(m_entries, [&](const Entry& e) { return e.observer == observer && e.name == name; });
}

void NotificationCenter::removeObserver(ObserverId id)
{
    std::erase_if(m_entries, [&](const Entry& e) { return e.id == id; });
}

bool NotificationCenter::isRegistered(ObserverId id) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.id == id; });
}

void NotificationCenter::post(const QString& name, std::any object, const void* sender, QVariantMap userInfo)
{
    post(Notification{name, std::move(object), sender, std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification)
{
    if (MainThread::isCurrent()) {
        deliver(notification);
    } else {
        // The notification is copied into the call, and the center must still exist when it runs.
        MainThread::post([this, notification] { deliver(notification); });
    }
}

void NotificationCenter::deliver(const Notification& notification)
{
    // Observers may add or remove observers while being told; those removed before their turn
    // are not called, those added are called from the next post on.
    std::vector<std::pair<ObserverId, Handler>> targets;
    for (const Entry& e : m_entries) {
        if ((e.name.isEmpty() || e.name == notification.name) &&
            (!e.sender || e.sender == notification.sender)) {
            // The handler is copied, so an observer removed mid-delivery does not destroy the
            // function being run.
            targets.emplace_back(e.id, e.handler);
        }
    }
    for (auto& [id, handler] : targets) {
        if (isRegistered(id)) {
            handler(notification);
        }
    }
}

int NotificationCenter::observerCount(const QString& name) const
{
    // Only exact names count: an observer registered with an empty name matches every post but is
    // counted only when name is empty too.
    return int(
        std::count_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.name == name; }));
}

} // namespace platform

#include "platform/services/reachability.h"

#include "platform/foundation/notificationcenter.h"

namespace platform {

namespace {
Reachability* g_reachability = nullptr;
} // namespace

Reachability& Reachability::shared()
{
    if (!g_reachability) {
        static FakeReachability alwaysOnline;
        g_reachability = &alwaysOnline;
    }
    return *g_reachability;
}

void Reachability::setShared(Reachability* reachability)
{
    g_reachability = reachability;
}

void Reachability::postChanged()
{
    NotificationCenter::defaultCenter().post(kChangedNotification, static_cast<const Reachability*>(this),
                                             this);
}

void FakeReachability::setStatus(NetworkStatus status)
{
    if (status != m_status) {
        m_status = status;
        postChanged();
    }
}

} // namespace platform

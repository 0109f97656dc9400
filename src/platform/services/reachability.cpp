#include "platform/services/reachability.h"

#include "platform/foundation/notificationcenter.h"
#include "platform/foundation/sharedinstance.h"

namespace platform {

Reachability& Reachability::shared()
{
    if (Reachability* installed = SharedInstance<Reachability>::get()) {
        return *installed;
    }
    // Nothing installed (a tool, a test that does not care): always online.
    static FakeReachability alwaysOnline;
    return alwaysOnline;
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

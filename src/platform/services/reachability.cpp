#include "platform/services/reachability.h"

#include "platform/foundation/notificationcenter.h"
#include "platform/foundation/sharedinstance.h"

namespace platform {

Reachability& Reachability::shared()
{
    // Nothing installed (a tool, a test that does not care): always online.
    return SharedInstance<Reachability>::orDefault<FakeReachability>();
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

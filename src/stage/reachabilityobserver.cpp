/*
 * Subscribes to the shared reachability monitor's change notification for as long as this object
 * lives, and answers on each call whether that monitor's current status is anything but
 * NotReachable.
 */
#include "stage/reachabilityobserver.h"

#include "platform/foundation/notificationcenter.h"

ReachabilityObserver::ReachabilityObserver() : m_internetReach(&platform::Reachability::shared())
{
    platform::NotificationCenter::defaultCenter().addObserver(
        this, platform::Reachability::kChangedNotification, [this](const platform::Notification& n) {
            // Only a notification whose object holds a const Reachability pointer is passed on;
            // any other payload makes any_cast return null and is ignored.
            if (const auto* const* r = std::any_cast<const platform::Reachability*>(&n.object)) {
                updateInterfaceWithReachability(*r);
            }
        });
    updateInterfaceWithReachability(m_internetReach);
}

ReachabilityObserver::~ReachabilityObserver()
{
    // The callback captures this, so it is unsubscribed before destruction.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

bool ReachabilityObserver::hasInternetReachability() const
{
    return m_internetReach->currentStatus() != platform::NetworkStatus::NotReachable;
}

void ReachabilityObserver::updateInterfaceWithReachability(const platform::Reachability* reachability)
{
    if (reachability == m_internetReach) {
        (void)hasInternetReachability();
    }
}

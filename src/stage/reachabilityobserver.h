#pragma once

#include "platform/services/reachability.h"

// Keeps the internet-reachability monitor running for the whole process and answers whether
// the internet can be reached; the answer is always the live status.
class ReachabilityObserver
{
  public:
    ReachabilityObserver();
    ~ReachabilityObserver();
    ReachabilityObserver(const ReachabilityObserver&) = delete;
    ReachabilityObserver& operator=(const ReachabilityObserver&) = delete;

    [[nodiscard]] bool hasInternetReachability() const;
    [[nodiscard]] platform::Reachability* internetReach() const { return m_internetReach; }

  private:
    void updateInterfaceWithReachability(const platform::Reachability* reachability);
    platform::Reachability* m_internetReach;
};

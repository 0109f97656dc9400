#pragma once

#include <QString>

namespace platform {

enum class NetworkStatus { NotReachable, ReachableViaWiFi, ReachableViaWWAN };

// The route to the internet in general. Posts "kKsxNetworkReachabilityChangedNotification",
// with the monitor as sender, on the main thread whenever the status changes.
class Reachability
{
  public:
    static inline const QString kChangedNotification =
        QStringLiteral("kKsxNetworkReachabilityChangedNotification");

    virtual ~Reachability() = default;
    [[nodiscard]] virtual NetworkStatus currentStatus() const = 0;

    // The installed monitor (SharedInstance<Reachability>, see sharedinstance.h); while none is,
    // a network that is always reachable.
    static Reachability& shared();

  protected:
    void postChanged();
};

// A status set by hand (tests, and machines where no monitor could be loaded).
class FakeReachability : public Reachability
{
  public:
    explicit FakeReachability(NetworkStatus status = NetworkStatus::ReachableViaWiFi) : m_status(status) {}
    [[nodiscard]] NetworkStatus currentStatus() const override { return m_status; }
    void setStatus(NetworkStatus status);

  private:
    NetworkStatus m_status;
};

} // namespace platform

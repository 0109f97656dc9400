#pragma once

#include <QString>

class KsxAsyncHttpRequest;

// The switch between the maker's primary API host and its fallback host, kept in "hphs.txt"
// (Documents) together with the time the primary host was last checked. While the fallback is
// active every address on the primary host is rewritten to the fallback host; a ping turns it off
// again once the primary host answers. The shared helper reads "hphs.txt" at its first use, under
// the Documents folder of that moment; a test installs a fresh one (default hosts, nothing loaded)
// for its scope, and one more to see what a restart reads. Main thread only.
class KsxHttpProxyHelper
{
  public:
    // Host strings carry the port where it is not the default ("127.0.0.1:18080").
    static void setHosts(const QString& primary, const QString& fallback);
    [[nodiscard]] static QString primaryHost();
    [[nodiscard]] static QString fallbackHost();

    // The address, rewritten to the fallback host while the fallback is active.
    [[nodiscard]] static QString getUrl(const QString& url);
    // The rewrite itself, whatever the switch says.
    [[nodiscard]] static QString getFallbackUrl(const QString& url);
    // Opens a link through the system (after the rewrite); false when it is not an address.
    [[nodiscard]] static bool openUrl(const QString& url);
    // True when both addresses are the same once rewritten: an address and its fallback twin.
    [[nodiscard]] static bool areUrlsEqual(const QString& first, const QString& second);

    [[nodiscard]] static bool isProxyFallbackActive();
    static void setProxyFallbackActive(bool active);
    static void setLastPrimaryPingCheckToNow();
    [[nodiscard]] static double lastPrimaryCheck();
    // Pings the primary host when the fallback is active and the last check is more than one
    // grid refresh interval away.
    static void checkIfPrimaryAddressReachable();
    // What a failed first or second grid request does: flips the switch. Turning it on counts as
    // a check of the primary host.
    static void switchAfterFailedGridRequest();

    static void loadProxyState();
    static void saveProxyState();

    [[nodiscard]] static QString dataFilePath();

  private:
    struct ProxyState
    {
        QString primary = QStringLiteral("127.0.0.1:18080");
        QString fallback = QStringLiteral("127.0.0.1:18081");
        bool active = false;
        double lastCheck = 0;
        bool loaded = false;
    };

    static ProxyState& proxy();
    static void ensureLoaded();
    static void gotPrimaryAddressReachable(KsxAsyncHttpRequest& request);

    ProxyState m_state;
};

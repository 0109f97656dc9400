#pragma once

#include <QString>

// The identifiers this edition registered with each ad network, one value for the tablet and
// one for the phone. The desktop edition's own values: the networks are simulated here, so they
// only need the right form.
class KsxAdManager
{
  public:
    [[nodiscard]] static QString getChartBoostAppId();
    [[nodiscard]] static QString getChartBoostSignature();
    [[nodiscard]] static QString getFAADIntegrationKey();
    [[nodiscard]] static QString getFAADSecretKey();
    [[nodiscard]] static QString getYouMiAppId();
    [[nodiscard]] static QString getYouMiAppKey();
    [[nodiscard]] static QString getInMobiSiteId();
    [[nodiscard]] static QString getAdMobSiteId();
    [[nodiscard]] static QString getAdMobInterstitialSiteId();
    [[nodiscard]] static QString getMMediaSiteId();
    [[nodiscard]] static QString getMobclixAppId();
    // Starts the Mobclix package once per process (once per shared manager: a test installs a
    // fresh one); true when this call started it.
    static bool initMobclix();

  private:
    bool m_mobclixStarted = false;
};

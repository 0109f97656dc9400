/*
 * Returns each ad network's registration identifiers, choosing between a tablet value and a phone
 * value through platform::Device::isTablet() on every call, so the answer follows the device type
 * reported at that moment. initMobclix keeps its started flag on the shared KsxAdManager instance.
 * As a result, the Mobclix start is logged through SimulatedAdScript at most once for each shared
 * instance, and later calls return false without logging.
 */
#include "ads/ksxadmanager.h"

#include "platform/ads/simulatedadscript.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/ui/device.h"

namespace {

// Both arguments are Latin-1 literals. The choice is made on each call and is never cached.
QString pick(const char* tablet, const char* phone)
{
    return QString::fromLatin1(platform::Device::isTablet() ? tablet : phone);
}

} // namespace

QString KsxAdManager::getChartBoostAppId()
{
    return pick("5d1e0a7c3b2f4e6a8c9d0b1a", "5ddfb1ef3738e2d87df892e5");
}

QString KsxAdManager::getChartBoostSignature()
{
    return pick("0f3c6a9e2b5d8f1a4c7e0b3d6f9a2c5e8b1d4f70", "0f2fa5ae2bde92cda3ec717977af6e86a9033865");
}

QString KsxAdManager::getFAADIntegrationKey()
{
    return pick("6F1C2A3B-4D5E-4F60-8A9B-0C1D2E3F4A50", "6F1C2A3B-4D5E-4F60-8A9B-0C1D2E3F4A51");
}

QString KsxAdManager::getFAADSecretKey()
{
    return pick("A0B1C2D3-E4F5-4A6B-9C8D-7E6F5A4B3C20", "A0B1C2D3-E4F5-4A6B-9C8D-7E6F5A4B3C21");
}

QString KsxAdManager::getYouMiAppId()
{
    return pick("3a5c7e9b1d2f4a60", "3a759f651ea62b91");
}

QString KsxAdManager::getYouMiAppKey()
{
    return pick("8e6c4a2f0d1b3c50", "8e8d0bb7ee92a6d4");
}

QString KsxAdManager::getInMobiSiteId()
{
    return pick("4b8d2f6a0c4e8a2c6e0a4c8e2a6c0e40", "4b1df427ae500e8ca7e4247219dac456");
}

QString KsxAdManager::getAdMobSiteId()
{
    return pick("a14dsktpbanr0t0", "a14dsktpbanr0p0");
}

QString KsxAdManager::getAdMobInterstitialSiteId()
{
    return pick("a14dsktpintr0t0", "a14dsktpintr0p0");
}

QString KsxAdManager::getMMediaSiteId()
{
    return pick("40210", "40211");
}

QString KsxAdManager::getMobclixAppId()
{
    return pick("C7D8E9F0-1A2B-4C3D-8E4F-5A6B7C8D9E00", "C7D8E9F0-1A2B-4C3D-8E4F-5A6B7C8D9E01");
}

bool KsxAdManager::initMobclix()
{
    // The flag is reached through the shared instance, so its state belongs to whichever
    // KsxAdManager that lookup returns, not to the process.
    bool& started = platform::SharedInstance<KsxAdManager>::orDefault().m_mobclixStarted;
    if (started) {
        return false;
    }
    // Set before the start is logged. Any repeat call stops at the check above, logs nothing and
    // returns false.
    started = true;
    // The logged start carries the device-dependent Mobclix id under "applicationId".
    platform::SimulatedAdScript::shared().logCall(QStringLiteral("mobclix"), QStringLiteral("package"),
                                                  QStringLiteral("start"),
                                                  {{QStringLiteral("applicationId"), getMobclixAppId()}});
    return true;
}

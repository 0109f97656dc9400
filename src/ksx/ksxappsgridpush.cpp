/*
 * Uploads the device's push token, throttled by a timestamp stored in the user defaults.
 * registerForPushWithProvider keeps the token as hex text and compares the clock with the stored
 * time. When the upload is due, sendPushProviderDeviceToken builds the address with
 * getPushNotificationsURL and sends an asynchronous request. The callback of that request writes
 * the new time. A separate persisted flag marks the first registration answer.
 */
#include "ksx/ksxappsgridpush.h"

#include "ksx/ksxappsgridaddresses.h"
#include "ksx/ksxasynchttprequest.h"
#include "ksx/ksxurlutils.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/userdefaults.h"

#include <QVariantMap>

namespace {
double now()
{
    return platform::Clock::shared().now();
}
} // namespace

void KsxAppsGridPush::registerForPushWithProvider(const QByteArray& deviceToken,
                                                  const QString& pushNotificationsURL)
{
    // The token text is kept even when no upload is due.
    m_pushDeviceToken = NSData_KsxHexAdditions::stringWithHexBytes(deviceToken);
    const double last = platform::UserDefaults::standard().doubleForKey(QStringLiteral("lastAPNReg"));
    // Example: with the default interval of 604800 seconds and a last upload at t = 1000, uploads
    // resume once the clock passes 605800.
    if (now() - last > m_pushTokenRefreshInterval)
        sendPushProviderDeviceToken(deviceToken, pushNotificationsURL);
}

QString KsxAppsGridPush::getPushNotificationsURL(const QByteArray& deviceToken,
                                                 const QString& pushNotificationsURL)
{
    if (pushNotificationsURL.isNull())
        return {};
    QVariantMap params = KsxAppsGridAddresses::genericPushParameters();
    // Inserting into the map replaces any generic parameter that is also named "pt".
    params.insert(QStringLiteral("pt"), NSData_KsxHexAdditions::stringWithHexBytes(deviceToken));
    return KsxURLUtils::urlStringWithParameters(pushNotificationsURL, params);
}

void KsxAppsGridPush::sendPushProviderDeviceToken(const QByteArray& deviceToken,
                                                  const QString& pushNotificationsURL)
{
    const QString address = getPushNotificationsURL(deviceToken, pushNotificationsURL);
    if (address.isNull())
        return;
    auto request = KsxAsyncHttpRequest::create(address);
    request->setCallback(
        [](KsxAsyncHttpRequest& r) {
            // Only a successful answer moves the timestamp. After a failure the old time stays, so
            // the next registration sends again.
            if (r.isHTTPSuccess()) {
                platform::UserDefaults::standard().setDouble(QStringLiteral("lastAPNReg"), now());
                platform::UserDefaults::standard().synchronize();
            }
        },
        m_alive);
    (void)request->sendRequest();
}

bool KsxAppsGridPush::isFirstPushNotificationRegistrationResponse()
{
    auto& defaults = platform::UserDefaults::standard();
    // The flag is persisted, so true is returned once for as long as the defaults keep it.
    if (defaults.boolForKey(QStringLiteral("APNRegResp")))
        return false;
    defaults.setBool(QStringLiteral("APNRegResp"), true);
    defaults.synchronize();
    return true;
}

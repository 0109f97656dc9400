#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// Sends the device's push token to the address the grid document names under "pnp", at most
// once per refresh interval; the time of the last upload that went through is kept in the user
// defaults ("lastAPNReg"), so a failed one is tried again at the next registration. Main thread
// only.
class KsxAppsGridPush
{
  public:
    void setPushTokenRefreshInterval(double seconds) { m_pushTokenRefreshInterval = seconds; }
    [[nodiscard]] double pushTokenRefreshInterval() const { return m_pushTokenRefreshInterval; }
    // Keeps the token as text and uploads it to the address when the last upload is older than
    // the interval.
    void registerForPushWithProvider(const QByteArray& deviceToken, const QString& pushNotificationsURL);
    [[nodiscard]] QString pushDeviceToken() const { return m_pushDeviceToken; }
    // The upload address: the push parameters and "pt" on the document's address; a null string
    // when the document gave none.
    [[nodiscard]] static QString getPushNotificationsURL(const QByteArray& deviceToken,
                                                         const QString& pushNotificationsURL);
    // True only for the first push registration answer ever.
    [[nodiscard]] static bool isFirstPushNotificationRegistrationResponse();

  private:
    void sendPushProviderDeviceToken(const QByteArray& deviceToken, const QString& pushNotificationsURL);

    double m_pushTokenRefreshInterval = 604800;
    QString m_pushDeviceToken;
    // Uploads answer only while the registration that sent them lives.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

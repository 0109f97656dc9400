#include "platform/services/pushservice.h"

#include "platform/foundation/sharedinstance.h"

namespace platform {

namespace {
DesktopPushService g_desktop;
} // namespace

PushService& PushService::shared()
{
    PushService* installed = SharedInstance<PushService>::get();
    return installed ? *installed : g_desktop;
}

void FakePushService::registerForRemoteNotifications(int types, TokenHandler onToken,
                                                     FailureHandler onFailure)
{
    ++registrations;
    lastTypes = types;
    m_onToken = std::move(onToken);
    m_onFailure = std::move(onFailure);
}

void FakePushService::deliverToken(const QByteArray& token)
{
    if (m_onToken) {
        m_onToken(token);
    }
}

void FakePushService::fail(const QString& error)
{
    if (m_onFailure) {
        m_onFailure(error);
    }
}

} // namespace platform

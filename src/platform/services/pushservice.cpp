#include "platform/services/pushservice.h"

namespace platform {

namespace {
DesktopPushService g_desktop;
PushService* g_service = &g_desktop;
} // namespace

PushService& PushService::shared()
{
    return *g_service;
}

void PushService::setShared(PushService* service)
{
    g_service = service ? service : &g_desktop;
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

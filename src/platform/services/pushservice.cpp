/*
 * Hands out the program's push service, with a desktop one as the default. A fake keeps the
 * handlers it was given so that a test can deliver a token or a failure later.
 */
#include "platform/services/pushservice.h"

#include "platform/foundation/sharedinstance.h"

namespace platform {

PushService& PushService::shared()
{
    return SharedInstance<PushService>::orDefault<DesktopPushService>();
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
    // Before any registration the handlers are empty, and nothing is called.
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

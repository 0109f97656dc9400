#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace platform {

// Remote notifications. A desktop has no push service: registration is accepted and never
// answered. The launch can still be told that a push started it (--push-launch, --badge).
class PushService
{
  public:
    using TokenHandler = std::function<void(const QByteArray& token)>;
    using FailureHandler = std::function<void(const QString& error)>;

    virtual ~PushService() = default;
    // types: the bit mask of badge (1), sound (2) and alert (4).
    virtual void registerForRemoteNotifications(int types, TokenHandler onToken,
                                                FailureHandler onFailure) = 0;

    // The installed service (SharedInstance<PushService>, see sharedinstance.h); while none is,
    // the desktop's.
    static PushService& shared();
};

class DesktopPushService : public PushService
{
  public:
    void registerForRemoteNotifications(int, TokenHandler, FailureHandler) override {}
};

// Records registrations and lets a test answer them.
class FakePushService : public PushService
{
  public:
    void registerForRemoteNotifications(int types, TokenHandler onToken, FailureHandler onFailure) override;
    void deliverToken(const QByteArray& token);
    void fail(const QString& error);

    int registrations = 0;
    int lastTypes = 0;

  private:
    TokenHandler m_onToken;
    FailureHandler m_onFailure;
};

} // namespace platform

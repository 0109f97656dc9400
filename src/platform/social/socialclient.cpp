#include "platform/social/socialclient.h"

#include "platform/foundation/clock.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/social/desktopsocialclient.h"

#include <QTimeZone>

namespace platform {

namespace {
// The clock counts from this date.
const QDateTime kReferenceDate(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
} // namespace

bool SocialClient::isSessionValid() const
{
    if (m_accessToken.isEmpty()) {
        return false;
    }
    if (!m_expirationDate) {
        return true;
    }
    const double expires = kReferenceDate.msecsTo(*m_expirationDate) / 1000.0;
    return Clock::shared().now() < expires;
}

void SocialClient::forget(SocialReceiver* receiver)
{
    if (m_sessionDelegate == receiver) {
        m_sessionDelegate = nullptr;
    }
}

void SocialClient::loggedIn(const QString& token, const std::optional<QDateTime>& expiry)
{
    m_accessToken = token;
    m_expirationDate = expiry;
}

SocialClient& SocialClient::shared()
{
    // Never destroyed: its network objects must not outlive the application object at exit.
    return SharedInstance<SocialClient>::orKept<DesktopSocialClient>();
}

} // namespace platform

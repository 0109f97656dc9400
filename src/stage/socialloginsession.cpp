#include "stage/socialloginsession.h"

#include "platform/foundation/userdefaults.h"
#include "platform/ui/device.h"

#include <QLocale>

SocialLoginSession::SocialLoginSession()
{
    auto& defaults = platform::UserDefaults::standard();
    m_accessToken = defaults.stringForKey(kAccessTokenKey);
    const QString expiry = defaults.stringForKey(kExpirationDateKey);
    if (!expiry.isNull()) {
        m_expirationDate = parseDate(expiry);
    }
}

QString SocialLoginSession::applicationId()
{
    return platform::Device::isTablet() ? QStringLiteral("190000000000001") : QStringLiteral("190000000000002");
}

QString SocialLoginSession::formatDate(const QDateTime& date)
{
    return QLocale().toString(date.toLocalTime(), kDatePattern);
}

std::optional<QDateTime> SocialLoginSession::parseDate(const QString& text)
{
    const QDateTime date = QLocale().toDateTime(text, kDatePattern);
    if (!date.isValid()) {
        return std::nullopt;
    }
    return date;
}

void SocialLoginSession::loginSucceeded()
{
    auto& defaults = platform::UserDefaults::standard();
    defaults.setObject(kAccessTokenKey, m_accessToken);
    if (m_expirationDate) {
        defaults.setObject(kExpirationDateKey, formatDate(*m_expirationDate));
    } else {
        defaults.removeObject(kExpirationDateKey);
    }
    (void)defaults.synchronize();
    if (auto fn = m_afterLogin) {
        fn();
    }
}

void SocialLoginSession::loginFailed()
{
    if (auto fn = m_afterFailure) {
        fn();
    }
}

/*
 * Keeps the social network login: the constructor restores the token and expiry from the user
 * defaults and hands them, with the edition's application identifier, to the shared client,
 * registering itself as that client's session receiver. A successful login copies the client's
 * token and expiry back and persists them before the after-login callback runs. A failure only
 * reaches the failure callback. The expiry is stored as text in the user's locale.
 */
#include "stage/socialloginsession.h"

#include "platform/foundation/userdefaults.h"
#include "platform/ui/device.h"

#include <QLocale>

SocialLoginSession::SocialLoginSession() : m_client(&platform::SocialClient::shared())
{
    auto& defaults = platform::UserDefaults::standard();
    m_accessToken = defaults.stringForKey(kAccessTokenKey);
    const QString expiry = defaults.stringForKey(kExpirationDateKey);
    // A missing key gives a null string and leaves the expiry empty; a present but unparsable text
    // also leaves it empty through parseDate.
    if (!expiry.isNull()) {
        m_expirationDate = parseDate(expiry);
    }
    m_client->setAppId(applicationId());
    m_client->setAccessToken(m_accessToken);
    m_client->setExpirationDate(m_expirationDate);
    m_client->setSessionDelegate(this);
}

SocialLoginSession::~SocialLoginSession()
{
    m_client->forget(this);
}

void SocialLoginSession::setAccessToken(const QString& token)
{
    m_accessToken = token;
    m_client->setAccessToken(token);
}

void SocialLoginSession::setExpirationDate(const std::optional<QDateTime>& date)
{
    m_expirationDate = date;
    m_client->setExpirationDate(date);
}

void SocialLoginSession::socialDidLogin()
{
    m_accessToken = m_client->accessToken();
    m_expirationDate = m_client->expirationDate();
    loginSucceeded();
}

void SocialLoginSession::socialDidNotLogin(const platform::SocialError& why)
{
    loginFailed(why);
}

QString SocialLoginSession::applicationId()
{
    return platform::Device::isTablet() ? QStringLiteral("190000000000001")
                                        : QStringLiteral("190000000000002");
}

QString SocialLoginSession::formatDate(const QDateTime& date)
{
    // The date is converted to local time first, so that parseDate, which reads with the same
    // pattern and locale, gets back the same wall-clock time.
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
        // With no expiry the key is removed, so the next start restores none instead of an older
        // date.
        defaults.removeObject(kExpirationDateKey);
    }
    (void)defaults.synchronize();
    // The callback is copied before it runs, so it can replace itself through setAfterLogin while
    // running.
    if (auto fn = m_afterLogin) {
        fn();
    }
}

void SocialLoginSession::loginFailed(const platform::SocialError& why)
{
    if (auto fn = m_afterFailure) {
        fn(why);
    }
}

#pragma once

#include "platform/social/socialclient.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// The social network's login as the stage keeps it: the edition's application identifier, the
// access token and its expiry, restored from the user defaults at creation and stored there after
// each successful login. It hands all three to the program's social client, whose login
// receiver it is; the share screens receive that client and log in or out through it.
class SocialLoginSession : public platform::SocialReceiver
{
  public:
    static inline const QString kAccessTokenKey = QStringLiteral("facebook-accessToken");
    static inline const QString kExpirationDateKey = QStringLiteral("facebook-expirationDate");
    // The stored expiry's pattern, read and written with the user's locale and time zone.
    static inline const QString kDatePattern = QStringLiteral("yyyy-MM-dd hh:mm:ss AP");

    // Restores the token and, when its text parses, the expiry.
    SocialLoginSession();
    ~SocialLoginSession() override;
    SocialLoginSession(const SocialLoginSession&) = delete;
    SocialLoginSession& operator=(const SocialLoginSession&) = delete;

    // The login object the share screens use.
    [[nodiscard]] platform::SocialClient& client() const { return *m_client; }

    // The edition's application identifier with the social network: 15 decimal digits.
    [[nodiscard]] static QString applicationId();

    [[nodiscard]] const QString& accessToken() const { return m_accessToken; }
    [[nodiscard]] const std::optional<QDateTime>& expirationDate() const { return m_expirationDate; }
    void setAccessToken(const QString& token);
    void setExpirationDate(const std::optional<QDateTime>& date);

    // The network's success report (also sent by the share screen after its own login): the
    // token and its expiry are stored, then `afterLogin` runs, when set.
    void loginSucceeded();
    // The network's failure report: `afterFailure` runs, when set, with why.
    void loginFailed(const platform::SocialError& why);
    void setAfterLogin(std::function<void()> fn) { m_afterLogin = std::move(fn); }
    void setAfterFailure(std::function<void(const platform::SocialError& why)> fn)
    {
        m_afterFailure = std::move(fn);
    }

    // The client's reports of a login it was asked for.
    void socialDidLogin() override;
    void socialDidNotLogin(const platform::SocialError& why) override;

    [[nodiscard]] static QString formatDate(const QDateTime& date);
    [[nodiscard]] static std::optional<QDateTime> parseDate(const QString& text);

  private:
    platform::SocialClient* m_client;
    QString m_accessToken;
    std::optional<QDateTime> m_expirationDate;
    std::function<void()> m_afterLogin;
    std::function<void(const platform::SocialError& why)> m_afterFailure;
};

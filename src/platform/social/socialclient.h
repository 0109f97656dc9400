#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace platform {

// An error the social network's client reports: its code, its domain and a text for people.
struct SocialError
{
    int code = 0;
    QString domain;
    QString localizedDescription;
};

// A request or dialog as it was started. Every report hands it back, so that the receiver can
// tell from the parameters it chose which of its calls the report is about.
struct SocialCall
{
    enum class Kind { Rest, Graph, Dialog };
    Kind kind = Kind::Rest;
    // The REST method, the graph path or the dialog's action.
    QString name;
    QVariantMap params;
};

// Whoever receives the client's reports. Every report does nothing unless overridden.
class SocialReceiver
{
  public:
    virtual ~SocialReceiver() = default;

    // The login's outcome, sent to the client's login receiver; a login that did not complete
    // says why (SocialClient's login failures).
    virtual void socialDidLogin() {}
    virtual void socialDidNotLogin(const SocialError& /*why*/) {}
    virtual void socialDidLogout() {}

    // A request's progress while its body is sent, then its end: the parsed answer (a
    // dictionary, a list or a plain value) or an error.
    virtual void requestLoading(const SocialCall&) {}
    virtual void requestProgress(const SocialCall&, qint64 /*written*/, qint64 /*expected*/) {}
    virtual void requestLoaded(const SocialCall&, const QVariant& /*result*/) {}
    virtual void requestFailed(const SocialCall&, const SocialError&) {}

    // A dialog's end: done, done with an address, left by the user, or failed.
    virtual void dialogCompleted(const SocialCall&) {}
    virtual void dialogCompletedWithUrl(const SocialCall&, const QUrl&) {}
    virtual void dialogNotCompleted(const SocialCall&) {}
    virtual void dialogFailed(const SocialCall&, const SocialError&) {}
};

// The social network's client: the login object with its access token, and the requests and
// dialogs made on the user's behalf. Reports come later on the main thread, never from inside
// the call that started them. Receivers are not owned: one that goes away first calls forget().
// Main thread only.
class SocialClient
{
  public:
    // Errors the service itself reports (an expired session is code 102).
    static inline const QString kErrorDomain = QStringLiteral("facebookErrDomain");
    // A request that was cancelled.
    static inline const QString kCancelledErrorDomain = QStringLiteral("facebookRequestCancelled");
    // Failures of the connection; kNotConnected means there is no network at all.
    static inline const QString kNetworkErrorDomain = QStringLiteral("NSURLErrorDomain");
    static constexpr int kNotConnected = -1009;
    static constexpr int kDialogLoadCancelled = -999;
    static constexpr int kSessionExpired = 102;
    // Why a login did not complete: the code, and a sentence for people as the description.
    static inline const QString kLoginErrorDomain = QStringLiteral("socialLogin");
    enum LoginFailure {
        // The login page answered that access was denied: the person said no.
        kLoginRefused = 1,
        // The login page answered with another error.
        kLoginFailed,
        // Nobody answered the login page in time.
        kLoginTimedOut,
        // No browser could be opened for the login page.
        kLoginNoBrowser,
        // The program could not listen for the login page's answer.
        kLoginNoListener,
    };
    [[nodiscard]] static SocialError loginFailure(LoginFailure code, const QString& why)
    {
        return SocialError{code, kLoginErrorDomain, why};
    }

    virtual ~SocialClient() = default;

    void setAppId(const QString& appId) { m_appId = appId; }
    [[nodiscard]] const QString& appId() const { return m_appId; }
    void setAccessToken(const QString& token) { m_accessToken = token; }
    [[nodiscard]] const QString& accessToken() const { return m_accessToken; }
    void setExpirationDate(const std::optional<QDateTime>& date) { m_expirationDate = date; }
    [[nodiscard]] const std::optional<QDateTime>& expirationDate() const { return m_expirationDate; }
    // A token, and no expiry or one still ahead on the program's clock.
    [[nodiscard]] bool isSessionValid() const;

    // Who hears of logins and log-outs.
    void setSessionDelegate(SocialReceiver* receiver) { m_sessionDelegate = receiver; }
    [[nodiscard]] SocialReceiver* sessionDelegate() const { return m_sessionDelegate; }

    // Asks the user to log in and grant `permissions`; the session delegate hears the outcome.
    virtual void authorize(const QStringList& permissions) = 0;
    // Forgets the token; `receiver` becomes the session delegate and hears that it happened.
    virtual void logout(SocialReceiver* receiver) = 0;
    // A call of the service's REST interface (`method` is its name, "facebook.video.getUploadLimits").
    virtual void requestWithMethodName(const QString& method, const QVariantMap& params,
                                       const QString& httpMethod, SocialReceiver* receiver) = 0;
    // A call of the graph interface ("me/videos"). A QByteArray parameter goes as a file named
    // after the parameter, whose type is the "contentType" parameter when there is one.
    virtual void requestWithGraphPath(const QString& path, const QVariantMap& params,
                                      const QString& httpMethod, SocialReceiver* receiver) = 0;
    // One of the service's dialogs ("stream.publish") put in front of the user.
    virtual void dialog(const QString& action, const QVariantMap& params, SocialReceiver* receiver) = 0;
    // Cancels the request that is running now, if any; a cancelled request reports nothing.
    virtual void cancelRunningRequest() = 0;
    // Stops waiting for a login the person gave up on; a cancelled login reports nothing.
    virtual void cancelLogin() {}
    // Whether a login asked for is still waiting for its answer.
    [[nodiscard]] virtual bool isLoginPending() const { return false; }
    // Drops every report still due to `receiver`, which is going away; when it is the session
    // delegate, nobody is.
    virtual void forget(SocialReceiver* receiver);

    // The program's client: the one installed through SharedInstance<SocialClient>, else the
    // desktop client.
    static SocialClient& shared();

  protected:
    // What a login that succeeded leaves behind.
    void loggedIn(const QString& token, const std::optional<QDateTime>& expiry);

  private:
    QString m_appId;
    QString m_accessToken;
    std::optional<QDateTime> m_expirationDate;
    SocialReceiver* m_sessionDelegate = nullptr;
};

} // namespace platform

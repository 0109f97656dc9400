#pragma once

#include "platform/social/socialclient.h"

#include <QPointer>

#include <list>
#include <memory>

class QNetworkReply;

namespace platform {

class SocialFeedDialog;
class SocialLoginRedirect;

// The client on the desktop, speaking HTTP to the social network's host (the local stand-in
// server unless told otherwise):
// - login: the system browser opens the host's login page, which redirects to a one-shot
//   listener on the loopback address with the token, or with the refusal;
// - REST calls: POST /social/method/NAME, a form with the parameters and the token;
// - graph calls: POST /social/graph/PATH, multipart, data parameters as files;
// - the feed dialog: a panel in the window that sends the post as the REST call of its action.
// Answers are JSON; a service error comes as {"error_code", "error_msg"} (REST) or
// {"error": {"code", "message"}} (graph).
class DesktopSocialClient : public SocialClient
{
  public:
    DesktopSocialClient();
    ~DesktopSocialClient() override;

    // HOST:PORT of the service, for every client.
    static void setHost(const QString& hostAndPort);
    [[nodiscard]] static QString host();

    // A login left unanswered in the browser counts as failed after this long.
    static constexpr double kLoginTimeout = 300;
    // Why a login did not complete, in the words its report carries.
    static constexpr const char* kNoBrowserMessage =
        "No web browser could be opened to log in. Set a default web browser and try again.";
    static constexpr const char* kRefusedMessage = "Access was refused on the login page.";
    static constexpr const char* kTimedOutMessage = "Nobody answered the login page within 5 minutes.";
    static constexpr const char* kNoListenerMessage =
        "The program could not listen on this computer for the login page's answer.";
    // The login page's own error code (as much of it as kMaxErrorCodeLength) fills the blank.
    static constexpr const char* kPageErrorMessage = "The login page answered \"%1\".";
    static constexpr const char* kNoAccessMessage = "The login page gave no access.";
    static constexpr qsizetype kMaxErrorCodeLength = 60;
    // A request that moves no byte for this long fails.
    static constexpr int kTransferTimeoutMs = 60000;

    // The longest life a token is given, whatever the service says: a year.
    static constexpr qint64 kMaxTokenLifetime = qint64(365) * 24 * 3600;
    // When a token given now (seconds on the program's clock) with the service's "expires_in"
    // ends: nothing for no lifetime (absent, zero or not a count of seconds), else a valid date
    // at most kMaxTokenLifetime ahead.
    [[nodiscard]] static std::optional<QDateTime> expiryOf(const QString& expiresIn, double now);

    void authorize(const QStringList& permissions) override;
    void cancelLogin() override;
    [[nodiscard]] bool isLoginPending() const override;
    void logout(SocialReceiver* receiver) override;
    void requestWithMethodName(const QString& method, const QVariantMap& params, const QString& httpMethod,
                               SocialReceiver* receiver) override;
    void requestWithGraphPath(const QString& path, const QVariantMap& params, const QString& httpMethod,
                              SocialReceiver* receiver) override;
    void dialog(const QString& action, const QVariantMap& params, SocialReceiver* receiver) override;
    void cancelRunningRequest() override;
    void forget(SocialReceiver* receiver) override;

  private:
    struct Pending;
    struct OpenDialog;

    void finishLogin(const QUrlQuery& query);
    void endLoginWait();
    // Ends a login that could not start: the session delegate hears why, later.
    void failLoginLater(const SocialError& why);
    void start(SocialCall call, const QString& httpMethod, SocialReceiver* receiver);
    void finished(Pending* pending);
    void dialogPost(OpenDialog* dialog);
    void dialogEnded(OpenDialog* dialog, QNetworkReply* reply);

    QPointer<SocialLoginRedirect> m_redirect;
    std::list<std::unique_ptr<Pending>> m_pending;
    std::list<std::unique_ptr<OpenDialog>> m_dialogs;
    // Reports queued for the event loop hold this weakly: a client that went hears none of them.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace platform

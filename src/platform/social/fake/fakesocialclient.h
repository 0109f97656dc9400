#pragma once

#include "platform/social/socialclient.h"

#include <QList>

#include <memory>

namespace platform {

// A client for tests. It keeps every call; the login answers as scripted, through the
// scheduler; requests and dialogs answer when the test says so (or at once, through the
// scheduler, for a request whose answer was scripted by name).
class FakeSocialClient : public SocialClient
{
  public:
    enum class Login { Grant, Refuse, Pending };

    struct Call
    {
        SocialCall call;
        QString httpMethod;
        SocialReceiver* receiver = nullptr;
        bool finished = false;
        bool cancelled = false;
    };

    ~FakeSocialClient() override;

    void authorize(const QStringList& permissions) override;
    void logout(SocialReceiver* receiver) override;
    void requestWithMethodName(const QString& method, const QVariantMap& params, const QString& httpMethod,
                               SocialReceiver* receiver) override;
    void requestWithGraphPath(const QString& path, const QVariantMap& params, const QString& httpMethod,
                              SocialReceiver* receiver) override;
    void dialog(const QString& action, const QVariantMap& params, SocialReceiver* receiver) override;
    void cancelRunningRequest() override;
    void cancelLogin() override { m_loginPending = false; }
    [[nodiscard]] bool isLoginPending() const override { return m_loginPending; }
    void forget(SocialReceiver* receiver) override;

    // --- script
    // How the next logins end; a granted one leaves `token` valid for an hour of the clock.
    void setLogin(Login outcome, QString token = QStringLiteral("fake-token"))
    {
        m_login = outcome;
        m_token = std::move(token);
    }
    // Ends a login that was left pending.
    void grantLogin() { deliverLogin(Login::Grant); }
    void refuseLogin() { deliverLogin(Login::Refuse); }
    // Ends a login that was left pending with another failure (a time-out, no browser).
    void failLogin(const SocialError& why);
    // A request of this name (REST method or graph path) answers at once with `result`.
    void setAnswer(const QString& name, const QVariant& result) { m_answers.insert(name, result); }
    void clearAnswers() { m_answers.clear(); }

    // --- reports, delivered now, to the receiver of the last call still open (of `kind`)
    void progress(qint64 written, qint64 expected);
    void load(const QVariant& result);
    void fail(const SocialError& error);
    void completeDialog();
    void leaveDialog();
    void failDialog(const SocialError& error);

    // --- what happened
    [[nodiscard]] const QList<Call>& calls() const { return m_calls; }
    [[nodiscard]] const Call* lastCall(const QString& name = {}) const;
    [[nodiscard]] int authorizeCount() const { return m_authorizeCount; }
    [[nodiscard]] int logoutCount() const { return m_logoutCount; }
    [[nodiscard]] int cancelCount() const { return m_cancelCount; }
    [[nodiscard]] const QStringList& permissions() const { return m_permissions; }

  private:
    void deliverLogin(Login outcome, const SocialError& why = {});
    void record(SocialCall::Kind kind, const QString& name, const QVariantMap& params,
                const QString& httpMethod, SocialReceiver* receiver);
    Call* open(bool dialog);

    Login m_login = Login::Grant;
    QString m_token = QStringLiteral("fake-token");
    QVariantMap m_answers;
    QList<Call> m_calls;
    QStringList m_permissions;
    int m_authorizeCount = 0;
    int m_logoutCount = 0;
    int m_cancelCount = 0;
    bool m_loginPending = false;
    // Answers still pending when the fake goes are dropped.
    std::shared_ptr<int> m_alive = std::make_shared<int>();
};

} // namespace platform

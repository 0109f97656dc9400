/*
 * Records every request and dialog a test makes and answers each only when the test scripts it.
 * authorize() ends the login through the scheduler, unless the scripted outcome is Pending, in
 * which case grantLogin(), refuseLogin() or failLogin() end it later. A request whose name has a
 * scripted answer is answered on the next scheduler pass. Every other call stays open until
 * load(), fail() or the dialog reports close the newest open call of its kind. m_alive and
 * cancelAll() in the destructor keep scheduled answers from reaching a destroyed fake.
 */
#include "platform/social/fake/fakesocialclient.h"

#include "platform/foundation/clock.h"
#include "platform/foundation/scheduler.h"

#include <QTimeZone>

#include <utility>

namespace platform {

FakeSocialClient::~FakeSocialClient()
{
    // Drops the login and answer callbacks still queued for this object.
    Scheduler::shared().cancelAll(this);
}

void FakeSocialClient::authorize(const QStringList& permissions)
{
    ++m_authorizeCount;
    m_permissions = permissions;
    m_loginPending = true;
    if (m_login == Login::Pending) {
        return;
    }
    std::weak_ptr<int> alive = m_alive;
    // The outcome is taken now, so a setLogin() made after this call does not change this login.
    const Login outcome = m_login;
    Scheduler::shared().after(0, this, [this, alive, outcome] {
        if (!alive.expired()) {
            deliverLogin(outcome);
        }
    });
}

void FakeSocialClient::failLogin(const SocialError& why)
{
    deliverLogin(Login::Refuse, why);
}

void FakeSocialClient::deliverLogin(Login outcome, const SocialError& why)
{
    // A login the person cancelled is answered by nobody.
    if (!std::exchange(m_loginPending, false)) {
        return;
    }
    SocialReceiver* receiver = sessionDelegate();
    if (outcome == Login::Grant) {
        const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
        // The expiry is one hour past the clock's current reading, counted from the same reference
        // date that isSessionValid() uses. With the clock at 500, the expiry is reference + 4100
        // seconds, so the session stays valid until the clock passes 4100.
        loggedIn(m_token, reference.addSecs(qint64(Clock::shared().now()) + 3600));
        if (receiver) {
            receiver->socialDidLogin();
        }
    } else if (outcome == Login::Refuse && receiver) {
        // A failure with no domain, such as the default one from refuseLogin(), becomes the
        // standard "refused" login error.
        receiver->socialDidNotLogin(
            why.domain.isEmpty() ? loginFailure(kLoginRefused, QStringLiteral("Access was refused.")) : why);
    }
}

void FakeSocialClient::logout(SocialReceiver* receiver)
{
    ++m_logoutCount;
    setAccessToken({});
    setExpirationDate(std::nullopt);
    setSessionDelegate(receiver);
    if (receiver) {
        receiver->socialDidLogout();
    }
}

void FakeSocialClient::record(SocialCall::Kind kind, const QString& name, const QVariantMap& params,
                              const QString& httpMethod, SocialReceiver* receiver)
{
    // Dialogs and unscripted requests stay open until the test closes them.
    m_calls.append({SocialCall{kind, name, params}, httpMethod, receiver});
    if (kind == SocialCall::Kind::Dialog || !m_answers.contains(name)) {
        return;
    }
    const QVariant answer = m_answers.value(name);
    // The index stays valid because m_calls is only ever appended to.
    const qsizetype index = m_calls.size() - 1;
    std::weak_ptr<int> alive = m_alive;
    Scheduler::shared().after(0, this, [this, alive, index, answer] {
        // The scripted answer is dropped if the call was already closed by load(), fail() or
        // cancelRunningRequest().
        if (alive.expired() || m_calls[index].finished) {
            return;
        }
        Call& c = m_calls[index];
        c.finished = true;
        if (c.receiver) {
            c.receiver->requestLoaded(c.call, answer);
        }
    });
}

void FakeSocialClient::requestWithMethodName(const QString& method, const QVariantMap& params,
                                             const QString& httpMethod, SocialReceiver* receiver)
{
    record(SocialCall::Kind::Rest, method, params, httpMethod, receiver);
}

void FakeSocialClient::requestWithGraphPath(const QString& path, const QVariantMap& params,
                                            const QString& httpMethod, SocialReceiver* receiver)
{
    record(SocialCall::Kind::Graph, path, params, httpMethod, receiver);
}

void FakeSocialClient::dialog(const QString& action, const QVariantMap& params, SocialReceiver* receiver)
{
    record(SocialCall::Kind::Dialog, action, params, QString(), receiver);
}

FakeSocialClient::Call* FakeSocialClient::open(bool dialog)
{
    // Searches from the newest call backward, so reports go to the most recent open call of the
    // wanted kind (last in, first out).
    for (qsizetype i = m_calls.size() - 1; i >= 0; --i) {
        Call& c = m_calls[i];
        if (!c.finished && (c.call.kind == SocialCall::Kind::Dialog) == dialog) {
            return &c;
        }
    }
    return nullptr;
}

void FakeSocialClient::cancelRunningRequest()
{
    ++m_cancelCount;
    // Only requests can be cancelled here. A cancelled call is closed without any report to its
    // receiver.
    if (Call* c = open(false)) {
        c->finished = true;
        c->cancelled = true;
    }
}

void FakeSocialClient::forget(SocialReceiver* receiver)
{
    SocialClient::forget(receiver);
    // Calls stay open after their receiver is removed; later reports to them are just swallowed.
    for (Call& c : m_calls) {
        if (c.receiver == receiver) {
            c.receiver = nullptr;
        }
    }
}

void FakeSocialClient::progress(qint64 written, qint64 expected)
{
    // Progress does not close the call, so a test can report several steps before load() or
    // fail().
    if (Call* c = open(false); c && c->receiver) {
        c->receiver->requestProgress(c->call, written, expected);
    }
}

void FakeSocialClient::load(const QVariant& result)
{
    if (Call* c = open(false)) {
        c->finished = true;
        if (c->receiver) {
            c->receiver->requestLoaded(c->call, result);
        }
    }
}

void FakeSocialClient::fail(const SocialError& error)
{
    if (Call* c = open(false)) {
        c->finished = true;
        if (c->receiver) {
            c->receiver->requestFailed(c->call, error);
        }
    }
}

void FakeSocialClient::completeDialog()
{
    if (Call* c = open(true)) {
        c->finished = true;
        if (c->receiver) {
            c->receiver->dialogCompleted(c->call);
        }
    }
}

void FakeSocialClient::leaveDialog()
{
    if (Call* c = open(true)) {
        c->finished = true;
        if (c->receiver) {
            c->receiver->dialogNotCompleted(c->call);
        }
    }
}

void FakeSocialClient::failDialog(const SocialError& error)
{
    if (Call* c = open(true)) {
        c->finished = true;
        if (c->receiver) {
            c->receiver->dialogFailed(c->call, error);
        }
    }
}

const FakeSocialClient::Call* FakeSocialClient::lastCall(const QString& name) const
{
    for (qsizetype i = m_calls.size() - 1; i >= 0; --i) {
        // An empty name matches any call. Finished and cancelled calls count too.
        if (name.isEmpty() || m_calls[i].call.name == name) {
            return &m_calls[i];
        }
    }
    return nullptr;
}

} // namespace platform

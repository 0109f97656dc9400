/*
 * Talks to the social service at a configurable host. It logs in through the browser with a
 * loopback redirect, sends REST and graph calls, and runs a feed dialog that posts through the
 * service. authorize opens the login page with a random state and waits for SocialLoginRedirect to
 * call finishLogin, or for a time-out; endLoginWait closes the wait on each of these paths. Each
 * call or dialog post is held as a Pending or OpenDialog owned by m_pending or m_dialogs, and is
 * looked up by its address when its reply finishes, so one already cancelled or forgotten is
 * ignored. Receivers hear through SocialReceiver callbacks, some posted to the main thread and
 * guarded by a weak pointer to m_alive.
 */
#include "platform/social/desktopsocialclient.h"

#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/foundation/mainthread.h"
#include "platform/foundation/scheduler.h"
#include "platform/services/boundedreply.h"
#include "platform/services/credentialrule.h"
#include "platform/services/multipartbody.h"
#include "platform/services/requestdeadline.h"
#include "platform/social/servicetransfers.h"
#include "platform/social/socialanswer.h"
#include "platform/social/socialfeeddialog.h"
#include "platform/social/socialloginredirect.h"
#include "platform/ui/application.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTimeZone>
#include <QUrlQuery>

#include <algorithm>

namespace platform {

namespace {

QString& hostSetting()
{
    // One host for the whole process, shared by every client; setHost changes it for the calls
    // made afterwards.
    static QString host = QStringLiteral("127.0.0.1:18080");
    return host;
}

QUrl serviceUrl(const QString& path)
{
    // Always plain http; the host string is used as it stands, port included.
    return QUrl(QStringLiteral("http://") + hostSetting() + path);
}

QString randomState()
{
    // Not the program's seeded source: the state guards the redirect against forged logins.
    QString state;
    // Four 32-bit system random values in hex, each padded to 8 digits: always 32 hex characters,
    // with 0x1a2b written as 00001a2b.
    for (int i = 0; i < 4; ++i) {
        state +=
            QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, QLatin1Char('0'));
    }
    return state;
}

// The access token rides in the body (a form field or a part): such a body is for the service's
// own host only.
void markBodyFor(QNetworkRequest& request, const QString& token)
{
    // With no token the body is marked Plain, so it may follow a redirect to another host.
    CredentialRule::markBody(request,
                             token.isEmpty() ? CredentialRule::Body::Plain : CredentialRule::Body::Secret);
}

QByteArray formBody(const QVariantMap& params, const QString& token)
{
    QUrlQuery form;
    // QVariantMap iterates in key order, so the fields go sorted by name, then access_token, then
    // format.
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        form.addQueryItem(it.key(), it.value().toString());
    }
    if (!token.isEmpty()) {
        form.addQueryItem(QStringLiteral("access_token"), token);
    }
    form.addQueryItem(QStringLiteral("format"), QStringLiteral("json"));
    // Percent-encode what a form body must not carry raw ('+' and '&' inside values).
    return form.query(QUrl::FullyEncoded).replace('+', "%2B").toUtf8();
}

// Every answer of the service is a small JSON document; anything far larger is not one.
constexpr qint64 kMaxAnswerBytes = qint64(4) * 1024 * 1024;

// A call is given up once its deadline passes, however steadily it moves: its silence allowance,
// a small answer, and what it sends (a movie or a picture for the graph's uploads).
void setDeadlineFor(QNetworkRequest& request, qint64 sentBytes)
{
    // In seconds: the time-out, plus the margin of 30, plus 65536 / 65536 = 1 for the answer, plus
    // sentBytes / 16384; a 1 MiB upload adds 64 seconds.
    setRequestDeadline(request, transferDeadline(DesktopSocialClient::kTransferTimeoutMs / 1000.0,
                                                 kSmallAnswerBytes, sentBytes));
}

SocialAnswer answerOf(QNetworkReply* reply)
{
    // A null result is handled as a reply with an empty body.
    BoundedReply* body = BoundedReply::of(reply);
    // An answer cut off at kMaxAnswerBytes is reported as error 10000 in the client's error
    // domain, before the status or the body are looked at.
    if (body && body->tooLarge()) {
        SocialAnswer answer;
        answer.error = {10000, SocialClient::kErrorDomain,
                        QStringLiteral("The server's answer could not be read")};
        return answer;
    }
    // toInt gives 0 when no HTTP status arrived, as on a failed connection; SocialAnswer::read
    // also gets the network error.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return SocialAnswer::read(reply->error(), reply->errorString(), status,
                              body ? body->body() : QByteArray());
}

} // namespace

// now is in seconds since the reference instant below. Example: "3600" with now at 100 gives the
// reference plus 3700 s; " 3600", "+3600", "3.5" and "" give nullopt.
std::optional<QDateTime> DesktopSocialClient::expiryOf(const QString& expiresIn, double now)
{
    // Digits only: a sign, blanks or a fraction make it no lifetime at all.
    const QString text = expiresIn.trimmed();
    if (text.isEmpty() || text.size() != expiresIn.size() ||
        std::any_of(text.begin(), text.end(),
                    [](QChar c) { return c < QLatin1Char('0') || c > QLatin1Char('9'); })) {
        return std::nullopt;
    }
    // Counted without overflow however many digits come: anything past the cap is the cap.
    qint64 seconds = 0;
    for (const QChar c : text) {
        seconds = std::min<qint64>(seconds * 10 + (c.unicode() - '0'), kMaxTokenLifetime);
    }
    // All zeros, like "000", count to 0 and give no expiry.
    if (seconds <= 0) {
        return std::nullopt;
    }
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    // now is truncated to whole seconds before the lifetime is added.
    return reference.addSecs(qint64(now) + seconds);
}

// One REST or graph call in flight, owned by m_pending and found again by its address when its
// reply finishes.
struct DesktopSocialClient::Pending
{
    SocialCall call;
    SocialReceiver* receiver = nullptr;
    // Becomes null once the reply is deleted; finished, cancelRunningRequest and the destructor
    // test it before use.
    QPointer<QNetworkReply> reply;
    // Held while the request runs.
    std::optional<ServiceTransfers::Token> transfer;
};

// One feed dialog, from its panel through its optional post. reply stays null until the user
// posts, which is how dialogPost and forget tell a dialog that is waiting from one that is
// sending.
struct DesktopSocialClient::OpenDialog
{
    SocialCall call;
    SocialReceiver* receiver = nullptr;
    QPointer<SocialFeedDialog> panel;
    QPointer<QNetworkReply> reply;
    std::optional<ServiceTransfers::Token> transfer;
};

DesktopSocialClient::DesktopSocialClient() = default;

DesktopSocialClient::~DesktopSocialClient()
{
    // Cancels the login time-out and anything else scheduled for this client.
    Scheduler::shared().cancelAll(this);
    for (auto& p : m_pending) {
        if (p->reply) {
            // Disconnected before abort, so the finished handlers, which capture this and the
            // entries, do not run while the client is being destroyed.
            p->reply->disconnect();
            p->reply->abort();
            p->reply->deleteLater();
        }
    }
    for (auto& d : m_dialogs) {
        if (d->reply) {
            d->reply->disconnect();
            d->reply->abort();
            d->reply->deleteLater();
        }
        if (d->panel) {
            d->panel->close();
        }
    }
    // data() is null when the listener has already gone, and deleting null does nothing.
    delete m_redirect.data();
}

void DesktopSocialClient::setHost(const QString& hostAndPort)
{
    // Changes the host for every client; requests already sent keep their own.
    hostSetting() = hostAndPort;
}

QString DesktopSocialClient::host()
{
    return hostSetting();
}

// --- login

void DesktopSocialClient::authorize(const QStringList& permissions)
{
    // Any earlier wait, with its listener and its time-out, ends before a new one begins.
    endLoginWait();
    const QString state = randomState();
    // The same state goes to the listener and into the login page's query below.
    auto* redirect = new SocialLoginRedirect(state, [this](const QUrlQuery& query) { finishLogin(query); });
    m_redirect = redirect;
    if (!redirect->listen()) {
        logWarning(QStringLiteral("social login: no loopback port to receive the login on"));
        endLoginWait();
        // Posted rather than called, so the receiver hears of the failure only after authorize has
        // returned.
        failLoginLater(loginFailure(kLoginNoListener, QString::fromLatin1(kNoListenerMessage)));
        return;
    }
    QUrl page = serviceUrl(QStringLiteral("/social/dialog/oauth"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("client_id"), appId());
    query.addQueryItem(QStringLiteral("redirect_uri"), redirect->redirectUri().toString());
    query.addQueryItem(QStringLiteral("scope"), permissions.join(QLatin1Char(',')));
    query.addQueryItem(QStringLiteral("state"), state);
    // Asks for the access token itself in the redirect's query, which finishLogin reads.
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("token"));
    page.setQuery(query);
    if (!Application::shared().tryOpenURL(page)) {
        // The receiver tells the person, with what the share can do instead.
        logWarning(QStringLiteral("social login: the browser could not be opened"));
        endLoginWait();
        failLoginLater(loginFailure(kLoginNoBrowser, QString::fromLatin1(kNoBrowserMessage)));
        return;
    }
    // A page left open in the browser must not hold the share forever.
    Scheduler::shared().after(
        kLoginTimeout, this,
        [this] {
            // Fires kLoginTimeout after the page was opened, unless endLoginWait has cancelled it
            // by its name.
            logInfo(QStringLiteral("social login: no answer from the login page"));
            endLoginWait();
            if (SocialReceiver* r = sessionDelegate()) {
                r->socialDidNotLogin(loginFailure(kLoginTimedOut, QString::fromLatin1(kTimedOutMessage)));
            }
        },
        QStringLiteral("socialLoginTimeout"));
}

void DesktopSocialClient::failLoginLater(const SocialError& why)
{
    // The weak pointer expires with the client, so a failure posted for a client that is gone does
    // nothing.
    MainThread::post([this, why, alive = std::weak_ptr<int>(m_alive)] {
        if (alive.expired()) {
            return;
        }
        if (SocialReceiver* r = sessionDelegate()) {
            r->socialDidNotLogin(why);
        }
    });
}

void DesktopSocialClient::cancelLogin()
{
    if (isLoginPending()) {
        logInfo(QStringLiteral("social login: cancelled"));
    }
    endLoginWait();
}

bool DesktopSocialClient::isLoginPending() const
{
    // Pending exactly while a listener exists; endLoginWait clears it.
    return m_redirect != nullptr;
}

void DesktopSocialClient::endLoginWait()
{
    // Cancelled by name, so other work scheduled for this client stays.
    Scheduler::shared().cancel(this, QStringLiteral("socialLoginTimeout"));
    if (m_redirect) {
        // Not now: the listener may be inside its own report.
        m_redirect->deleteLater();
        m_redirect = nullptr;
    }
}

void DesktopSocialClient::finishLogin(const QUrlQuery& query)
{
    // The wait ends before the receiver is told, so a receiver that starts a new login from its
    // callback keeps it.
    endLoginWait();
    const QString token = query.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded);
    SocialReceiver* receiver = sessionDelegate();
    if (token.isEmpty()) {
        const QString error = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
        // Only the first kMaxErrorCodeLength characters of the page's error reach the log.
        logInfo(QStringLiteral("social login: not completed (%1)").arg(error.left(kMaxErrorCodeLength)));
        if (!receiver) {
            return;
        }
        // Either form counts as a refusal: error=access_denied, or error_reason=user_denied
        // whatever the error says.
        if (error == QLatin1String("access_denied") ||
            query.queryItemValue(QStringLiteral("error_reason")) == QLatin1String("user_denied")) {
            receiver->socialDidNotLogin(loginFailure(kLoginRefused, QString::fromLatin1(kRefusedMessage)));
        } else if (!error.isEmpty()) {
            // The code is the page's text: shown as a word, never read as anything else.
            const QString code = error.left(kMaxErrorCodeLength).simplified();
            receiver->socialDidNotLogin(
                loginFailure(kLoginFailed, QString::fromLatin1(kPageErrorMessage).arg(code)));
        } else {
            // No token and no error: the redirect came back with nothing to go on.
            receiver->socialDidNotLogin(loginFailure(kLoginFailed, QString::fromLatin1(kNoAccessMessage)));
        }
        return;
    }
    // An expires_in that is missing or not plain digits leaves the token without an expiration
    // date.
    loggedIn(token, expiryOf(query.queryItemValue(QStringLiteral("expires_in")), Clock::shared().now()));
    if (receiver) {
        receiver->socialDidLogin();
    }
}

void DesktopSocialClient::logout(SocialReceiver* receiver)
{
    // The token and its date are cleared at once; the receiver hears of it from the event loop.
    setAccessToken({});
    setExpirationDate(std::nullopt);
    setSessionDelegate(receiver);
    MainThread::post([this, receiver, alive = std::weak_ptr<int>(m_alive)] {
        // Skipped when a different receiver has become the session's delegate in the meantime.
        if (!alive.expired() && receiver && sessionDelegate() == receiver) {
            receiver->socialDidLogout();
        }
    });
}

// --- requests

void DesktopSocialClient::requestWithMethodName(const QString& method, const QVariantMap& params,
                                                const QString& httpMethod, SocialReceiver* receiver)
{
    start(SocialCall{SocialCall::Kind::Rest, method, params}, httpMethod, receiver);
}

void DesktopSocialClient::requestWithGraphPath(const QString& path, const QVariantMap& params,
                                               const QString& httpMethod, SocialReceiver* receiver)
{
    start(SocialCall{SocialCall::Kind::Graph, path, params}, httpMethod, receiver);
}

void DesktopSocialClient::start(SocialCall call, const QString& httpMethod, SocialReceiver* receiver)
{
    auto pending = std::make_unique<Pending>();
    pending->call = std::move(call);
    pending->receiver = receiver;
    Pending* p = pending.get();
    const SocialCall& c = p->call;
    QNetworkReply* reply = nullptr;
    // An empty method means GET; any other is upper-cased, so "post" goes as POST.
    const QByteArray verb = httpMethod.isEmpty() ? QByteArrayLiteral("GET") : httpMethod.toUpper().toUtf8();
    if (c.kind == SocialCall::Kind::Rest) {
        QNetworkRequest request(serviceUrl(QStringLiteral("/social/method/") + c.name));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/x-www-form-urlencoded"));
        request.setTransferTimeout(kTransferTimeoutMs);
        markBodyFor(request, accessToken());
        const QByteArray form = formBody(c.params, accessToken());
        // The deadline counts the whole form as sent bytes.
        setDeadlineFor(request, form.size());
        reply = BoundedReply::send(request, verb, kMaxAnswerBytes, form);
    } else {
        QNetworkRequest request(serviceUrl(QStringLiteral("/social/graph/") + c.name));
        request.setTransferTimeout(kTransferTimeoutMs);
        // A parameter holding bytes becomes a file part; any other becomes a text field.
        auto* multipart = new MultipartBody(MultipartBody::Kind::FormData);
        // contentType is never sent as a field: it only sets the Content-Type of every byte part.
        const QString contentType = c.params.value(QStringLiteral("contentType")).toString();
        for (auto it = c.params.cbegin(); it != c.params.cend(); ++it) {
            if (it.value().typeId() == QMetaType::QByteArray) {
                MultipartBody::Part part;
                part.addHeader(
                    "Content-Disposition",
                    QStringLiteral("form-data; name=\"%1\"; filename=\"%1\"").arg(it.key()).toUtf8());
                part.addHeader("Content-Type", contentType.isEmpty()
                                                   ? QByteArrayLiteral("application/octet-stream")
                                                   : contentType.toUtf8());
                part.body = it.value().toByteArray();
                multipart->append(std::move(part));
            } else if (it.key() != QLatin1String("contentType")) {
                multipart->appendField(it.key().toUtf8(), it.value().toString().toUtf8());
            }
        }
        if (!accessToken().isEmpty()) {
            multipart->appendField("access_token", accessToken().toUtf8());
        }
        markBodyFor(request, accessToken());
        // Sized after every part is appended, so the deadline counts the file bytes as well.
        setDeadlineFor(request, multipart->size());
        reply = BoundedReply::send(request, verb, kMaxAnswerBytes, multipart);
    }
    p->reply = reply;
    // Held until finished or cancelRunningRequest resets it.
    p->transfer.emplace();
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [p](qint64 sent, qint64 total) {
        // Progress is reported only when the total size is known.
        if (p->receiver && total > 0) {
            p->receiver->requestProgress(p->call, sent, total);
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, p] { finished(p); });
    m_pending.push_back(std::move(pending));
    // requestLoading is posted and sent only if the call is still in m_pending: a call that has
    // already finished or been cancelled gets no loading report.
    MainThread::post([this, p, alive = std::weak_ptr<int>(m_alive)] {
        if (alive.expired()) {
            return;
        }
        const bool running =
            std::any_of(m_pending.begin(), m_pending.end(), [p](const auto& e) { return e.get() == p; });
        if (running && p->receiver) {
            p->receiver->requestLoading(p->call);
        }
    });
}

void DesktopSocialClient::finished(Pending* p)
{
    // A call already cancelled is no longer in m_pending and is ignored.
    auto it = std::find_if(m_pending.begin(), m_pending.end(), [p](const auto& e) { return e.get() == p; });
    if (it == m_pending.end()) {
        return;
    }
    std::unique_ptr<Pending> done = std::move(*it);
    m_pending.erase(it);
    done->transfer.reset();
    QNetworkReply* reply = done->reply;
    if (!reply) {
        return;
    }
    // Deleted later, so answerOf can still read it below.
    reply->deleteLater();
    const SocialAnswer answer = answerOf(reply);
    // A forgotten receiver hears nothing, but the entry is still removed above.
    if (!done->receiver) {
        return;
    }
    if (answer.ok) {
        done->receiver->requestLoaded(done->call, answer.value);
    } else {
        done->receiver->requestFailed(done->call, answer.error);
    }
}

void DesktopSocialClient::cancelRunningRequest()
{
    if (m_pending.empty()) {
        return;
    }
    // Only the most recently started call is cancelled; its receiver hears nothing, since the
    // reply is disconnected before abort.
    std::unique_ptr<Pending> running = std::move(m_pending.back());
    m_pending.pop_back();
    running->transfer.reset();
    if (running->reply) {
        running->reply->disconnect();
        running->reply->abort();
        running->reply->deleteLater();
    }
}

void DesktopSocialClient::forget(SocialReceiver* receiver)
{
    SocialClient::forget(receiver);
    for (auto& p : m_pending) {
        if (p->receiver == receiver) {
            p->receiver = nullptr;
        }
    }
    // The receiver's dialogs are closed; one whose post is running stays until its reply ends in
    // dialogEnded, which then reports to no one.
    for (auto it = m_dialogs.begin(); it != m_dialogs.end();) {
        OpenDialog* d = it->get();
        if (d->receiver != receiver) {
            ++it;
            continue;
        }
        d->receiver = nullptr;
        if (d->panel) {
            d->panel->close();
        }
        // A post on its way ends by itself, unheard; a dialog still waiting for the user goes.
        it = d->reply ? std::next(it) : m_dialogs.erase(it);
    }
}

// --- the feed dialog

void DesktopSocialClient::dialog(const QString& action, const QVariantMap& params, SocialReceiver* receiver)
{
    auto open = std::make_unique<OpenDialog>();
    open->call = SocialCall{SocialCall::Kind::Dialog, action, params};
    open->receiver = receiver;
    OpenDialog* d = open.get();
    m_dialogs.push_back(std::move(open));
    // The attachment parameter is JSON text; a missing or broken one gives an empty object and
    // empty fields.
    const QJsonObject attachment =
        QJsonDocument::fromJson(params.value(QStringLiteral("attachment")).toString().toUtf8()).object();
    auto* panel = new SocialFeedDialog(
        attachment.value(QLatin1String("name")).toString(),
        attachment.value(QLatin1String("caption")).toString(),
        attachment.value(QLatin1String("description")).toString(), [this, d] { dialogPost(d); },
        [this, d] { dialogEnded(d, nullptr); });
    d->panel = panel;
    panel->present();
}

void DesktopSocialClient::dialogPost(OpenDialog* d)
{
    // A second press while a post is running is ignored.
    if (d->reply) {
        return;
    }
    if (d->panel) {
        d->panel->setSending();
    }
    QNetworkRequest request(serviceUrl(QStringLiteral("/social/method/") + d->call.name));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(kTransferTimeoutMs);
    markBodyFor(request, accessToken());
    const QByteArray form = formBody(d->call.params, accessToken());
    setDeadlineFor(request, form.size());
    // Always POST, whatever verb the dialog was opened with.
    QNetworkReply* reply = BoundedReply::send(request, "POST", kMaxAnswerBytes, form);
    d->reply = reply;
    d->transfer.emplace();
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, d, reply] {
        // The token is released before dialogEnded destroys the entry.
        d->transfer.reset();
        dialogEnded(d, reply);
    });
}

void DesktopSocialClient::dialogEnded(OpenDialog* d, QNetworkReply* reply)
{
    auto it = std::find_if(m_dialogs.begin(), m_dialogs.end(), [d](const auto& e) { return e.get() == d; });
    // A dialog ends only once: if forget or the other path has already removed it, this returns.
    if (it == m_dialogs.end()) {
        return;
    }
    std::unique_ptr<OpenDialog> done = std::move(*it);
    m_dialogs.erase(it);
    // The entry is out of m_dialogs before the panel closes, so any further call for this dialog
    // finds nothing.
    if (done->panel) {
        done->panel->close();
    }
    SocialReceiver* receiver = done->receiver;
    if (!reply) {
        if (receiver) {
            receiver->dialogNotCompleted(done->call);
        }
        return;
    }
    reply->deleteLater();
    // Read before the deferred deletion runs.
    const SocialAnswer answer = answerOf(reply);
    if (!receiver) {
        return;
    }
    if (answer.ok) {
        receiver->dialogCompleted(done->call);
    } else {
        receiver->dialogFailed(done->call, answer.error);
    }
}

} // namespace platform

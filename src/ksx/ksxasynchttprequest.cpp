#include "ksx/ksxasynchttprequest.h"

#include "ksx/ksxappsgriditem.h"
#include "ksx/ksxhttpcontentdecoder.h"
#include "ksx/ksxhttpproxyhelper.h"
#include "ksx/ksxnetworkactivityindicator.h"
#include "ksx/ksxurlutils.h"
#include "platform/foundation/log.h"
#include "platform/foundation/mainthread.h"
#include "platform/services/boundedreply.h"
#include "platform/services/credentialrule.h"
#include "platform/services/redirectfollowingreply.h"
#include "platform/services/requestdeadline.h"

#include <QCoreApplication>
#include <QHash>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <deque>

namespace {

using RequestPtr = std::shared_ptr<KsxAsyncHttpRequest>;

struct SharedState
{
    int maximum = 10;
    QHash<QString, RequestPtr> inFlight;
    std::deque<RequestPtr> waiting;
    int running = 0;
    // Running pictures of both picture lanes, and of them those fetched ahead.
    int runningPictures = 0;
    int runningAhead = 0;
};

SharedState& state()
{
    static SharedState s;
    return s;
}

// How many of the slots pictures may take at most: the rest stay free for the requests the
// program cannot do without, however slowly a picture's server answers.
int pictureShare(int maximum)
{
    return maximum > 1 ? maximum - std::max(1, maximum * 2 / 5) : maximum;
}

// How many of the pictures' slots the pictures fetched ahead may take: two stay free for a
// picture a screen shows now, however slowly the others come.
int aheadShare(int maximum)
{
    return std::max(1, pictureShare(maximum) - 2);
}

// Never equals a SHA-1 digest (those are 40 hexadecimal digits).
const QString kNoBodyMarker = QStringLiteral("<no-body>");

// Errors that only restate an HTTP status: the answer itself arrived whole.
bool isStatusOnlyError(QNetworkReply::NetworkError error)
{
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
           (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError) ||
           error == QNetworkReply::ProtocolInvalidOperationError;
}

} // namespace

std::shared_ptr<KsxAsyncHttpRequest> KsxAsyncHttpRequest::create(const QString& url,
                                                                 const QString& httpMethod, bool useProxy)
{
    const QString address = useProxy ? KsxHttpProxyHelper::getUrl(url) : url;
    return std::shared_ptr<KsxAsyncHttpRequest>(new KsxAsyncHttpRequest(address, httpMethod));
}

KsxAsyncHttpRequest::KsxAsyncHttpRequest(const QString& url, const QString& httpMethod)
    : m_urlStr(url), m_httpMethod(httpMethod)
{
}

KsxAsyncHttpRequest::~KsxAsyncHttpRequest()
{
    if (m_connection) {
        m_connection->disconnect();
        m_connection->abort();
        m_connection->deleteLater();
    }
}

void KsxAsyncHttpRequest::setCallback(Callback callback)
{
    m_callback = std::move(callback);
    m_guardKind = Guard::None;
}

void KsxAsyncHttpRequest::setCallback(Callback callback, const QObject* guard)
{
    m_callback = std::move(callback);
    m_guardKind = Guard::Object;
    m_objectGuard = guard;
}

void KsxAsyncHttpRequest::setCallback(Callback callback, std::weak_ptr<const void> guard)
{
    m_callback = std::move(callback);
    m_guardKind = Guard::Weak;
    m_weakGuard = std::move(guard);
}

bool KsxAsyncHttpRequest::sendRequestWithBody(const QString& body)
{
    if (m_receivedData.has_value() || !m_requestKey.isNull() || !platform::MainThread::isCurrent())
        return false;
    SharedState& s = state();
    const QString key = requestHashWithBody(body);
    if (const auto it = s.inFlight.constFind(key); it != s.inFlight.constEnd()) {
        if (m_callbackDisbledIfEqualRequestInProgress)
            return false;
        const RequestPtr owner = *it;
        owner->addEqualRequest(shared_from_this());
        KsxNetworkActivityIndicator::on();
        // A picture fetched ahead that a screen now shows is needed now.
        if (m_lane == Lane::ShownPictures && owner->m_lane == Lane::Pictures && !owner->m_running)
            owner->promoteToShown();
        return true;
    }
    m_requestKey = key;
    s.inFlight.insert(key, shared_from_this());
    if (mayStartNow()) {
        makeRequestWithBody(body);
    } else {
        m_requestBody = body;
        wait();
    }
    return true;
}

// In order, except that a picture a screen shows goes ahead of the pictures fetched ahead.
void KsxAsyncHttpRequest::wait()
{
    auto& waiting = state().waiting;
    auto at = waiting.end();
    if (m_lane == Lane::ShownPictures)
        at = std::find_if(waiting.begin(), waiting.end(),
                          [](const RequestPtr& r) { return r->m_lane == Lane::Pictures; });
    waiting.insert(at, shared_from_this());
}

// A waiting picture fetched ahead that a screen on show now asks for: it moves ahead of the
// others, and starts at once when there is room.
void KsxAsyncHttpRequest::promoteToShown()
{
    auto& waiting = state().waiting;
    const auto it =
        std::find_if(waiting.begin(), waiting.end(), [this](const RequestPtr& r) { return r.get() == this; });
    if (it == waiting.end())
        return;
    // Still held by its entry in the table.
    waiting.erase(it);
    m_lane = Lane::ShownPictures;
    if (mayStartNow())
        makeRequestWithBody(m_requestBody);
    else
        wait();
}

QString KsxAsyncHttpRequest::requestHashWithBody(const QString& body) const
{
    const QString bodyHash = body.isNull() ? kNoBodyMarker : KsxURLUtils::sha1StringWithString(body);
    return m_httpMethod + QString::number(m_timeoutInterval, 'f', 0) + (m_isContentTypeJSON ? "1" : "0") +
           bodyHash + m_urlStr;
}

// Admission counts every request in flight, itself included, and starts it only while that count
// is below the maximum; pictures waiting in the queue do not count against the others (however
// many icons wait, a request the program needs, or a picture a screen shows, is counted only
// against what runs and what else waits). A picture also needs room in its lane.
bool KsxAsyncHttpRequest::mayStartNow() const
{
    const SharedState& s = state();
    const auto others = std::count_if(s.inFlight.cbegin(), s.inFlight.cend(), [this](const RequestPtr& r) {
        return r.get() != this && (r->m_running || !r->isPicture());
    });
    return others + 1 < s.maximum && laneHasRoom();
}

bool KsxAsyncHttpRequest::laneHasRoom() const
{
    const SharedState& s = state();
    switch (m_lane) {
    case Lane::Needed:
        return true;
    case Lane::ShownPictures:
        return s.runningPictures < pictureShare(s.maximum);
    case Lane::Pictures:
        return s.runningPictures < pictureShare(s.maximum) && s.runningAhead < aheadShare(s.maximum);
    }
    return false;
}

void KsxAsyncHttpRequest::makeRequestWithBody(const QString& body)
{
    m_receivedData = QByteArray();
    m_receivedData->reserve(10240);
    m_running = true;
    ++state().running;
    if (isPicture())
        ++state().runningPictures;
    if (m_lane == Lane::Pictures)
        ++state().runningAhead;
    KsxNetworkActivityIndicator::on();

    const QUrl url(m_urlStr, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // The request was accepted, so its caller (and every request attached to it) still gets
        // its one answer: a failure, on the next turn of the event loop.
        m_httpError = QStringLiteral("The address \"%1\" cannot be opened").arg(m_urlStr);
        auto self = shared_from_this();
        QTimer::singleShot(0, QCoreApplication::instance(), [self] { self->doCallbackCall(); });
        return;
    }

    QNetworkRequest request(url);
    request.setTransferTimeout(static_cast<int>(m_timeoutInterval * 1000));
    const QByteArray bodyBytes = body.toUtf8();
    const qint64 answerBytes = isPicture() ? m_maximumBodySize : kSmallAnswerBytes;
    platform::setRequestDeadline(
        request, m_deadline > 0 ? m_deadline : deadlineFor(m_timeoutInterval, answerBytes, bodyBytes.size()));
    if (!m_base64Auth.isNull())
        platform::CredentialRule::setCredentialHeader(request, "Authorization",
                                                      "Basic " + m_base64Auth.toUtf8());
    if (m_isContentTypeJSON) {
        request.setRawHeader("Accept", "application/json");
        request.setRawHeader("Content-Type", "application/json");
    }
    // Set by hand in every case: left alone, the network stack would ask for its own list of
    // compressions. It then hands over the bytes as they came, and receive() decodes them.
    request.setRawHeader("Accept-Encoding", acceptEncoding().toLatin1());
    if (m_acceptEncodingGZip)
        request.setHeader(QNetworkRequest::UserAgentHeader, userAgentWithGzip());

    // A POST or PUT always carries a length, even an empty one: some servers refuse it otherwise.
    const QByteArray verb = m_httpMethod.toLatin1();
    const bool carriesBody = !body.isNull() || verb == "POST" || verb == "PUT";
    // The maker's requests carry the installed apps or an uploaded entry, nothing secret; a
    // credential goes in base64Auth.
    platform::CredentialRule::markBody(request, platform::CredentialRule::Body::Plain);
    QNetworkReply* reply = platform::RedirectFollowingReply::send(
        request, verb, carriesBody ? std::optional(bodyBytes) : std::nullopt);
    m_connection = reply;
    auto self = shared_from_this();
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this, reply] {
        m_receivedData->clear();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid())
            m_httpStatus = status.toInt();
        m_decoder =
            std::make_unique<KsxHttpContentDecoder>(reply->rawHeader("Content-Encoding"), m_maximumBodySize);
        // The announced length is checked before any byte is taken in.
        bool known = false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && announced > m_maximumBodySize)
            failTransfer(QStringLiteral("The answer is larger than %1 bytes").arg(m_maximumBodySize));
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, reply] { receive(reply->readAll()); });
    // Queued: the end is always answered from the event loop, never from inside this start.
    QObject::connect(
        reply, &QNetworkReply::finished, reply, [self] { self->finished(); }, Qt::QueuedConnection);
    // receive() keeps to the body's cap; the transfer reads no further ahead of it than this.
    platform::BoundedReply::limitReadAhead(reply);
}

void KsxAsyncHttpRequest::finished()
{
    QNetworkReply* reply = m_connection;
    if (!reply)
        return;
    // A reply the network aborted itself (its time-out) is closed and has nothing more to give.
    if (reply->isOpen())
        receive(reply->readAll());
    if (!m_connection)
        return; // the last bytes were too many: already answered
    if (m_decoder && reply->error() == QNetworkReply::NoError) {
        if (const auto whole = m_decoder->finish(); !whole)
            m_httpError = whole.error().message;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        m_httpStatus = status.toInt();
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError && !(status.isValid() && isStatusOnlyError(error)))
        m_httpError = reply->errorString();
    m_connection = nullptr;
    reply->disconnect();
    reply->deleteLater();
    doCallbackCall();
}

void KsxAsyncHttpRequest::receive(const QByteArray& chunk)
{
    if (!m_connection || chunk.isEmpty())
        return;
    if (!m_decoder)
        m_decoder = std::make_unique<KsxHttpContentDecoder>(QByteArray(), m_maximumBodySize);
    if (const auto decoded = m_decoder->decode(chunk, *m_receivedData); !decoded)
        failTransfer(decoded.error().message);
}

// Ends a transfer that must not go on (too large, undecodable): the connection is dropped and
// the request is answered as failed, with nothing of the body kept.
void KsxAsyncHttpRequest::failTransfer(const QString& message)
{
    QNetworkReply* reply = m_connection;
    if (!reply)
        return;
    m_connection = nullptr;
    reply->disconnect();
    // The connection is closed here and now, whatever else the program is busy with.
    platform::BoundedReply::abort(reply);
    reply->deleteLater();
    m_httpError = message;
    m_receivedData = QByteArray();
    doCallbackCall();
}

void KsxAsyncHttpRequest::runOwnCallback()
{
    KsxNetworkActivityIndicator::off();
    const bool alive = m_guardKind == Guard::None || (m_guardKind == Guard::Object && m_objectGuard) ||
                       (m_guardKind == Guard::Weak && !m_weakGuard.expired());
    Callback callback = std::move(m_callback);
    m_callback = nullptr;
    if (callback && alive)
        callback(*this);
}

void KsxAsyncHttpRequest::doCallbackCall()
{
    auto self = shared_from_this();
    if (m_httpError && m_httpStatus == 0)
        m_httpStatus = -1;
    runOwnCallback();

    // Walked by index: a callback may attach one more identical request while this runs, and
    // that one gets the same answer.
    for (std::size_t i = 0; i < m_otherEqualRequests.size(); ++i) {
        RequestPtr other = m_otherEqualRequests[i];
        other->m_receivedData = m_receivedData;
        other->m_httpError = m_httpError;
        other->m_httpStatus = m_httpStatus;
        other->runOwnCallback();
    }
    m_otherEqualRequests.clear();

    if (!m_requestKey.isNull()) {
        SharedState& s = state();
        s.inFlight.remove(m_requestKey);
        if (m_running) {
            m_running = false;
            --s.running;
            if (isPicture())
                --s.runningPictures;
            if (m_lane == Lane::Pictures)
                --s.runningAhead;
        }
        m_requestKey = QString();
        checkForPendingRequests();
    }
}

void KsxAsyncHttpRequest::addEqualRequest(std::shared_ptr<KsxAsyncHttpRequest> request)
{
    if (m_otherEqualRequests.empty())
        m_otherEqualRequests.reserve(2);
    // Marks the attached request as sent, so it cannot be sent a second time.
    request->m_receivedData = QByteArray();
    m_otherEqualRequests.push_back(std::move(request));
}

void KsxAsyncHttpRequest::checkForPendingRequests()
{
    // In order, except that a picture over its lane's share lets the requests behind it go first.
    SharedState& s = state();
    while (s.running < s.maximum) {
        const auto next = std::find_if(s.waiting.begin(), s.waiting.end(),
                                       [](const RequestPtr& r) { return r->laneHasRoom(); });
        if (next == s.waiting.end())
            return;
        RequestPtr request = std::move(*next);
        s.waiting.erase(next);
        const QString body = request->m_requestBody;
        request->makeRequestWithBody(body);
    }
}

bool KsxAsyncHttpRequest::isHTTPSuccess() const
{
    return m_httpStatus >= 200 && m_httpStatus < 300 && !m_httpError.has_value();
}

QString KsxAsyncHttpRequest::getDataAsString() const
{
    if (!m_receivedData)
        return {};
    return QString::fromUtf8(*m_receivedData);
}

QString KsxAsyncHttpRequest::getErrorString() const
{
    return m_httpError.value_or(QStringLiteral("unknown http error"));
}

QString KsxAsyncHttpRequest::acceptEncoding() const
{
    if (!m_acceptEncoding.isNull())
        return m_acceptEncoding;
    return m_acceptEncodingGZip ? QStringLiteral("gzip, deflate") : QStringLiteral("identity");
}

QString KsxAsyncHttpRequest::userAgent()
{
    return KsxAppsGridItem::getAppURLScheme() + QLatin1Char(' ') + KsxAppsGridItem::getAppVersion();
}

QString KsxAsyncHttpRequest::userAgentWithGzip()
{
    return userAgent() + QStringLiteral(" gzip");
}

void KsxAsyncHttpRequest::setMaximumConcurrentRequests(int maximum)
{
    state().maximum = maximum > 0 ? maximum : 1;
}

int KsxAsyncHttpRequest::maximumConcurrentRequests()
{
    return state().maximum;
}

int KsxAsyncHttpRequest::runningCount()
{
    return state().running;
}

int KsxAsyncHttpRequest::queuedCount()
{
    return static_cast<int>(state().waiting.size());
}

int KsxAsyncHttpRequest::inFlightCount()
{
    return static_cast<int>(state().inFlight.size());
}

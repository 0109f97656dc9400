#pragma once

#include "platform/services/requestdeadline.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class KsxHttpContentDecoder;
class QNetworkReply;

// One asynchronous HTTP request to the maker's servers, answered once on the main thread.
//
// Create it with create(), configure it, set a callback and send it. A request that was sent
// keeps itself alive until its callback has run; the caller need not hold on to it. Identical
// requests in flight are sent once and answered together; at most maximumConcurrentRequests()
// run at a time and the rest wait in order. Pictures run in lanes of their own that never take
// every slot: a slow picture server cannot hold up the requests the program needs, and the
// pictures fetched ahead (the grid's icons) cannot hold up one that a screen on show waits for.
// Every request has a deadline for the whole of it, and every accepted request is answered
// exactly once, also when its address cannot be opened or its deadline passes.
//
// Main thread only.
class KsxAsyncHttpRequest : public std::enable_shared_from_this<KsxAsyncHttpRequest>
{
  public:
    using Callback = std::function<void(KsxAsyncHttpRequest& request)>;

    // With useProxy the address is rewritten to the fallback host while the fallback is active.
    [[nodiscard]] static std::shared_ptr<KsxAsyncHttpRequest>
    create(const QString& url, const QString& httpMethod = QStringLiteral("GET"), bool useProxy = true);
    ~KsxAsyncHttpRequest();
    KsxAsyncHttpRequest(const KsxAsyncHttpRequest&) = delete;
    KsxAsyncHttpRequest& operator=(const KsxAsyncHttpRequest&) = delete;

    // The callback runs only while its guard lives (when one is given): a receiver that has gone
    // away is skipped, and the rest of the completion still runs.
    void setCallback(Callback callback);
    void setCallback(Callback callback, const QObject* guard);
    void setCallback(Callback callback, std::weak_ptr<const void> guard);

    // Needed: the program's own requests (documents, lists, registrations). ShownPictures: a
    // picture that a screen on show waits for now (the grid button, the news splash, the house
    // ad, a gallery row's thumbnail, an icon of the open grid): it goes ahead of every waiting
    // picture, and the pictures fetched ahead never take the last slots of the pictures' share.
    // Pictures: the pictures fetched ahead of need (the grid's icons after a new grid).
    enum class Lane { Needed, ShownPictures, Pictures };
    void setLane(Lane lane) { m_lane = lane; }
    [[nodiscard]] Lane lane() const { return m_lane; }

    void setHttpMethod(const QString& method) { m_httpMethod = method; }
    [[nodiscard]] QString httpMethod() const { return m_httpMethod; }
    // How long the server may be silent, before its answer starts or within it.
    void setTimeoutInterval(double seconds) { m_timeoutInterval = seconds; }
    [[nodiscard]] double timeoutInterval() const { return m_timeoutInterval; }
    // The time the whole request may take, every hop and every byte, however steadily it moves;
    // past it the request fails like a silent one. Without one set (0), a request gets the
    // deadline of what it may carry after its time-out: deadlineFor(timeoutInterval(), its cap
    // for a picture and kSmallAnswerBytes for anything else, the body's bytes). A request the
    // program needs that carries more (the grid document) sets its own.
    void setDeadline(double seconds) { m_deadline = seconds; }
    [[nodiscard]] double deadline() const { return m_deadline; }
    // The deadline of a request whose server may think for `timeout` seconds and that carries
    // `answerBytes` back and `sentBytes` out.
    [[nodiscard]] static constexpr double deadlineFor(double timeout, qint64 answerBytes,
                                                      qint64 sentBytes = 0)
    {
        return platform::transferDeadline(timeout, answerBytes, sentBytes);
    }
    static constexpr qint64 kSmallAnswerBytes = platform::kSmallAnswerBytes;
    void setIsContentTypeJSON(bool json) { m_isContentTypeJSON = json; }
    [[nodiscard]] bool isContentTypeJSON() const { return m_isContentTypeJSON; }
    // With gzip the request asks for a compressed answer ("gzip, deflate") and names itself with
    // userAgentWithGzip(); without, it asks for the answer as it is ("identity").
    void setAcceptEncodingGZip(bool gzip) { m_acceptEncodingGZip = gzip; }
    [[nodiscard]] bool acceptEncodingGZip() const { return m_acceptEncodingGZip; }
    // The "Accept-Encoding" to send in place of the one the gzip flag chooses; a null string
    // goes back to that choice. A download that counts its bytes against a Content-Length asks
    // for "identity".
    void setAcceptEncoding(const QString& encoding) { m_acceptEncoding = encoding; }
    [[nodiscard]] QString acceptEncoding() const;
    // The largest body accepted, after decompression. A longer answer (by its Content-Length,
    // or by what actually arrives) fails like a broken connection, with what arrived dropped.
    void setMaximumBodySize(qint64 bytes) { m_maximumBodySize = bytes; }
    [[nodiscard]] qint64 maximumBodySize() const { return m_maximumBodySize; }
    static constexpr qint64 kDefaultMaximumBodySize = qint64(4) * 1024 * 1024;
    void setBase64Auth(const QString& credentials) { m_base64Auth = credentials; }
    [[nodiscard]] QString base64Auth() const { return m_base64Auth; }
    void setRequestId(int id) { m_requestId = id; }
    [[nodiscard]] int requestId() const { return m_requestId; }
    void setRequestIdStr(const QString& tag) { m_requestIdStr = tag; }
    [[nodiscard]] QString requestIdStr() const { return m_requestIdStr; }
    void setCallbackDisbledIfEqualRequestInProgress(bool refuse)
    {
        m_callbackDisbledIfEqualRequestInProgress = refuse;
    }

    // True when the request was started, attached to an identical one or queued (a callback will
    // come); false when it was refused (no callback): sent before, sent off the main thread, or
    // identical to one in flight while that is not allowed.
    [[nodiscard]] bool sendRequestWithBody(const QString& body);
    [[nodiscard]] bool sendRequest() { return sendRequestWithBody(QString()); }

    // Inside the callback.
    // A 2xx status with the whole body received.
    [[nodiscard]] bool isHTTPSuccess() const;
    // The body as UTF-8; a null string before the request started.
    [[nodiscard]] QString getDataAsString() const;
    // The connection error's text, or "unknown http error" when there was none.
    [[nodiscard]] QString getErrorString() const;
    [[nodiscard]] int httpStatus() const { return m_httpStatus; }
    [[nodiscard]] bool hasHttpError() const { return m_httpError.has_value(); }
    [[nodiscard]] std::optional<QString> httpError() const { return m_httpError; }
    [[nodiscard]] const std::optional<QByteArray>& receivedData() const { return m_receivedData; }
    [[nodiscard]] QString urlStr() const { return m_urlStr; }

    [[nodiscard]] static QString userAgent();
    [[nodiscard]] static QString userAgentWithGzip();
    static void setMaximumConcurrentRequests(int maximum);
    [[nodiscard]] static int maximumConcurrentRequests();

    // The shared bookkeeping, for tests and diagnostics.
    [[nodiscard]] static int runningCount();
    [[nodiscard]] static int queuedCount();
    [[nodiscard]] static int inFlightCount();

  private:
    KsxAsyncHttpRequest(const QString& url, const QString& httpMethod);

    [[nodiscard]] QString requestHashWithBody(const QString& body) const;
    void makeRequestWithBody(const QString& body);
    void addEqualRequest(std::shared_ptr<KsxAsyncHttpRequest> request);
    void finished();
    void receive(const QByteArray& chunk);
    void failTransfer(const QString& message);
    void doCallbackCall();
    void runOwnCallback();
    [[nodiscard]] bool mayStartNow() const;
    [[nodiscard]] bool laneHasRoom() const;
    [[nodiscard]] bool isPicture() const { return m_lane != Lane::Needed; }
    void wait();
    void promoteToShown();
    static void checkForPendingRequests();

    QString m_urlStr;
    QString m_httpMethod;
    double m_timeoutInterval = 60;
    double m_deadline = 0;
    bool m_isContentTypeJSON = true;
    bool m_acceptEncodingGZip = false;
    QString m_acceptEncoding;
    qint64 m_maximumBodySize = kDefaultMaximumBodySize;
    std::unique_ptr<KsxHttpContentDecoder> m_decoder;
    QString m_base64Auth;
    int m_requestId = 0;
    QString m_requestIdStr;
    int m_httpStatus = 0;
    std::optional<QString> m_httpError;
    std::optional<QByteArray> m_receivedData;
    QString m_requestBody;
    QString m_requestKey;
    std::vector<std::shared_ptr<KsxAsyncHttpRequest>> m_otherEqualRequests;
    bool m_callbackDisbledIfEqualRequestInProgress = false;
    bool m_running = false;
    Lane m_lane = Lane::Needed;

    Callback m_callback;
    enum class Guard { None, Object, Weak } m_guardKind = Guard::None;
    QPointer<const QObject> m_objectGuard;
    std::weak_ptr<const void> m_weakGuard;

    QPointer<QNetworkReply> m_connection;
};

#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUrl>

#include <optional>

namespace platform {

class HttpTransport;
class MultipartBody;
class Scheduler;

// One HTTP request and its answer, moved by libcurl on the thread that made it (that thread's
// HttpTransport drives it from the event loop: the main thread's, or a worker's with an event
// loop of its own). Nothing is read from the connection while that thread is busy, and never
// more than the read-ahead (and the one receive that filled it, kReceiveSize at most) ahead of
// the reader: past it the transfer pauses and the connection itself holds the server back until
// the reader takes what waits. Redirects are not followed here (RedirectFollowingReply decides
// each hop).
//
// Every transfer keeps the same rules, on the scheduler of the thread it started on (kept for its
// whole life, as is its transport), on the program's clock:
// - silence: one that moves no byte either way for its request's time-out is ended; the wait for
//   the answer's first byte is silence like any other;
// - slowness: one that moves fewer than kLowSpeedLimit bytes a second over kLowSpeedTime seconds
//   while it sends its body or once its answer has begun is ended as too slow (the time the
//   server takes to think belongs to the time-out, not to this rule);
// - a transfer held back by its own reader (or by its own body's device) is neither slow nor
//   silent.
// Where the program's clock runs ahead of the wall's (the stage driver), a transfer is also given
// that long in real time: a server is as slow as it really is, not as the show's time says.
//
// Every request carries a User-Agent: the sender's own, or the program's name and version as the
// application gives them ("Vellumcast/1.0": its display name and version). A failure is told in the program's
// own words (failureOf), never libcurl's, and always with an error, whatever status came before it.
//
// Its signals come only from the event loop, never from inside libcurl. stop() ends it at once:
// the connection is closed before stop() returns. It lives on the thread that made it.
class HttpTransfer : public QObject
{
    Q_OBJECT

  public:
    static constexpr qint64 kDefaultReadAhead = 64 * 1024;
    // What libcurl takes from the socket at a time: near the read-ahead, so that a large answer
    // costs few receives and wake-ups.
    static constexpr long kReceiveSize = 64 * 1024;
    static constexpr qint64 kLowSpeedLimit = 1024;
    static constexpr double kLowSpeedTime = 30.0;
    // The answer's status line and headers together; a server that sends more is refused.
    static constexpr qint64 kMaxHeaderBytes = 64 * 1024;

    struct Request
    {
        QUrl url;
        QByteArray verb = "GET";
        QList<QPair<QByteArray, QByteArray>> headers;
        // A request with a body carries one of these (bytes, even empty, or parts).
        std::optional<QByteArray> body;
        QPointer<MultipartBody> multipart;
        // Ended after this long without a byte moving either way; 0 for never.
        int silenceTimeoutMs = 0;
    };

    explicit HttpTransfer(Request request, QObject* parent = nullptr);
    ~HttpTransfer() override;
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Judges slowness and silence on the wall's clock as well as the program's: for a program
    // whose clock is virtual but whose servers are real.
    static void setAlsoWaitRealTime(bool on);
    [[nodiscard]] static bool alsoWaitsRealTime();

    // The User-Agent of a request that names none: "NAME/VERSION" of the application (its display
    // name, or its name when it has none).
    [[nodiscard]] static QByteArray defaultUserAgent();

    struct Failure
    {
        QNetworkReply::NetworkError code;
        QString words;
    };
    // How a transfer that libcurl ended with `curlCode` failed, in the program's words: `osError`
    // is the system's error of the connection (errno, 0 when none), `headersDone` whether the
    // answer's headers had all come, `host` the server's name.
    [[nodiscard]] static Failure failureOf(int curlCode, long osError, bool headersDone, const QString& host);

    // Ends the transfer now and for good, with no further signal.
    void stop();

    // Never unbounded: 0 or less keeps the default.
    void setReadAhead(qint64 bytes);
    // The body is refused past this many bytes (the transfer ends as too large); -1 for no cap.
    void setMaximumBodySize(qint64 bytes) { m_maximumBody = bytes; }

    [[nodiscard]] const QUrl& url() const { return m_request.url; }
    [[nodiscard]] bool hasAnswer() const { return m_headersDone; }
    [[nodiscard]] int status() const { return m_status; }
    [[nodiscard]] const QByteArray& reasonPhrase() const { return m_reason; }
    // The answer's headers; one name that came several times has its values joined.
    [[nodiscard]] const QList<QPair<QByteArray, QByteArray>>& headers() const { return m_headers; }
    [[nodiscard]] QByteArray header(const QByteArray& name) const;

    [[nodiscard]] bool isFinished() const { return m_finished; }
    [[nodiscard]] QNetworkReply::NetworkError error() const { return m_error; }
    [[nodiscard]] const QString& errorString() const { return m_errorString; }
    [[nodiscard]] bool tooLarge() const { return m_tooLarge; }

    [[nodiscard]] qint64 bytesAvailable() const { return m_buffer.size() - m_readPos; }
    qint64 read(char* data, qint64 maximum);
    // Paused, or with a full read-ahead the reader has not taken yet.
    [[nodiscard]] bool isHeldByReader() const { return m_paused || bytesAvailable() >= m_readAhead; }

  signals:
    void metaDataChanged();
    void readyRead();
    void uploadProgress(qint64 sent, qint64 total);
    void downloadProgress(qint64 received, qint64 total);
    void finished();

  private:
    friend class HttpTransport;

    void start();
    void startDataUrl();
    void release();
    void fail(QNetworkReply::NetworkError code, const QString& message);
    // Called by HttpTransport once libcurl has ended the transfer.
    void curlDone(int code, const char* message);
    // Emits what happened since the last time; called by HttpTransport from the event loop.
    void dispatch();
    void pending();
    void moved(qint64 bytes);
    void resume();
    // The body's device had nothing ready: sending waits until it has.
    void resumeSending();
    // libcurl's pause to match what holds the transfer back now.
    void applyPause();
    // Held back by the reader or by the body's own device: the program's doing, not the server's.
    [[nodiscard]] bool heldByUs() const { return isHeldByReader() || m_sendPaused; }
    [[nodiscard]] Scheduler* scheduler() const;
    void armSilenceCheck(double delay);
    void checkSilence();
    // The speed rule counts while the body is sent and once the answer has begun.
    void startSpeedWindow();
    void restSpeedWindow();
    void armSpeedCheck();
    void checkSpeed();

    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onWrite(char* data, size_t size, size_t count, void* self);
    static size_t onRead(char* data, size_t size, size_t count, void* self);
    static int onSeek(void* self, long long offset, int origin);

    Request m_request;
    HttpTransport* m_transport;
    void* m_curl = nullptr;
    void* m_headerList = nullptr;
    char* m_errorBuffer = nullptr;
    qint64 m_bodySent = 0;
    qint64 m_bodySize = -1;

    int m_status = 0;
    QByteArray m_reason;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    bool m_headersDone = false;

    QByteArray m_buffer;
    qint64 m_readPos = 0;
    qint64 m_readAhead = kDefaultReadAhead;
    qint64 m_received = 0;
    qint64 m_announced = -1;
    qint64 m_maximumBody = -1;
    bool m_paused = false;
    bool m_sendPaused = false;
    bool m_bodyDone = false;
    bool m_answerBegun = false;
    qint64 m_headerBytes = 0;
    bool m_headerTooLong = false;
    bool m_tooLarge = false;

    bool m_finished = false;
    bool m_stopped = false;
    QNetworkReply::NetworkError m_error = QNetworkReply::NoError;
    QString m_errorString;

    // What dispatch() still has to tell.
    bool m_metaToTell = false;
    bool m_bytesToTell = false;
    bool m_uploadToTell = false;
    bool m_endToTell = false;

    double m_lastMoved = 0;
    QElapsedTimer m_realSinceMoved;
    QElapsedTimer m_realWindow;
    qint64 m_movedInWindow = 0;
    bool m_pausedInWindow = false;
    bool m_speedWindow = false;
};

} // namespace platform

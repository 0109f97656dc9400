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

class MultipartBody;

// One HTTP request and its answer, moved by libcurl on the main thread (HttpTransport drives it
// from the event loop). Nothing is read from the connection while the main thread is busy, and
// never more than the read-ahead ahead of the reader: past it the transfer pauses and the
// connection itself holds the server back until the reader takes what waits. Redirects are not
// followed here (RedirectFollowingReply decides each hop).
//
// A transfer that moves fewer than kLowSpeedLimit bytes a second for kLowSpeedTime seconds is
// ended as too slow, and one silent for its request's time-out is ended too; both run on the
// program's Scheduler, and a transfer held back by its own reader is neither slow nor silent.
// Where the program's clock runs ahead of the wall's (the stage driver), a transfer is also given
// that long in real time: a server is as slow as it really is, not as the show's time says.
//
// Its signals come only from the event loop, never from inside libcurl. stop() ends it at once:
// the connection is closed before stop() returns. It lives on the thread that made it (the main
// thread, or a worker with an event loop of its own, where the checks are the worker's to keep).
class HttpTransfer : public QObject
{
    Q_OBJECT

  public:
    static constexpr qint64 kDefaultReadAhead = 64 * 1024;
    static constexpr qint64 kLowSpeedLimit = 1024;
    static constexpr double kLowSpeedTime = 30.0;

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
    // Paused, or with a full read-ahead the reader has not taken yet.
    [[nodiscard]] bool heldByReader() const { return m_paused || bytesAvailable() >= m_readAhead; }
    void armSilenceCheck(double delay);
    void checkSilence();
    void checkSpeed();

    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onWrite(char* data, size_t size, size_t count, void* self);
    static size_t onRead(char* data, size_t size, size_t count, void* self);
    static int onSeek(void* self, long long offset, int origin);

    Request m_request;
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
};

} // namespace platform

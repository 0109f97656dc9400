#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <functional>
#include <optional>

namespace platform {

class HttpTransfer;
class HttpTransport;
class MultipartBody;

// A reply that follows the server's redirects itself, hop by hop. Each hop is one HttpTransfer,
// moved on the main thread and held to the read-ahead bound in the transfer itself, so a busy
// program reads nothing and the connection holds the server back. To its reader it is the final
// answer's reply: that answer's status, headers and body, or the failure that ended the chain.
// The body of a redirect itself is never read: its hop is ended, connection and all, the moment
// its headers are in.
//
// A redirect is followed at most kMaxRedirects times, only to http and https, never from https
// down to http; one refused ends the reply with an error that names the reason. 303, and 301 or
// 302 after a POST, go on as a GET without the body (as browsers do); the others send the method
// and the body again, which a multipart body cannot be. Credentials go to their own host only
// (CredentialRule): on a hop to another host the headers that identify the user or the program
// stay behind, and a body with a password or a token is not sent there at all.
//
// Every request of the program is sent through send() (most through BoundedReply::send, which
// also collects the body). Nothing is reported before the event loop runs, so the caller
// connects to the returned reply's signals right after. The request's transfer time-out ends a
// hop silent for that long. A hop that fails after a redirect to another host says so in its
// error string ("... after being sent on from HOST to OTHERHOST").
//
// The request's deadline (requestdeadline.h) holds for the whole of it, every hop included: armed
// once, when the reply is made, on the scheduler of the thread it was made on (HttpTransport's:
// the program's on the main thread, a RelayedScheduler on a download's thread), on the program's
// clock, and where transfers also wait for the wall's clock (the stage driver) on the wall's too.
// Past it the reply ends with kDeadlineError and "The server took longer than N seconds to answer
// in full". Time the reply's own reader holds the answer back (a full read-ahead it has not
// taken) is the reader's doing: a reply past its deadline is ended only once it is not waiting
// for its reader. The program's readers take what comes at once (BoundedReply's collectors never
// hold back), so for them the deadline is exact.
class RedirectFollowingReply : public QNetworkReply
{
    Q_OBJECT

  public:
    static constexpr int kMaxRedirects = 10;

    // `verb` is the method ("GET", "POST"...); a request with a body carries `body`, even empty.
    [[nodiscard]] static QNetworkReply* send(const QNetworkRequest& request, const QByteArray& verb,
                                             const std::optional<QByteArray>& body = std::nullopt);
    // A multipart body; the returned reply keeps it.
    [[nodiscard]] static QNetworkReply* send(const QNetworkRequest& request, const QByteArray& verb,
                                             MultipartBody* body);

    struct Refusal
    {
        NetworkError code;
        QString reason;
    };
    // Why a redirect from `from` to `to` is not followed, after `redirectsSoFar` others, or
    // nothing when it is. `bodyCanBeResent` is false for a body that would have to go with the
    // next request and cannot (multipart parts already sent). What the request carries for its
    // own host is judged apart (CredentialRule).
    [[nodiscard]] static std::optional<Refusal> refusalOf(const QUrl& from, const QUrl& to,
                                                          int redirectsSoFar, bool bodyCanBeResent);

    ~RedirectFollowingReply() override;

    // The body is refused past this many bytes, in every hop's transfer itself.
    void setMaximumBodySize(qint64 bytes);

    void abort() override;
    void close() override;
    void setReadBufferSize(qint64 size) override;
    [[nodiscard]] qint64 bytesAvailable() const override;
    [[nodiscard]] bool isSequential() const override { return true; }

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    RedirectFollowingReply(const QNetworkRequest& request, const QByteArray& verb,
                           std::optional<QByteArray> body, MultipartBody* multipart);
    void startHop();
    void stopHop();
    void hopMetaDataChanged();
    void hopFinished();
    void copyMetaData();
    void redirect(const QUrl& target, int status, bool carriesParts);
    void fail(NetworkError code, const QString& message);
    void end();
    void armDeadline(double delay);
    void checkDeadline();
    // Emits now, or from the event loop while the first hop is being started (before the reader
    // has connected to anything).
    void announce(const std::function<void()>& emitSignal);

    QNetworkRequest m_request;
    HttpTransport* m_transport;
    // Where the request was first sent, for a failure after a redirect elsewhere.
    QUrl m_firstUrl;
    double m_deadline = 0;
    QElapsedTimer m_sinceSent;
    // Past the deadline while its reader held it back; and the reader has read since.
    bool m_overdue = false;
    bool m_readWhileOverdue = false;
    QByteArray m_verb;
    std::optional<QByteArray> m_body;
    QPointer<MultipartBody> m_multipart;
    QPointer<HttpTransfer> m_hop;
    qint64 m_maximumBody = -1;
    int m_redirects = 0;
    bool m_starting = true;
    bool m_ended = false;
};

} // namespace platform

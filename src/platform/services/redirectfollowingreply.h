#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <functional>
#include <optional>

class QHttpMultiPart;
class QNetworkAccessManager;

namespace platform {

// A reply that follows the server's redirects itself, hop by hop, and reads each hop's answer
// under the same read-ahead bound (BoundedReply) as the first: left to the network stack, the
// hop after a redirect is read without any bound, as fast as the server sends. To its reader it
// is the final answer's reply: that answer's status, headers and body, or the failure that ended
// the chain. The body of a redirect itself is never read.
//
// A redirect is followed at most kMaxRedirects times, only to http and https, never from https
// down to http; one refused ends the reply with an error that names the reason. 303, and 301 or
// 302 after a POST, go on as a GET without the body (as browsers do); the others send the method
// and the body again, which a multipart body cannot be. Credentials go to their own host only
// (CredentialRule): on a hop to another host the headers that identify the user or the program
// stay behind, and a body with a password or a token is not sent there at all.
//
// Every request of the program is sent through send(); the reply then goes under BoundedReply
// like any other. Its hops are started at once (the caller connects to the returned reply's
// signals right after), and a hop that ends inside its own start is reported from the event loop.
class RedirectFollowingReply : public QNetworkReply
{
    Q_OBJECT

  public:
    static constexpr int kMaxRedirects = 10;

    // `verb` is the method ("GET", "POST"...); a request with a body carries `body`, even empty.
    [[nodiscard]] static QNetworkReply* send(QNetworkAccessManager& network, const QNetworkRequest& request,
                                             const QByteArray& verb,
                                             const std::optional<QByteArray>& body = std::nullopt);
    // A multipart body; the caller gives it to the returned reply to keep.
    [[nodiscard]] static QNetworkReply* send(QNetworkAccessManager& network, const QNetworkRequest& request,
                                             const QByteArray& verb, QHttpMultiPart* body);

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

    void abort() override;
    void close() override;
    void setReadBufferSize(qint64 size) override;
    [[nodiscard]] qint64 bytesAvailable() const override;
    [[nodiscard]] bool isSequential() const override { return true; }

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    RedirectFollowingReply(QNetworkAccessManager& network, const QNetworkRequest& request,
                           const QByteArray& verb, std::optional<QByteArray> body, QHttpMultiPart* multipart);
    void startHop();
    void stopHop();
    void hopMetaDataChanged();
    void hopFinished();
    void copyMetaData();
    void redirect(const QUrl& target, int status, bool carriesParts);
    void fail(NetworkError code, const QString& message);
    void end();
    // Emits now, or from the event loop while the first hop is being started (before the reader
    // has connected to anything).
    void announce(const std::function<void()>& emitSignal);

    QNetworkAccessManager* m_network;
    QNetworkRequest m_request;
    QByteArray m_verb;
    std::optional<QByteArray> m_body;
    QHttpMultiPart* m_multipart;
    QPointer<QNetworkReply> m_hop;
    int m_redirects = 0;
    bool m_starting = true;
    bool m_ended = false;
};

} // namespace platform

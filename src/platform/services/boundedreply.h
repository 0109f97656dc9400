#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

class QNetworkReply;
class QNetworkRequest;

namespace platform {

class MultipartBody;

// A network reply whose body never takes more memory than its reader allows, however much the
// server sends. Every reply of the program comes from RedirectFollowingReply, whose transfers
// read at most kReadAhead bytes ahead of the reader (on the main thread, so a busy program reads
// nothing at all); here the body is taken in as it arrives, and the reply is aborted the moment
// it passes its cap, which the transfer itself also enforces.
//
// The clients send through send(), which readies the request, sends it and collects the answer;
// nothing is reported before the event loop runs, so they connect to the reply's signals after.
// Main thread only.
class BoundedReply : public QObject
{
    Q_OBJECT

  public:
    static constexpr qint64 kReadAhead = 64 * 1024;

    // prepare(), RedirectFollowingReply::send() and collect() in one: the reply to `request`,
    // its body collected up to `maximum` bytes.
    [[nodiscard]] static QNetworkReply* send(QNetworkRequest request, const QByteArray& verb, qint64 maximum,
                                             const std::optional<QByteArray>& body = std::nullopt);
    // With a multipart body, which the reply keeps.
    [[nodiscard]] static QNetworkReply* send(QNetworkRequest request, const QByteArray& verb, qint64 maximum,
                                             MultipartBody* body);

    // Readies a request for a bounded reply: it asks for the answer as it is. A client that
    // decodes answers itself names its own encoding.
    static void prepare(QNetworkRequest& request);

    // Only the read-ahead bound: for a reader that takes the body in itself on readyRead and
    // keeps to a cap of its own.
    static void limitReadAhead(QNetworkReply* reply);

    // Ends a reply at once; its connection is closed before this returns.
    static void abort(QNetworkReply* reply);

    // The body collected here up to `maximum` bytes (an announced length above it ends the reply
    // before the body comes). Lives as long as the reply.
    static BoundedReply* collect(QNetworkReply* reply, qint64 maximum);
    // The collector of a reply, or null when it has none.
    [[nodiscard]] static BoundedReply* of(const QNetworkReply* reply);

    // The body so far (all of it once the reply has finished); empty after it was too large.
    [[nodiscard]] QByteArray body();
    // Whether the reply was aborted because its body passed the cap.
    [[nodiscard]] bool tooLarge() const { return m_tooLarge; }
    // The words for that failure.
    [[nodiscard]] QString tooLargeMessage() const;

  private:
    BoundedReply(QNetworkReply* reply, qint64 maximum);
    void take();
    void checkAnnouncedLength();
    void refuse();

    QNetworkReply* m_reply;
    qint64 m_maximum;
    QByteArray m_body;
    bool m_tooLarge = false;
};

} // namespace platform

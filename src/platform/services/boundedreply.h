#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QNetworkReply;
class QNetworkRequest;

namespace platform {

// A network reply whose body never takes more memory than its reader allows, however much the
// server sends. Left alone, the network stack reads the socket as fast as it delivers and keeps
// every byte until the program asks for it, so a cap checked at the end comes too late: an
// endless answer grows the process by gigabytes first. Here the stack reads ahead at most
// kReadAhead bytes; the body is taken in as it arrives, and the reply is aborted the moment it
// passes its cap.
//
// Every client of the program prepares each request, sends it through RedirectFollowingReply
// (which bounds every hop of a redirected request the same way) and puts its reply under one of
// the two calls below once it has connected to the reply's signals (for a request with a body, the
// reply's own start is run inside the call, which in rare failures finishes it there). Main
// thread only.
class BoundedReply : public QObject
{
    Q_OBJECT

  public:
    static constexpr qint64 kReadAhead = 64 * 1024;

    // Readies a request for a bounded reply: it asks for the answer as it is, and the stack
    // follows no redirect of its own. The stack's own
    // decompression, which it switches on when a request names no encoding, stops for good at
    // the first full read-ahead buffer. A client that decodes answers itself names its own.
    static void prepare(QNetworkRequest& request);

    // Only the read-ahead bound: for a reader that takes the body in itself on readyRead and
    // keeps to a cap of its own.
    static void limitReadAhead(QNetworkReply* reply);

    // Ends a reply under the read-ahead bound; use it in place of QNetworkReply::abort().
    static void abort(QNetworkReply* reply);

    // The read-ahead bound, and the body collected here up to `maximum` bytes (an announced
    // length above it ends the reply before the body comes). Lives as long as the reply.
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

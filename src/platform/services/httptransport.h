#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QSocketNotifier;

namespace platform {

class HttpTransfer;

// Drives every HttpTransfer of the program with one libcurl multi handle on the main thread:
// a socket notifier per connection and a timer for libcurl's own time-outs, so the sockets are
// read only when the event loop gets to them. What the transfers report from inside libcurl is
// told to their readers afterwards, from the event loop. One per thread: the main thread's, and
// one for a worker that fetches with an event loop of its own.
class HttpTransport : public QObject
{
    Q_OBJECT

  public:
    // The transport of the current thread.
    static HttpTransport& shared();
    ~HttpTransport() override;

    // Connections open now (for tests and diagnostics).
    [[nodiscard]] int socketCount() const { return int(m_sockets.size()); }

  private:
    friend class HttpTransfer;

    HttpTransport();
    void add(void* handle);
    void remove(void* handle);
    // The transfer has something to tell: its signals go out from the event loop.
    void markPending(HttpTransfer* transfer);

    void act(long long socket, int events);
    void collectEnded();
    void dispatch();
    void watch(long long socket, int what);

    static int onSocket(void* handle, long long socket, int what, void* self, void* socketData);
    static int onTimer(void* multi, long timeoutMs, void* self);

    struct Watch
    {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    void* m_multi = nullptr;
    QTimer m_timer;
    QTimer m_dispatchTimer;
    QHash<long long, Watch> m_sockets;
    QList<QPointer<HttpTransfer>> m_pending;
    bool m_acting = false;
};

} // namespace platform

#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class QSocketNotifier;

namespace platform {

class HttpTransfer;
class Scheduler;

// Drives the HttpTransfers of one thread with one libcurl multi handle: a socket notifier per
// connection and a timer for libcurl's own time-outs, so the sockets are read only when the event
// loop gets to them. What the transfers report from inside libcurl is told to their readers
// afterwards, from the event loop. One per thread: the main thread's, and one for each worker
// that fetches with an event loop of its own (the TV's downloads). A transfer and a reply keep
// the transport of the thread they started on, and with it that thread's scheduler.
class HttpTransport : public QObject
{
    Q_OBJECT

  public:
    // The transport of the current thread.
    static HttpTransport& shared();
    ~HttpTransport() override;

    // Connections open now (for tests and diagnostics).
    [[nodiscard]] int socketCount() const { return int(m_sockets.size()); }

    // The scheduler that times this thread's transfers: the program's on the main thread (none
    // once it is gone), and on a worker one that keeps the program's time from the main thread
    // (RelayedScheduler), so that every thread's transfers keep the same rules.
    [[nodiscard]] Scheduler* scheduler() const;

  private:
    friend class HttpTransfer;

    // A worker's transport has a scheduler of its own; the main thread's has none.
    explicit HttpTransport(std::unique_ptr<Scheduler> own);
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

    std::unique_ptr<Scheduler> m_ownScheduler;
    void* m_multi = nullptr;
    QTimer m_timer;
    QTimer m_dispatchTimer;
    QHash<long long, Watch> m_sockets;
    QList<QPointer<HttpTransfer>> m_pending;
    bool m_acting = false;
};

} // namespace platform

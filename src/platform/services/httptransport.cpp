#include "platform/services/httptransport.h"

#include "platform/foundation/relayedscheduler.h"
#include "platform/foundation/scheduler.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/services/httptransfer.h"

#include <QSocketNotifier>

#include <curl/curl.h>

#include <memory>
#include <thread>

namespace platform {

namespace {

CURLM* multi(void* handle)
{
    return static_cast<CURLM*>(handle);
}

void dropNotifier(QSocketNotifier*& notifier)
{
    if (!notifier)
        return;
    // Disabled at once (nothing more is read through it); deleted from the event loop, as it may
    // be the one whose signal is running.
    notifier->setEnabled(false);
    notifier->deleteLater();
    notifier = nullptr;
}

// The thread that set the program up (static initialisation runs there, before main()): the main
// thread, also once the application object is gone, when Qt would call every thread its main one.
const std::thread::id programThread = std::this_thread::get_id();

} // namespace

HttpTransport& HttpTransport::shared()
{
    // The main thread's is never destroyed: transfers may still end while the program shuts
    // down. A worker thread that fetches with its own event loop has one of its own, which goes
    // with the thread.
    if (std::this_thread::get_id() == programThread) {
        static HttpTransport* transport = new HttpTransport(nullptr);
        return *transport;
    }
    static thread_local std::unique_ptr<HttpTransport> own(
        new HttpTransport(std::make_unique<RelayedScheduler>()));
    return *own;
}

HttpTransport::~HttpTransport()
{
    curl_multi_cleanup(multi(m_multi));
}

Scheduler* HttpTransport::scheduler() const
{
    return m_ownScheduler ? m_ownScheduler.get() : SharedInstance<Scheduler>::get();
}

HttpTransport::HttpTransport(std::unique_ptr<Scheduler> own) : m_ownScheduler(std::move(own))
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURLM* m = curl_multi_init();
    m_multi = m;
    curl_multi_setopt(m, CURLMOPT_SOCKETFUNCTION,
                      reinterpret_cast<curl_socket_callback>(
                          +[](CURL* e, curl_socket_t s, int what, void* self, void* data) {
                              return HttpTransport::onSocket(e, s, what, self, data);
                          }));
    curl_multi_setopt(m, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m, CURLMOPT_TIMERFUNCTION,
                      reinterpret_cast<curl_multi_timer_callback>(+[](CURLM* mm, long ms, void* self) {
                          return HttpTransport::onTimer(mm, ms, self);
                      }));
    curl_multi_setopt(m, CURLMOPT_TIMERDATA, this);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    m_dispatchTimer.setSingleShot(true);
    m_dispatchTimer.setInterval(0);
    connect(&m_dispatchTimer, &QTimer::timeout, this, [this] { dispatch(); });
}

void HttpTransport::add(void* handle)
{
    // libcurl asks for its first call through the timer: the transfer starts from the event loop.
    curl_multi_add_handle(multi(m_multi), static_cast<CURL*>(handle));
}

void HttpTransport::remove(void* handle)
{
    // Closes a connection still busy with this transfer before it returns.
    curl_multi_remove_handle(multi(m_multi), static_cast<CURL*>(handle));
}

void HttpTransport::markPending(HttpTransfer* transfer)
{
    if (!m_pending.contains(transfer))
        m_pending.append(transfer);
    if (!m_acting && !m_dispatchTimer.isActive())
        m_dispatchTimer.start();
}

int HttpTransport::onSocket(void*, long long socket, int what, void* self, void*)
{
    static_cast<HttpTransport*>(self)->watch(socket, what);
    return 0;
}

int HttpTransport::onTimer(void*, long timeoutMs, void* self)
{
    auto* t = static_cast<HttpTransport*>(self);
    if (timeoutMs < 0)
        t->m_timer.stop();
    else
        t->m_timer.start(int(timeoutMs));
    return 0;
}

void HttpTransport::watch(long long socket, int what)
{
    Watch& w = m_sockets[socket];
    const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    if (what == CURL_POLL_REMOVE) {
        dropNotifier(w.read);
        dropNotifier(w.write);
        m_sockets.remove(socket);
        return;
    }
    if (wantRead && !w.read) {
        w.read = new QSocketNotifier(qintptr(socket), QSocketNotifier::Read, this);
        connect(w.read, &QSocketNotifier::activated, this, [this, socket] { act(socket, CURL_CSELECT_IN); });
    } else if (!wantRead) {
        dropNotifier(w.read);
    }
    if (wantWrite && !w.write) {
        w.write = new QSocketNotifier(qintptr(socket), QSocketNotifier::Write, this);
        connect(w.write, &QSocketNotifier::activated, this,
                [this, socket] { act(socket, CURL_CSELECT_OUT); });
    } else if (!wantWrite) {
        dropNotifier(w.write);
    }
}

void HttpTransport::act(long long socket, int events)
{
    int running = 0;
    m_acting = true;
    curl_multi_socket_action(multi(m_multi), curl_socket_t(socket), events, &running);
    m_acting = false;
    collectEnded();
    dispatch();
}

void HttpTransport::collectEnded()
{
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi(m_multi), &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        HttpTransfer* transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&transfer));
        if (transfer)
            transfer->curlDone(message->data.result, transfer->m_errorBuffer);
    }
}

void HttpTransport::dispatch()
{
    m_dispatchTimer.stop();
    // A reader may start, stop or delete transfers from its handlers: each is told in turn.
    while (!m_pending.isEmpty()) {
        const QPointer<HttpTransfer> transfer = m_pending.takeFirst();
        if (transfer)
            transfer->dispatch();
    }
}

} // namespace platform

#include "platform/foundation/mainthread.h"

#include "platform/foundation/racehandover.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform {

namespace {

// A call on its way to the main thread. It is our own object from the poster's last write to the
// main thread's first read, so that the race check sees the hand-over through Qt's event queue
// (racehandover.h) and nothing of the call's captures is read before it.
class PostedCall final : public QEvent
{
  public:
    explicit PostedCall(std::function<void()> fn) : QEvent(kind()), m_fn(std::move(fn))
    {
        RaceHandover::release(this);
    }
    // Also when the event is dropped unrun, with the application object.
    ~PostedCall() override { RaceHandover::acquire(this); }
    PostedCall(const PostedCall&) = delete;
    PostedCall& operator=(const PostedCall&) = delete;

    void run()
    {
        RaceHandover::acquire(this);
        m_fn();
    }

    static QEvent::Type kind()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

  private:
    std::function<void()> m_fn;
};

// Runs the posted calls on the main thread: a child of the application object, made as the
// application object is, so it is there whenever the application object is.
class PostedCallReceiver final : public QObject
{
  public:
    using QObject::QObject;
    ~PostedCallReceiver() override;

    bool event(QEvent* event) override
    {
        if (event->type() == PostedCall::kind()) {
            static_cast<PostedCall*>(event)->run();
            return true;
        }
        return QObject::event(event);
    }
};

std::atomic<PostedCallReceiver*> g_receiver{nullptr};

PostedCallReceiver::~PostedCallReceiver()
{
    PostedCallReceiver* self = this;
    g_receiver.compare_exchange_strong(self, nullptr);
}

void makeReceiver()
{
    g_receiver.store(new PostedCallReceiver(QCoreApplication::instance()));
}

Q_COREAPP_STARTUP_FUNCTION(makeReceiver)

} // namespace

bool MainThread::isCurrent()
{
    auto* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void MainThread::post(std::function<void()> fn)
{
    auto* receiver = QCoreApplication::instance() ? g_receiver.load() : nullptr;
    if (!receiver) {
        fn();
        return;
    }
    QCoreApplication::postEvent(receiver, new PostedCall(std::move(fn)));
}

void MainThread::runOrPost(std::function<void()> fn)
{
    if (isCurrent()) {
        fn();
    } else {
        post(std::move(fn));
    }
}

void MainThread::runAndWait(std::function<void()> fn)
{
    if (isCurrent()) {
        fn();
        return;
    }
    // Set when the call has run, or has been dropped unrun with the application object: the
    // caller is never left waiting.
    struct Done
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
    } done;
    struct Signal
    {
        explicit Signal(Done* to) : done(to) {}
        Signal(const Signal&) = delete;
        Signal& operator=(const Signal&) = delete;
        ~Signal()
        {
            std::scoped_lock lock(done->mutex);
            done->done = true;
            done->changed.notify_all();
        }
        Done* done;
    };
    auto signal = std::make_shared<Signal>(&done);
    post([&fn, signal] { fn(); });
    signal.reset();
    std::unique_lock lock(done.mutex);
    done.changed.wait(lock, [&] { return done.done; });
}

} // namespace platform

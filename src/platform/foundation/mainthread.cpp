/*
 * Without an application object every call runs fn at once on the caller's thread. With one,
 * queued calls go to the application's thread wrapped in HandedCall.
 */
#include "platform/foundation/mainthread.h"

#include "platform/foundation/racehandover.h"

#include <QCoreApplication>
#include <QThread>

namespace platform {

bool MainThread::isCurrent()
{
    auto* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void MainThread::post(std::function<void()> fn)
{
    auto* app = QCoreApplication::instance();
    if (!app) {
        fn();
        return;
    }
    // Queued, so fn runs only when the main thread's event loop next handles events.
    QMetaObject::invokeMethod(app, HandedCall(std::move(fn)), Qt::QueuedConnection);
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
    // What fn did comes back with it: Qt's wait for it is out of the race check's sight.
    QMetaObject::invokeMethod(QCoreApplication::instance(), HandedCall([&fn] {
                                  fn();
                                  RaceHandover::release(&fn);
                              }),
                              Qt::BlockingQueuedConnection);
    RaceHandover::acquire(&fn);
}

} // namespace platform

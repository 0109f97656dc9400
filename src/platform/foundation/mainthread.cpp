#include "platform/foundation/mainthread.h"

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
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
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
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::BlockingQueuedConnection);
}

} // namespace platform

/*
 * Tests that observers get posts by name, and only from one sender when a sender is given. An
 * observer removed while a post is being delivered is skipped. A post from another thread is
 * queued and reaches its observer only when the main thread runs its events.
 */
#include "platform/foundation/notificationcenter.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

using platform::Notification;
using platform::NotificationCenter;

TEST(NotificationCenter, DeliversByNameAndSender)
{
    NotificationCenter c;
    int me = 0;
    int senderA = 0;
    int senderB = 0;
    int any = 0;
    int fromA = 0;
    c.addObserver(&me, "grid", [&](const Notification&) { ++any; });
    // This observer passes &senderA as its sender, so it counts only the first post, while the one
    // above counts both "grid" posts, from either sender.
    c.addObserver(
        &me, "grid", [&](const Notification&) { ++fromA; }, &senderA);
    c.post("grid", {}, &senderA);
    c.post("grid", {}, &senderB);
    c.post("other");
    EXPECT_EQ(any, 2);
    EXPECT_EQ(fromA, 1);
    // Removing by owner drops both observers that &me registered, so the post below reaches
    // neither and any stays at 2.
    c.removeObserver(&me);
    c.post("grid");
    EXPECT_EQ(any, 2);
}

TEST(NotificationCenter, ObserverRemovedDuringDeliveryIsNotCalled)
{
    NotificationCenter c;
    int first = 0;
    int second = 0;
    int calls = 0;
    c.addObserver(&first, "x", [&](const Notification&) {
        ++calls;
        c.removeObserver(&second);
    });
    c.addObserver(&second, "x", [&](const Notification&) { calls += 100; });
    // The first observer runs first and removes the second before the second is reached: calls
    // ends at 1, not 101.
    c.post("x");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, PostFromAnotherThreadArrivesOnTheMainThread)
{
    NotificationCenter c;
    int me = 0;
    QThread* deliveredOn = nullptr;
    double value = 0;
    c.addObserver(&me, "started", [&](const Notification& n) {
        deliveredOn = QThread::currentThread();
        value = std::any_cast<double>(n.object);
    });
    QThread* worker = QThread::create([&] { c.post("started", 12.5); });
    worker->start();
    worker->wait();
    delete worker;
    // The worker has finished, yet nothing has arrived: the post waits in the main thread's queue
    // until processEvents below runs it.
    EXPECT_EQ(deliveredOn, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(value, 12.5);
}

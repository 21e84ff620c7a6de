/*
 * Exercises blocking calls from background tasks to the GUI thread, notifications posted across
 * threads, and the closing of a task owner. The thread running each test plays the GUI thread, so
 * a task that calls into it makes no progress until the test lets events through, which it does
 * inside waitUntilIdle. Flags shared between threads are atomic, and plain variables written by a
 * task are read after the wait has ended.
 */
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"
#include "VondrelCore/Notifications/NotificationCenter.h"
#include "VondrelCore/Testing/TestApplication.h"
#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelCore/Threading/MainThreadCall.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <memory>

using namespace vondrel;

TEST(MainThreadCall, RunsOnTheGuiThreadInOrderAndReturnsResultsAndErrors)
{
    // The application object has to exist first: the tests compare threads with that of
    // QCoreApplication::instance() and rely on its event delivery.
    testsupport::application();
    QObject context;
    BackgroundTasks tasks;
    std::vector<int> steps;
    std::atomic<bool> sawGuiThread{true};
    std::string failure;
    tasks.start("steps", [&] {
        for (int i = 0; i < 3; ++i) {
            // The task blocks here until the lambda has run, so the steps cannot overlap or change
            // order, and capturing locals by reference is sound for the length of the call. The
            // values returned are 0, 10 and 20.
            const int value = callOnMainThread(&context, [&, i] {
                sawGuiThread = sawGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
                steps.push_back(i);
                return i * 10;
            });
            EXPECT_EQ(value, i * 10);
        }
        try {
            // The exception is thrown on the GUI thread and must surface in the calling task with
            // its type and message. The lambda's void return type covers calls without a result.
            callOnMainThread(&context, []() -> void { throw std::runtime_error("from the GUI thread"); });
        } catch (const std::runtime_error& error) {
            failure = error.what();
        }
    });
    // This wait must handle GUI events as well, because the task finishes only after this thread
    // has run its lambdas.
    ASSERT_TRUE(tasks.waitUntilIdle(std::chrono::seconds(10)));
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(sawGuiThread);
    EXPECT_EQ(failure, "from the GUI thread");
    // Queueing the call and waiting for it would block forever here, since the waiting thread is
    // the one that has to run it.
    EXPECT_EQ(callOnMainThread(&context, [] { return 7; }), 7) << "on the GUI thread it runs at once";
}

TEST(MainThreadCall, AWaitingTaskIsCancelledWhenItsOwnerGoesAway)
{
    testsupport::application();
    auto context = std::make_unique<QObject>();
    // The tasks take the owner's address once, before they start: the main
    // thread resets the pointer while a task may still be running.
    QObject* const owner = context.get();
    std::atomic<bool> cancelled{false};
    std::atomic<bool> ran{false};
    {
        // The inner scope matters: leaving it destroys the task owner, which has to cancel the
        // blocked call and join the task before the flags below are read.
        BackgroundTasks tasks;
        tasks.start("waits for the GUI thread", [&, owner] {
            try {
                callOnMainThread(owner, [&] { ran = true; });
            } catch (const platform::CancellationError&) {
                cancelled = true;
            }
        });
        // The GUI thread never turns its event loop here: the owner going away
        // must still release the waiting task.
        QThread::msleep(50);
    }
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(ran);
    // The context is still alive at this point, so a call left in its queue would be delivered now
    // and set ran.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(ran) << "nor once the GUI thread turns: the work may refer to the task's stack, gone by then";

    BackgroundTasks tasks;
    std::atomic<bool> dropped{false};
    tasks.start("context destroyed", [&, owner] {
        try {
            callOnMainThread(owner, [] {});
        } catch (const platform::CancellationError&) {
            dropped = true;
        }
    });
    // Gives the task time to queue its call, so that the reset below removes a pending one.
    QThread::msleep(50);
    // Destroying a QObject discards the events posted to it. The lambda will therefore not run,
    // and the waiting task has to learn of that by a CancellationError.
    context.reset();
    ASSERT_TRUE(tasks.waitUntilIdle(std::chrono::seconds(10)));
    EXPECT_TRUE(dropped) << "a call dropped with its context does not hang the task";
}

TEST(NotificationCenterTest, PostsReachObserversOnTheGuiThreadFromAnyThread)
{
    testsupport::application();
    auto& center = NotificationCenter::defaultCenter();
    QStringList received;
    bool onGuiThread = true;
    QObject observer;
    // The centre outlives the test, so the connection is tied to observer. That object is declared
    // after the variables the lambda refers to and is destroyed before them, which ends the
    // connection in time.
    QObject::connect(&center, &NotificationCenter::posted, &observer, [&](const QString& name, const QVariantMap& info) {
        onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        received << name + ":" + info.value("modelID").toString();
    });
    center.post("direct", {{"modelID", "a"}});
    EXPECT_EQ(received, QStringList{"direct:a"}) << "a post on the GUI thread is delivered at once";

    BackgroundTasks tasks;
    tasks.start("poster", [&] { center.post("queued", {{"modelID", "b"}}); });
    ASSERT_TRUE(tasks.waitUntilIdle(std::chrono::seconds(10)));
    // The post from the task has arrived by the time the wait returns, without a further turn of
    // the event loop.
    EXPECT_EQ(received, (QStringList{"direct:a", "queued:b"}));
    EXPECT_TRUE(onGuiThread);
}

TEST(BackgroundTasks, AClosedOwnerStartsNothingMore)
{
    testsupport::application();
    BackgroundTasks tasks;
    std::atomic<bool> waited{false};
    // The loop ends by cancellation alone, so a close() that joined without cancelling would hang
    // here.
    tasks.start("runs until cancelled", [&] {
        while (!platform::isCancelled())
            QThread::msleep(1);
        waited = true;
    });
    tasks.close();
    EXPECT_TRUE(waited) << "close() cancels and joins what runs";
    std::atomic<bool> ran{false};
    tasks.start("asked for during the shutdown", [&] { ran = true; });
    // A closed owner drops the new task silently: start() does not throw, and nothing is counted
    // as running.
    EXPECT_EQ(tasks.running(), 0u);
    ASSERT_TRUE(tasks.waitUntilIdle(std::chrono::seconds(1)));
    EXPECT_FALSE(ran);
}

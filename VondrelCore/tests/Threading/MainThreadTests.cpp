/*
 * Checks that work handed over from another thread is queued for the GUI thread, keeps its order,
 * and is dropped when its context object is gone. Each test joins its worker before turning the
 * event loop, so everything is queued before any of it can run.
 */
#include "VondrelCore/Testing/TestApplication.h"
#include "VondrelCore/Threading/MainThread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>

#include <memory>
#include <thread>
#include <vector>

using namespace vondrel;

TEST(MainThread, WorkFromBackgroundThreadsRunsOnTheGuiThreadInOrder)
{
    testsupport::application();
    // Needs no lock: the queued lambdas fill it on the GUI thread, after the worker has been
    // joined.
    std::vector<int> order;
    bool allOnMain = true;
    std::thread worker([&] {
        EXPECT_FALSE(isMainThread());
        for (int i = 0; i < 50; ++i)
            runOnMainThread([&, i] {
                allOnMain = allOnMain && isMainThread();
                order.push_back(i);
            });
    });
    worker.join();
    EXPECT_TRUE(order.empty()); // queued, not run on the worker
    testsupport::turnEventLoopUntil([&] { return order.size() == 50; });
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_TRUE(allOnMain);
}

TEST(MainThread, WorkForADestroyedContextIsDropped)
{
    testsupport::application();
    bool ran = false, control = false;
    auto context = std::make_unique<QObject>();
    std::thread worker([&] {
        // The context is alive when the call is queued and destroyed before the event loop turns.
        runOnMainThread(context.get(), [&] { ran = true; });
    });
    worker.join();
    context.reset();
    // Dropped work gives no signal to wait for, so this second call marks when to stop turning the
    // loop.
    runOnMainThread([&] { control = true; });
    testsupport::turnEventLoopUntil([&] { return control; });
    EXPECT_TRUE(control);
    EXPECT_FALSE(ran);
}

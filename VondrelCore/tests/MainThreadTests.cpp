/*
 * Checks that runOnMainThread hands work from a worker thread to the thread of the Qt application.
 * Each test creates the application first, lets a worker queue calls, joins it, and then pumps
 * events so that the queued calls can run.
 */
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

namespace {

QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "vondrel_core_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Pumps events in slices of up to 10 ms until done() holds, giving up after 5 seconds. It doesn't
// report a timeout, so callers check their condition again afterwards.
void processUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

TEST(MainThread, WorkFromBackgroundThreadsRunsOnTheGuiThreadInOrder)
{
    application();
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
    processUntil([&] { return order.size() == 50; });
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_TRUE(allOnMain);
}

TEST(MainThread, WorkForADestroyedContextIsDropped)
{
    application();
    bool ran = false, control = false;
    auto context = std::make_unique<QObject>();
    std::thread worker([&] {
        runOnMainThread(context.get(), [&] { ran = true; });
    });
    worker.join();
    // Destroyed after the call was queued but before events are pumped, so the pending work finds
    // its context gone.
    context.reset();
    runOnMainThread([&] { control = true; });
    processUntil([&] { return control; });
    EXPECT_TRUE(control);
    EXPECT_FALSE(ran);
}

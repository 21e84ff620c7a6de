/*
 * Exercises cancellable tasks, cancellation tokens, channels, a hand-driven clock and the
 * processor count, mostly with real threads. A typical test starts a Task, waits for a flag or a
 * sleeper count to show that the body has got going, then cancels it or moves the clock and checks
 * what wait() throws. Flags shared between running threads are atomic and outlive the tasks that
 * refer to them.
 */
#include "Platform/Concurrency/AvailableProcessors.h"
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/Channel.h"
#include "Platform/Concurrency/ManualClock.h"
#include "Platform/Concurrency/Sleep.h"
#include "Platform/Concurrency/Task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <sched.h>
#include <stdexcept>
#include <thread>

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Deep code that never sees a token: it reaches the current one.
void nestedWait(std::atomic<bool>& started)
{
    // Set before the sleep, so cancellation may arrive just before or during it; both must end in
    // CancellationError.
    started = true;
    sleepFor(60s);
}

// Gives up after 5000 sleeps of 1 ms, about five seconds. The assertion leaves only this helper,
// not the calling test.
void waitUntilTrue(const std::atomic<bool>& flag)
{
    for (int i = 0; i < 5000 && !flag; ++i)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(flag);
}

} // namespace

TEST(Task, CancellationReachesANestedWaitPromptly)
{
    std::atomic<bool> started{false};
    Task task([&] { nestedWait(started); });
    waitUntilTrue(started);

    const auto before = std::chrono::steady_clock::now();
    task.cancel();
    EXPECT_THROW(task.wait(), CancellationError);
    // Far below the 60 s the body asked for: the wait woke on cancellation.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
    EXPECT_TRUE(task.isFinished());
}

TEST(Task, CheckCancellationThrowsOnlyInsideACancelledTask)
{
    EXPECT_NO_THROW(checkCancellation()); // no task on this thread

    std::atomic<bool> cancelledSeen{false};
    Task task([&] {
        // Polling makes sure the cancellation has arrived before checkCancellation() is tried. The
        // cancel may even precede the body's start; the body is still expected to run.
        while (!isCancelled())
            std::this_thread::sleep_for(1ms);
        cancelledSeen = true;
        checkCancellation();
    });
    task.cancel();
    EXPECT_THROW(task.wait(), CancellationError);
    EXPECT_TRUE(cancelledSeen);
}

TEST(Task, BodyErrorIsRethrownByWaitAndDestructorCancelsAndJoins)
{
    Task failing([] { throw std::runtime_error("disk full"); });
    try {
        failing.wait();
        FAIL() << "expected the body's error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "disk full");
    }

    // Declared outside the block because the body writes to it until the destructor has joined.
    // The body swallows the cancellation, so the flag is set only after the sleep has been cut
    // short.
    std::atomic<bool> finished{false};
    {
        Task longRunning([&] {
            try {
                sleepFor(60s);
            } catch (const CancellationError&) {
            }
            finished = true;
        });
    }
    EXPECT_TRUE(finished);
}

TEST(CancellationToken, RegistrationRunsOnceAndIsDroppedWithItsHandle)
{
    CancellationToken token;
    int kept = 0, dropped = 0;
    auto registration = token.onCancel([&] { ++kept; });
    {
        // This handle dies at the closing brace, before cancel(), so its callback must not run.
        auto gone = token.onCancel([&] { ++dropped; });
    }
    token.cancel();
    token.cancel();
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(dropped, 0);

    int late = 0;
    auto afterwards = token.onCancel([&] { ++late; });
    EXPECT_EQ(late, 1); // already cancelled: runs at once
}

TEST(Channel, DeliversValuesInOrderThenTheProducersError)
{
    auto [sender, receiver] = makeChannel<int>();
    // The thread gets its own copy while the original sender stays alive, so the channel ends
    // through finish() and not because the last sender went away.
    std::thread producer([sender = sender] {
        for (int i = 0; i < 100; ++i)
            sender.send(i);
        sender.finish(std::make_exception_ptr(std::runtime_error("device unplugged")));
    });
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(receiver.receive(), i);
    EXPECT_THROW(
        {
            try {
                receiver.receive();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "device unplugged");
                // Rethrown so that the surrounding EXPECT_THROW still sees the error after its
                // text was checked.
                throw;
            }
        },
        std::runtime_error);
    producer.join();
}

TEST(Channel, ProducerSeesTheConsumerGone)
{
    auto [sender, receiver] = makeChannel<int>();
    std::atomic<int> terminations{0};
    sender.setOnTermination([&] { ++terminations; });
    EXPECT_TRUE(sender.send(1));
    {
        auto gone = std::move(receiver);
    }
    EXPECT_TRUE(sender.isConsumerGone());
    EXPECT_FALSE(sender.send(2));
    sender.finish();
    // The consumer leaving and finish() would each end the channel, yet the handler runs once.
    EXPECT_EQ(terminations, 1);
}

TEST(Channel, EndsWhenTheLastSenderIsDroppedAndWakesOnCancellation)
{
    {
        auto [sender, receiver] = makeChannel<std::string>();
        {
            auto copy = sender;
            copy.send("a");
        }
        {
            auto dropped = std::move(sender);
        }
        // A buffered value outlives its senders; the end is reported only after it has been
        // received.
        EXPECT_EQ(receiver.receive(), "a");
        EXPECT_EQ(receiver.receive(), std::nullopt);
    }
    {
        auto [sender, receiver] = makeChannel<int>();
        std::atomic<bool> waiting{false};
        // The sender stays alive and silent, so only cancellation can wake this receive().
        Task consumer([&, r = std::move(receiver)]() mutable {
            waiting = true;
            r.receive();
        });
        waitUntilTrue(waiting);
        consumer.cancel();
        EXPECT_THROW(consumer.wait(), CancellationError);
    }
}

TEST(Channel, BoundedBufferingKeepsTheChosenEnd)
{
    struct Case {
        ChannelBuffering buffering;
        std::vector<int> expected;
    };
    for (const auto& c : {Case{ChannelBuffering::newest, {3, 4}}, Case{ChannelBuffering::oldest, {0, 1}}}) {
        auto [sender, receiver] = makeChannel<int>(c.buffering, 2);
        for (int i = 0; i < 5; ++i)
            sender.send(i);
        // Without this the loop would wait for a third value after the two that were kept.
        sender.finish();
        std::vector<int> got;
        while (auto v = receiver.receive())
            got.push_back(*v);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(ManualClock, SleepersWakeOnlyWhenTimePassesTheirDeadlineOrOnCancellation)
{
    ManualClock clock;
    std::atomic<bool> woke{false};
    Task sleeper([&] {
        clock.sleepFor(2s);
        woke = true;
    });
    // The sleeper must be registered before time moves, or its deadline would be counted from the
    // later time.
    ASSERT_TRUE(clock.waitForSleepers(1));
    clock.advance(1500ms);
    // Real time, to give a wrongly woken sleeper a chance to show itself. 1500 ms have passed on
    // the clock; the next 500 ms reach the 2 s deadline exactly, which is enough to wake it.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(woke);
    clock.advance(500ms);
    sleeper.wait();
    EXPECT_TRUE(woke);

    Task cancelled([&] { clock.sleepFor(1h); });
    ASSERT_TRUE(clock.waitForSleepers(1));
    cancelled.cancel();
    EXPECT_THROW(cancelled.wait(), CancellationError);
    EXPECT_EQ(clock.sleepers(), 0);
}

TEST(AvailableProcessors, CountsTheAffinityMaskNotTheMachine)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);

    // A thread pinned to one of the process's CPUs sees one, whatever the
    // machine has.
    int first = 0;
    while (!CPU_ISSET(first, &allowed))
        ++first;
    int seen = 0;
    // Pinning applies to the calling thread, so a separate one leaves the test's own mask alone.
    // If pinning fails, seen stays 0 and the check fails.
    std::thread pinned([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        if (::sched_setaffinity(0, sizeof one, &one) == 0)
            seen = availableProcessors();
    });
    pinned.join();
    EXPECT_EQ(seen, 1);
}

#include "VondrelMac/Knowledge/IndexWriteGate.h"

#include "Platform/Concurrency/CancellationToken.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace vondrel;

namespace {

TEST(IndexWriteGate, ARemovedRecordingIsForgottenOnceItsRemovalHasCompleted)
{
    IndexWriteGate gate;
    const auto id = platform::Uuid::random();
    const auto other = platform::Uuid::random();
    gate.withdraw(id);
    EXPECT_TRUE(gate.isWithdrawn(id));
    EXPECT_FALSE(gate.write(id, [] { FAIL() << "a withdrawn recording's write ran"; }));
    EXPECT_TRUE(gate.isWithdrawn(id)) << "until its removal has run";

    bool removed = false;
    gate.remove(id, [&] { removed = true; });
    EXPECT_TRUE(removed);
    EXPECT_FALSE(gate.isWithdrawn(id)) << "nothing of it is kept";

    gate.withdraw(other);
    gate.remove(id, [] {});
    EXPECT_TRUE(gate.isWithdrawn(other)) << "another recording's removal forgets only its own";
}

TEST(IndexWriteGate, ARunStillGoingKeepsItsRecordingRefusedUntilItEnds)
{
    IndexWriteGate gate;
    const auto id = platform::Uuid::random();
    auto run = std::make_unique<IndexWriteGate::Run>(gate, id);
    EXPECT_FALSE(run->withdrawn());

    gate.withdraw(id);
    EXPECT_TRUE(platform::currentCancellationToken().isCancelled()) << "the run's own token is cancelled";
    gate.remove(id, [] {});
    EXPECT_TRUE(run->withdrawn());
    EXPECT_FALSE(gate.write(id, [] { FAIL() << "a write after the removal ran"; }))
        << "a cancelled run that has not ended yet cannot write behind the removal";

    run.reset();
    EXPECT_FALSE(gate.isWithdrawn(id)) << "forgotten with the last run";
}

// A write that holds its turn until released, on a thread of its own, as a
// save of the whole index does.
class HeldWrite {
public:
    HeldWrite(IndexWriteGate& gate, const platform::Uuid& id, std::function<void()> landing)
        : thread_([this, &gate, id, landing = std::move(landing)] {
            gate.write(id, [&] {
                entered_.cancel();
                // Bounded, so that a gate that makes the caller wait fails the
                // test instead of hanging it.
                release_.waitFor(std::chrono::seconds(30));
                landing();
                landed = true;
            });
        })
    {
        entered_.waitFor(std::chrono::seconds(30));
    }
    ~HeldWrite() { finish(); }
    void finish()
    {
        release_.cancel();
        if (thread_.joinable())
            thread_.join();
    }
    std::atomic<bool> landed{false};

private:
    platform::CancellationToken entered_;
    platform::CancellationToken release_;
    std::thread thread_;
};

TEST(IndexWriteGate, NothingButAnotherWriteOrRemovalWaitsForAWriteUnderWay)
{
    struct Case {
        const char* name;
        std::function<void(IndexWriteGate&, const platform::Uuid& writing)> call;
    };
    const Case cases[] = {
        {"withdrawing the recording being written", [](IndexWriteGate& gate, const platform::Uuid& writing) { gate.withdraw(writing); }},
        {"withdrawing another recording", [](IndexWriteGate& gate, const platform::Uuid&) { gate.withdraw(platform::Uuid::random()); }},
        {"asking whether it is withdrawn", [](IndexWriteGate& gate, const platform::Uuid& writing) { gate.isWithdrawn(writing); }},
        {"a run starting and ending", [](IndexWriteGate& gate, const platform::Uuid&) { IndexWriteGate::Run run(gate, platform::Uuid::random()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IndexWriteGate gate;
        const auto id = platform::Uuid::random();
        HeldWrite write(gate, id, [] {});
        c.call(gate, id);
        EXPECT_FALSE(write.landed) << "the call returned while the write was still held";
        write.finish();
        EXPECT_TRUE(write.landed);
    }
}

TEST(IndexWriteGate, AWriteCheckedBeforeTheWithdrawalLandsBeforeTheRemoval)
{
    IndexWriteGate gate;
    const auto id = platform::Uuid::random();
    std::mutex orderMutex;
    std::vector<std::string> order;
    const auto note = [&](std::string what) {
        std::lock_guard lock(orderMutex);
        order.push_back(std::move(what));
    };
    HeldWrite write(gate, id, [&] { note("write"); });
    gate.withdraw(id);
    EXPECT_TRUE(gate.isWithdrawn(id));
    EXPECT_FALSE(gate.write(id, [] { ADD_FAILURE() << "a write checked after the withdrawal ran"; }))
        << "refused at once, without waiting for its turn";
    std::thread removal([&] { gate.remove(id, [&] { note("removal"); }); });
    write.finish();
    removal.join();
    EXPECT_EQ(order, (std::vector<std::string>{"write", "removal"}));
    EXPECT_FALSE(gate.isWithdrawn(id)) << "forgotten once its removal has completed";
}

} // namespace

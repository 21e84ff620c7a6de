/*
 * Checks the gate that decides whether a recording's index write may still land once the recording
 * has been withdrawn or a later run has taken over. Withdrawing refuses further writes, removal
 * runs the deletion and lets the gate forget the recording, and a run that is still going keeps
 * the refusal alive until it ends. Tickets order several runs of one recording. Writes and
 * removals take turns, while the other calls must return without waiting, which the tests show by
 * holding a write open on a second thread.
 */
#include "VondrelMac/Knowledge/IndexWriteGate.h"

#include "Platform/Concurrency/CancellationToken.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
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
    // The withdrawal is dropped only after the removal's own work has run; dropping it earlier
    // would let a late write bring the recording back.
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
    // Held by pointer so that the test can end the run at a chosen moment, by destroying it.
    auto run = std::make_unique<IndexWriteGate::Run>(gate, id);
    EXPECT_FALSE(run->withdrawn());

    gate.withdraw(id);
    EXPECT_TRUE(platform::currentCancellationToken().isCancelled()) << "the run's own token is cancelled";
    // With a run still alive, the removal deletes but does not forget. Otherwise the run would
    // find no withdrawal and could write the recording back.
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
                // A cancellation token serves as a one-time signal here: cancelling it wakes the
                // constructor, which waits for it.
                entered_.cancel();
                // Bounded, so that a gate that makes the caller wait fails the
                // test instead of hanging it.
                release_.waitFor(std::chrono::seconds(30));
                landing();
                landed = true;
            });
        })
    {
        // Returns once the write holds its turn, so whatever the test does next really meets a
        // write under way.
        entered_.waitFor(std::chrono::seconds(30));
    }
    ~HeldWrite() { finish(); }
    void finish()
    {
        // Safe to call twice, by the test and again by the destructor: a second cancel changes
        // nothing, and the thread is joined only while joinable. Without the join, destroying a
        // running thread would end the program.
        release_.cancel();
        if (thread_.joinable())
            thread_.join();
    }
    std::atomic<bool> landed{false};

private:
    platform::CancellationToken entered_;
    platform::CancellationToken release_;
    // Declared last, because members are initialised in this order and the thread uses the tokens
    // and the landed flag as soon as it starts.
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
        // The write cannot land until finish releases it. A call that had waited for the write
        // would come back only after the thirty-second limit, with landed already true.
        EXPECT_FALSE(write.landed) << "the call returned while the write was still held";
        write.finish();
        EXPECT_TRUE(write.landed);
    }
}

TEST(IndexWriteGate, AWriteCheckedBeforeTheWithdrawalLandsBeforeTheRemoval)
{
    IndexWriteGate gate;
    const auto id = platform::Uuid::random();
    // The write notes its landing on one thread and the removal on another, so the shared list
    // needs a lock.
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
    // On a thread of its own, because the removal has to wait for the held write, and only this
    // thread can release that write.
    std::thread removal([&] { gate.remove(id, [&] { note("removal"); }); });
    write.finish();
    removal.join();
    // The write passed its check before the withdrawal and may therefore land, but the removal
    // comes after it and so deletes what it wrote.
    EXPECT_EQ(order, (std::vector<std::string>{"write", "removal"}));
    EXPECT_FALSE(gate.isWithdrawn(id)) << "forgotten once its removal has completed";
}

TEST(IndexWriteGate, OfTwoRunsOfARecordingTheOneAskedForLaterLands)
{
    // Two runs of one recording: each takes its place (asked for, or as of
    // now for a back-fill's), starts and writes, in the order of the case.
    enum Event {
        ask1,
        asOfNow1,
        ask2,
        asOfNow2,
        start1,
        start2,
        write1,
        write2,
        deletion
    };
    struct Case {
        const char* name;
        std::vector<Event> events;
        // Whether each run's write was let through; no value when the case has no such write.
        std::optional<bool> firstLands;
        std::optional<bool> secondLands;
        // The first run's own token, once the case has played.
        bool firstCancelled;
    };
    // Asking for a run cancels an earlier one, even one that has already landed or not yet
    // started. Taking a place as of now cancels nothing: the earlier run still lands if it writes
    // first, and is refused only once the later one has landed. In the last case the gate has
    // already forgotten the recording, so only the ticket, taken before the deletion, can tell
    // that the run is out of date.
    const Case cases[] = {
        {"the first lands before the second is asked for", {ask1, start1, write1, ask2, start2, write2}, true, true,
            true},
        {"the second asked for while the first runs", {ask1, start1, ask2, start2, write2, write1}, false, true, true},
        {"the second asked for while the first runs, which writes first", {ask1, start1, ask2, write1, start2, write2},
            false, true, true},
        {"both asked for before either starts", {ask1, ask2, start1, start2, write1, write2}, false, true, true},
        {"a back-fill's run, then one asked for", {asOfNow1, start1, ask2, start2, write2, write1}, false, true, true},
        {"one asked for, then a back-fill's that writes first", {ask1, start1, asOfNow2, start2, write2, write1}, false,
            true, false},
        {"one asked for, then a back-fill's that writes last", {ask1, start1, asOfNow2, start2, write1, write2}, true,
            true, false},
        {"deleted, and its removal long done, before the run starts", {ask1, deletion, start1, write1}, false,
            std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IndexWriteGate gate;
        const auto id = platform::Uuid::random();
        IndexWriteGate::Ticket tickets[2] = {0, 0};
        std::unique_ptr<IndexWriteGate::Run> runs[2];
        std::optional<bool> landed[2];
        for (const Event event : c.events) {
            switch (event) {
            case ask1:
            // The comparison gives 0 for the first run and 1 for the second, and so serves as the
            // array index here and in the cases below.
            case ask2: tickets[event == ask2] = gate.ask(id); break;
            case asOfNow1:
            case asOfNow2: tickets[event == asOfNow2] = gate.now(); break;
            case start1:
            case start2: runs[event == start2] = std::make_unique<IndexWriteGate::Run>(gate, id, tickets[event == start2]); break;
            case write1:
            // Goes through the run rather than the gate, so that the run's place among its
            // recording's runs counts, not just a withdrawal.
            case write2: landed[event == write2] = runs[event == write2]->write([] {}); break;
            case deletion:
                gate.withdraw(id);
                gate.remove(id, [] {});
                EXPECT_FALSE(gate.isWithdrawn(id)) << "forgotten once removed";
                break;
            }
        }
        EXPECT_EQ(landed[0], c.firstLands);
        EXPECT_EQ(landed[1], c.secondLands);
        // The second run's token is the current one while it lives.
        runs[1].reset();
        // The first run is still alive here, so this reads its token and not one left from outside
        // the runs.
        EXPECT_EQ(platform::currentCancellationToken().isCancelled(), c.firstCancelled);
    }
}

} // namespace

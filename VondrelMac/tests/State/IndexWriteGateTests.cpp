#include "VondrelMac/Knowledge/IndexWriteGate.h"

#include "Platform/Concurrency/CancellationToken.h"

#include <gtest/gtest.h>

#include <memory>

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

} // namespace

#include "Platform/Concurrency/WorkerTeam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using platform::WorkerTeam;

namespace {

// What a job's items saw: each item's phase order and which thread held a slot.
struct JobRecord {
    std::vector<int64_t> items;
    std::vector<std::atomic<int>> counts;
    std::vector<std::atomic<int>> finishedPhases; // items done per phase
    std::atomic<bool> outOfOrder{false}, slotShared{false}, slotTooHigh{false};
    std::mutex slotsMutex;
    std::vector<std::thread::id> slotOwners;
    int members;

    JobRecord(std::vector<int64_t> phases, int memberCount)
        : items(std::move(phases))
        , counts(total())
        , finishedPhases(items.size())
        , slotOwners(static_cast<size_t>(memberCount))
        , members(memberCount)
    {
    }
    size_t total() const
    {
        size_t n = 0;
        for (const auto i : items)
            n += static_cast<size_t>(i);
        return n;
    }
    size_t offset(int phase) const
    {
        size_t n = 0;
        for (int p = 0; p < phase; ++p)
            n += static_cast<size_t>(items[static_cast<size_t>(p)]);
        return n;
    }
    WorkerTeam::Work work()
    {
        return [this](int phase, int64_t item, int slot) {
            if (slot < 0 || slot >= members) {
                slotTooHigh = true;
                return;
            }
            {
                std::lock_guard lock(slotsMutex);
                auto& owner = slotOwners[static_cast<size_t>(slot)];
                if (owner == std::thread::id())
                    owner = std::this_thread::get_id();
                else if (owner != std::this_thread::get_id())
                    slotShared = true;
            }
            // Every item of the phase before must be done already.
            if (phase > 0 && finishedPhases[static_cast<size_t>(phase - 1)] != items[static_cast<size_t>(phase - 1)])
                outOfOrder = true;
            ++counts[offset(phase) + static_cast<size_t>(item)];
            ++finishedPhases[static_cast<size_t>(phase)];
        };
    }
    void expectDone()
    {
        EXPECT_FALSE(outOfOrder);
        EXPECT_FALSE(slotShared);
        EXPECT_FALSE(slotTooHigh);
        for (size_t i = 0; i < counts.size(); ++i)
            ASSERT_EQ(counts[i], 1) << "item " << i;
    }
};

} // namespace

// Every item once, phases in order, each slot one thread's, for member
// counts from one to more than the machine has CPUs, and many jobs in a row
// (threads that wake late must not join a finished job).
TEST(WorkerTeam, RunsEveryItemOncePhaseAfterPhase)
{
    WorkerTeam team;
    for (const int members : {1, 2, 4, 7, 64})
        for (int job = 0; job < 40; ++job) {
            SCOPED_TRACE(std::to_string(members) + " members, job " + std::to_string(job));
            JobRecord record({1, 5, 33, 2, 100, 1, 7}, members);
            team.run(members, record.items, record.work());
            record.expectDone();
        }
    EXPECT_EQ(team.size(), 64);
}

// Two callers at once, and a job that runs a job: none waits for another,
// each job runs whole (the second one on its caller alone).
TEST(WorkerTeam, ConcurrentAndNestedJobsRunWhole)
{
    WorkerTeam team;
    std::vector<std::thread> callers;
    std::atomic<int> failures{0};
    for (int c = 0; c < 4; ++c)
        callers.emplace_back([&] {
            for (int job = 0; job < 30; ++job) {
                JobRecord record({3, 17, 4}, 4);
                team.run(4, record.items, record.work());
                for (const auto& count : record.counts)
                    failures += count != 1;
                failures += record.outOfOrder || record.slotShared || record.slotTooHigh;
            }
        });
    for (auto& caller : callers)
        caller.join();
    EXPECT_EQ(failures, 0);

    std::atomic<int> inner{0};
    const std::vector<int64_t> outerItems{4}, innerItems{3, 3};
    team.run(4, outerItems, [&](int, int64_t, int) {
        team.run(4, innerItems, [&](int, int64_t, int slot) { inner += slot == 0 ? 1 : 100; });
    });
    EXPECT_EQ(inner, 4 * 6);
}

TEST(WorkerTeam, RefusesAPhaseWithoutItems)
{
    WorkerTeam team;
    const std::vector<int64_t> items{3, 0, 2};
    int calls = 0;
    EXPECT_THROW(team.run(4, items, [&](int, int64_t, int) { ++calls; }), std::invalid_argument);
    EXPECT_EQ(calls, 0);
}

#include "Platform/ML/ModelThreadBudget.h"

#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>
#include <vector>

using namespace platform;

namespace {

std::vector<int> sharesOf(const ModelThreadBudget& budget, const std::vector<int>& stages)
{
    std::vector<int> shares;
    for (const int stage : stages)
        shares.push_back(budget.threadsOf(stage));
    return shares;
}

} // namespace

TEST(ModelThreadBudget, StagesTogetherTakeTheBudgetAndNoMore)
{
    struct Case {
        int total;
        int stages;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {8, 2, {4, 4}},
        {7, 2, {3, 4}}, // the later stage takes what does not divide
        {7, 3, {2, 2, 3}},
        {1, 1, {1}},
        {1, 2, {1, 1}}, // one thread at least each
        {2, 3, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        ModelThreadBudget budget(c.total);
        std::vector<int> stages;
        for (int i = 0; i < c.stages; ++i)
            stages.push_back(budget.join());
        const auto shares = sharesOf(budget, stages);
        EXPECT_EQ(shares, c.expected) << c.total << " threads, " << c.stages << " stages";
        if (c.total >= c.stages)
            EXPECT_EQ(std::accumulate(shares.begin(), shares.end(), 0), c.total) << c.total << " / " << c.stages;
    }
    EXPECT_THROW(ModelThreadBudget(0), std::invalid_argument);
}

TEST(ModelThreadBudget, AStageThatEndsLeavesItsThreadsToTheOthers)
{
    ModelThreadBudget budget(7);
    const int first = budget.join();
    const int second = budget.join();
    {
        const ModelThreadBudget::Scope scope(budget, first);
        EXPECT_EQ(budget.threadsOf(first), 3);
        EXPECT_EQ(budget.threadsOf(second), 4);
    }
    EXPECT_EQ(budget.threadsOf(second), 7);
    EXPECT_EQ(budget.threadsOf(first), 7); // gone: not counted against the others
}

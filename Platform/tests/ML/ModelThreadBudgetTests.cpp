#include "Platform/ML/ModelThreadBudget.h"

#include "Platform/DSP/Blas.h"

#include <gtest/gtest.h>

#include <algorithm>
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
        if (c.total >= c.stages) {
            EXPECT_EQ(std::accumulate(shares.begin(), shares.end(), 0), c.total) << c.total << " / " << c.stages;
        }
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

// A stage's products run on its share of the BLAS's pool while it predicts,
// never on more than the pool had; the pool's count returns when the last
// stage leaves, or with the budget when a stage never ran.
TEST(ModelThreadBudget, AStagesProductsRunOnItsShareOfTheBlasPool)
{
    const int before = blas::threadCount();
    struct Case {
        int blas;
        int total;
        int stage; // 0 or 1 of two
        int expected;
    };
    const Case cases[] = {
        {6, 6, 0, 3},
        {7, 7, 0, 3},
        {7, 7, 1, 4},
        {2, 8, 1, 2}, // a smaller pool is not grown
    };
    for (const auto& c : cases) {
        blas::setThreadCount(c.blas);
        {
            ModelThreadBudget budget(c.total);
            const int stages[2] = {budget.join(), budget.join()};
            const ModelThreadBudget::Scope scope(budget, stages[c.stage]);
            ModelThreadBudget::applyToCallingThread();
            EXPECT_EQ(blas::threadCount(), c.expected) << c.blas << " BLAS threads, " << c.total << " in the budget";
        }
        EXPECT_EQ(blas::threadCount(), c.blas) << "the budget ended with a stage that never ran";
        ModelThreadBudget budget(c.total);
        const int stages[2] = {budget.join(), budget.join()};
        {
            const ModelThreadBudget::Scope scope(budget, stages[c.stage]);
            ModelThreadBudget::applyToCallingThread();
        }
        {
            const ModelThreadBudget::Scope scope(budget, stages[1 - c.stage]);
            ModelThreadBudget::applyToCallingThread();
            EXPECT_EQ(blas::threadCount(), std::min(c.blas, c.total)) << "alone: the whole budget, capped at the pool";
        }
        EXPECT_EQ(blas::threadCount(), c.blas) << "the last stage left";
    }
    blas::setThreadCount(before);
}

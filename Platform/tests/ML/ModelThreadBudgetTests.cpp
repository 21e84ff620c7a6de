#include "Platform/ML/ModelThreadBudget.h"

#include "Platform/DSP/Blas.h"
#include "Platform/ML/BlasThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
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

// A thread of its own for one stage, as the diarizer gives each stage: a
// Scope is the calling thread's, so stages of budgets that overlap without
// nesting need threads of their own. Each step runs on it and is waited for.
class StageThread {
public:
    StageThread() : thread_([this] { serve(); }) {}
    ~StageThread()
    {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    StageThread(const StageThread&) = delete;
    StageThread& operator=(const StageThread&) = delete;

    void run(std::function<void()> step)
    {
        std::unique_lock lock(mutex_);
        step_ = std::move(step);
        changed_.notify_all();
        changed_.wait(lock, [this] { return !step_; });
    }

private:
    void serve()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return quit_ || step_; });
            if (!step_)
                return;
            step_();
            step_ = nullptr;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> step_;
    bool quit_ = false;
    std::thread thread_; // last: it starts on the members above
};

// A budget of two stages, each on its thread.
struct TwoStageBudget {
    explicit TwoStageBudget(int total) : budget(total), stages{budget.join(), budget.join()} {}
    ~TwoStageBudget()
    {
        for (int stage = 0; stage < 2; ++stage)
            leave(stage);
    }
    // The stage predicts: in its Scope from its first prediction on.
    void predict(int stage)
    {
        threads[stage].run([&, stage] {
            if (!scopes[stage])
                scopes[stage].emplace(budget, stages[stage]);
            ModelThreadBudget::applyToCallingThread();
        });
    }
    void leave(int stage)
    {
        threads[stage].run([&, stage] { scopes[stage].reset(); });
    }

    ModelThreadBudget budget;
    const int stages[2];
    std::optional<ModelThreadBudget::Scope> scopes[2];
    StageThread threads[2];
};

// The program's BLAS count again when the scope ends.
class RestoredBlasSetting {
public:
    RestoredBlasSetting() : before_(blasThreadSetting()) {}
    ~RestoredBlasSetting() { setBlasThreadSetting(before_); }
    RestoredBlasSetting(const RestoredBlasSetting&) = delete;
    RestoredBlasSetting& operator=(const RestoredBlasSetting&) = delete;

private:
    int before_;
};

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
    const RestoredBlasSetting restored;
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
        setBlasThreadSetting(c.blas);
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
}

// Budgets that overlap (two diarizations at once) each cap the pool while
// their stages predict; the pool runs on the smallest cap in force and on
// the program's count once none is, whichever order they end in.
TEST(ModelThreadBudget, OverlappingBudgetsLeaveThePoolAtTheProgramsCount)
{
    enum class Op { make, predict, leave, end, set };
    struct Step {
        Op op;
        char budget = ' ';
        int number = 0; // make: the budget's threads; predict, leave: the stage; set: the program's count
        int expected = 0; // the BLAS's count after the step
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"A ends first, B never predicted",
            {{Op::make, 'A', 8, 8}, {Op::predict, 'A', 0, 4}, {Op::make, 'B', 8, 4}, {Op::end, 'A', 0, 8},
                {Op::end, 'B', 0, 8}}},
        {"A ends first while B predicts",
            {{Op::make, 'A', 8, 8}, {Op::predict, 'A', 0, 4}, {Op::make, 'B', 6, 4}, {Op::predict, 'B', 0, 3},
                {Op::end, 'A', 0, 3}, {Op::predict, 'B', 0, 3}, {Op::end, 'B', 0, 8}}},
        {"B nested in A",
            {{Op::make, 'A', 8, 8}, {Op::predict, 'A', 0, 4}, {Op::make, 'B', 6, 4}, {Op::predict, 'B', 0, 3},
                {Op::predict, 'A', 0, 3}, {Op::end, 'B', 0, 4}, {Op::predict, 'A', 0, 4}, {Op::end, 'A', 0, 8}}},
        {"B ends first after A's share grew",
            {{Op::make, 'A', 8, 8}, {Op::predict, 'A', 0, 4}, {Op::make, 'B', 8, 4}, {Op::predict, 'B', 0, 4},
                {Op::leave, 'A', 0, 4}, {Op::predict, 'A', 1, 4}, {Op::end, 'B', 0, 8}, {Op::end, 'A', 0, 8}}},
        {"odd budget: the smaller share while both predict",
            {{Op::make, 'A', 7, 8}, {Op::predict, 'A', 0, 3}, {Op::predict, 'A', 1, 3}, {Op::predict, 'A', 0, 3},
                {Op::predict, 'A', 1, 3}, {Op::leave, 'A', 0, 4}, {Op::predict, 'A', 1, 7}, {Op::end, 'A', 0, 8}}},
        {"the program's count changed under a cap",
            {{Op::make, 'A', 8, 8}, {Op::predict, 'A', 0, 4}, {Op::set, ' ', 6, 4}, {Op::set, ' ', 2, 2},
                {Op::set, ' ', 10, 4}, {Op::end, 'A', 0, 10}}},
        {"three overlapping",
            {{Op::make, 'A', 8, 8}, {Op::predict, 'A', 0, 4}, {Op::make, 'B', 6, 4}, {Op::predict, 'B', 0, 3},
                {Op::make, 'C', 16, 3}, {Op::predict, 'C', 0, 3}, {Op::end, 'A', 0, 3}, {Op::end, 'B', 0, 8},
                {Op::predict, 'C', 0, 8}, {Op::end, 'C', 0, 8}}},
    };
    const RestoredBlasSetting restored;
    for (const auto& c : cases) {
        setBlasThreadSetting(8);
        std::map<char, std::unique_ptr<TwoStageBudget>> budgets;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            switch (step.op) {
            case Op::make: budgets[step.budget] = std::make_unique<TwoStageBudget>(step.number); break;
            case Op::predict: budgets.at(step.budget)->predict(step.number); break;
            case Op::leave: budgets.at(step.budget)->leave(step.number); break;
            case Op::end: budgets.erase(step.budget); break;
            case Op::set: setBlasThreadSetting(step.number); break;
            }
            EXPECT_EQ(blas::threadCount(), step.expected) << c.name << ", step " << i + 1;
        }
    }
}

// Stages of several budgets predicting at once, in every interleaving the
// machine makes, leave the pool at the program's count when all have ended.
TEST(ModelThreadBudget, ConcurrentBudgetsLeaveThePoolAtTheProgramsCount)
{
    const RestoredBlasSetting restored;
    setBlasThreadSetting(8);
    std::vector<std::thread> diarizations;
    for (const int total : {8, 7, 6, 5}) {
        diarizations.emplace_back([total] {
            ModelThreadBudget budget(total);
            const int stages[2] = {budget.join(), budget.join()};
            std::thread other([&] {
                const ModelThreadBudget::Scope scope(budget, stages[1]);
                for (int i = 0; i < 200; ++i)
                    ModelThreadBudget::applyToCallingThread();
            });
            {
                const ModelThreadBudget::Scope scope(budget, stages[0]);
                for (int i = 0; i < 100; ++i)
                    ModelThreadBudget::applyToCallingThread();
            }
            other.join();
        });
    }
    for (auto& diarization : diarizations)
        diarization.join();
    EXPECT_EQ(blas::threadCount(), 8);
    EXPECT_EQ(blasThreadSetting(), 8);
}

TEST(BlasThreads, TheCountIsTheSmallestOfTheSettingAndTheCaps)
{
    const RestoredBlasSetting restored;
    setBlasThreadSetting(6);
    {
        BlasThreadCap wide(9);
        EXPECT_EQ(blas::threadCount(), 6) << "a cap never grows the pool";
        {
            BlasThreadCap narrow(2);
            EXPECT_EQ(blas::threadCount(), 2);
            wide.setLimit(1);
            EXPECT_EQ(blas::threadCount(), 1);
        }
        EXPECT_EQ(blas::threadCount(), 1);
        wide.setLimit(4);
        EXPECT_EQ(blas::threadCount(), 4);
    }
    EXPECT_EQ(blas::threadCount(), 6);
    EXPECT_EQ(blasThreadSetting(), 6);
    EXPECT_THROW(setBlasThreadSetting(0), std::invalid_argument);
    EXPECT_THROW(BlasThreadCap(0), std::invalid_argument);
    EXPECT_EQ(blas::threadCount(), 6);
}

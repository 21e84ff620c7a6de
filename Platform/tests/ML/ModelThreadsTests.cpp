/*
 * Checks, from tables of cases, the two functions that choose thread counts. modelIntraOpThreads
 * gives the smaller of the library's default and the available CPUs, modelBlasThreads passes on
 * the model's count, and both raise zero to one. The environment values come in as arguments, so a
 * case needs no change to the process's own variables.
 */
#include "Platform/ML/ModelThreads.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(ModelThreads, FollowsTheCPUsTheProcessMayUseUnlessTheUserChose)
{
    struct Case {
        int libraryDefault;
        int availableCPUs;
        const char* ompNumThreads;
        // Nullopt stands for a count the user already chose. The list "3,1" is such a choice,
        // while "4x" is not, so that row falls back to min(8, 2) = 2.
        std::optional<int> expected;
    };
    const Case cases[] = {
        {8, 3, nullptr, 3},      // pinned to fewer CPUs than libtorch would use
        {4, 6, nullptr, 4},      // more CPUs than physical cores: libtorch's count stands
        {4, 4, nullptr, 4},
        {4, 0, nullptr, 1},      // never fewer than one thread
        {8, 2, "6", std::nullopt},
        {8, 2, "3,1", std::nullopt},
        {8, 2, "", 2},           // not a count: ignored
        {8, 2, "0", 2},
        {8, 2, "many", 2},
        {8, 2, "4x", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modelIntraOpThreads(c.libraryDefault, c.availableCPUs, c.ompNumThreads), c.expected)
            << c.libraryDefault << " / " << c.availableCPUs << " / " << (c.ompNumThreads ? c.ompNumThreads : "unset");
}

TEST(ModelThreads, SetsTheBlasThreadsWithTheModelThreadsUnlessTheUserChose)
{
    struct Case {
        int modelThreads;
        const char* openblasNumThreads;
        const char* ompNumThreads;
        std::optional<int> expected;
    };
    // A usable value in either variable is enough for nullopt.
    const Case cases[] = {
        {6, nullptr, nullptr, 6},
        {0, nullptr, nullptr, 1}, // never fewer than one thread
        {6, "2", nullptr, std::nullopt},
        {6, nullptr, "3,1", std::nullopt},
        {6, "", "none", 6},       // not counts: ignored
        {6, "0", nullptr, 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modelBlasThreads(c.modelThreads, c.openblasNumThreads, c.ompNumThreads), c.expected)
            << c.modelThreads << " / " << (c.openblasNumThreads ? c.openblasNumThreads : "unset") << " / "
            << (c.ompNumThreads ? c.ompNumThreads : "unset");
}

/*
 * Checks English number words at sample values and at the limits of int64_t, then runs the same
 * call from four threads at once.
 */
#include "Platform/Text/SpelledNumber.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

using platform::spelledOut;

TEST(SpelledNumber, EnglishWordsWithHyphensShortScaleAndMinus)
{
    // The row of eighteen nines is the last value before the switch to digits. The lower limit has
    // no positive counterpart in int64_t, so it cannot be reached by negating a positive value.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "zero"},
        {21, "twenty-one"},
        {105, "one hundred five"},
        {1234, "one thousand two hundred thirty-four"},
        {-7, "minus seven"},
        {2'000'000'000, "two billion"},
        {999'999'999'999'999'999,
            "nine hundred ninety-nine quadrillion nine hundred ninety-nine trillion nine hundred ninety-nine billion "
            "nine hundred ninety-nine million nine hundred ninety-nine thousand nine hundred ninety-nine"},
        // From 10^18 on the rules write the number in digits; the two limits
        // are the rules' own forms.
        {1'000'000'000'000'000'000, "1,000,000,000,000,000,000"},
        {std::numeric_limits<int64_t>::max(), "9,223,372,036,854,775,807"},
        {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
    };
    for (auto [value, words] : cases)
        EXPECT_EQ(spelledOut(value), words) << value;
}

TEST(SpelledNumber, EachThreadSpellsWithItsOwnFormatter)
{
    std::vector<std::thread> threads;
    // Each thread writes only its own element, so the counts need no lock. t is captured by value
    // because the loop goes on changing it.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                if (spelledOut(1234) != "one thousand two hundred thirty-four")
                    ++wrong[t];
        });
    // The counts may be read only after every thread has ended.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

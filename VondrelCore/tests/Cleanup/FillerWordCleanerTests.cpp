/*
 * Pins the cleaner's behaviour with pairs of input and expected output. Taking a filler out leaves
 * stray commas and spaces behind, so the rows check the repair of those too, along with the
 * capital given to the first letter.
 */
#include "VondrelCore/Cleanup/FillerWordCleaner.h"

#include <gtest/gtest.h>

using vondrel::FillerWordCleaner::clean;

namespace {

struct Case {
    const char* input;
    const char* output;
};

void expectCleaned(std::initializer_list<Case> cases)
{
    for (const auto& c : cases)
        EXPECT_EQ(clean(c.input), c.output) << c.input;
}

} // namespace

TEST(FillerWordCleaner, CleansTheWorkedExamples)
{
    expectCleaned({
        {"Um, so I think, you know, we should go.", "I think, we should go."},
        {"Well, um, that's right.", "That's right."},
        {"I like it.", "I like it."},
        {"Like, it works.", "It works."},
        {"We, uh, shipped it.", "We, shipped it."},
        {"kind of big", "Big"},
        {"umm", ""},
        {"hello .", "Hello."},
        {"", ""},
    });
}

TEST(FillerWordCleaner, KeepsTheClosingMarkOfASentenceThatEndsInAFiller)
{
    expectCleaned({
        {"We should go, you know.", "We should go."},
        {"Is it done or whatever?", "Is it done?"},
        {"It broke, and stuff!", "It broke!"},
        {"We shipped it, sort of. Then it failed.", "We shipped it. Then it failed."},
        {"That was it, I mean. So we left.", "That was it. we left."},
    });
}

TEST(FillerWordCleaner, MatchesWholeWordsOnlyAndIgnoresCase)
{
    // "summary" contains "umm" but is left alone.
    expectCleaned({
        {"The summary is also umm done.", "The summary is also done."},
        {"UM the ERR report", "The report"},
        {"Sort Of finished, YOU KNOW WHAT I MEAN, today.", "Finished, today."},
        {"Good. So we wait. Actually, no.", "Good. we wait. no."},
        {"That is basically literally it", "That is it"},
        // a sentence-start word only after a closing mark and exactly one space
        {"Good.  So we wait.", "Good. So we wait."},
    });
}

TEST(FillerWordCleaner, RepairsSpacingAndKeepsLineBreaksAtTheEnds)
{
    // Only a lower-case first character is raised; a leading space hides it.
    EXPECT_EQ(clean("  uh  hello   world ,, ok ! \t"), "hello world, ok!");
    EXPECT_EQ(clean(", um, ok"), "Ok");
    // The first letter is raised as a whole character, though it takes two bytes.
    EXPECT_EQ(clean("élan vital"), "Élan vital");
    EXPECT_EQ(clean("ok\n"), "Ok\n");
}

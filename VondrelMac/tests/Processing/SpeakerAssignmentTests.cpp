/*
 * Sends a table of speaker turns and transcript segments through SpeakerAssignment::assignSpeakers
 * and compares the whole result, one speaker number per segment in the order given.
 */
#include "VondrelMac/Processing/SpeakerAssignment.h"

#include <gtest/gtest.h>

using namespace vondrel;

TEST(SpeakerAssignment, LargestPositiveOverlapWinsAndGapsKeepThePreviousSpeaker)
{
    struct Case {
        const char* name;
        std::vector<DiarizationSegment> turns;
        std::vector<SpeakerAssignment::Span> segments;
        std::vector<int64_t> expected;
    };
    // A turn is start, end, speaker. In the first row the segment 2 to 4 shares 3.2 - 2 = 1.2 s
    // with speaker 4 and 4 - 3.2 = 0.8 s with speaker 7, so 4 wins.
    const Case cases[] = {
        {"1.2 s beats 0.8 s", {{0, 3.2, 4}, {3.2, 10, 7}}, {{2, 4}}, {4}},
        {"0.8 s loses to a later 1.2 s", {{0, 2.8, 4}, {2.8, 10, 7}}, {{2, 4}}, {7}},
        {"equal overlaps: the earlier turn", {{0, 3, 4}, {3, 10, 7}}, {{2, 4}}, {4}},
        {"a touching turn does not count", {{0, 2, 5}}, {{2, 4}}, {0}},
        {"first segment in a gap gets 0", {{5, 6, 3}}, {{1, 2}, {5, 6}, {7, 8}}, {0, 3, 3}},
        {"the carried speaker is not reset", {{0, 1, 2}, {4, 5, 1}}, {{0, 1}, {2, 3}, {4, 5}, {6, 7}}, {2, 2, 1, 1}},
        {"turns past the segment end the walk", {{0, 1, 1}, {1.5, 1.8, 2}, {10, 20, 3}}, {{0.5, 2}}, {1}},
        {"no turns", {}, {{0, 1}, {1, 2}}, {0, 0}},
        {"no segments", {{0, 1, 1}}, {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpeakerAssignment::assignSpeakers(c.turns, c.segments), c.expected) << c.name;
}

/*
 * Checks the static rules that cut a list of names to the chip row and turn counts into the texts
 * of the details row.
 */
#include "VondrelMac/MeetingPage/MeetingPageRules.h"

#include <gtest/gtest.h>

using vondrel::MeetingPageRules;

TEST(PageRules, TheChipRowShowsTheFirstSixNames)
{
    const QStringList eight{"A", "B", "C", "D", "E", "F", "G", "H"};
    const struct {
        qsizetype given;
        QStringList chips;
    } cases[] = {{0, {}}, {1, {"A"}}, {6, {"A", "B", "C", "D", "E", "F"}}, {8, {"A", "B", "C", "D", "E", "F"}}};
    // mid(0, given) takes the first letters of the eight: 0 gives an empty list, 6 still passes
    // whole, and 8 loses G and H.
    for (const auto& c : cases)
        EXPECT_EQ(MeetingPageRules::speakerChipNames(eight.mid(0, c.given)), c.chips) << c.given;
}

TEST(PageRules, TheDetailsRowReadsItsCounts)
{
    // One is singular; no speakers give no text.
    const std::tuple<int, const char*, const char*> counts[] = {
        {0, "", "0 turns"}, {1, "1 speaker", "1 turn"}, {2, "2 speakers", "2 turns"}, {120, "120 speakers", "120 turns"}};
    for (const auto& [count, speakers, turns] : counts) {
        EXPECT_EQ(MeetingPageRules::speakerCountText(count), speakers) << count;
        EXPECT_EQ(MeetingPageRules::turnCountText(count), turns) << count;
    }
}

/*
 * Checks how a tree of progress counters adds up: a child moves its parent's fraction as it
 * advances, but adds to the parent's completed units only when it finishes.
 */
#include "Quarlek/Support/Progress.h"

#include <gtest/gtest.h>

using quarlek::Progress;

TEST(Progress, AFinishedChildCountsItsPendingUnitsInItsParent)
{
    const auto parent = Progress::make(3);
    const auto first = Progress::make(100);
    const auto second = Progress::make(10);
    ASSERT_TRUE(parent->addChild(first, 1));
    ASSERT_TRUE(parent->addChild(second, 2));
    EXPECT_FALSE(parent->addChild(first, 1)) << "a child has one parent";
    EXPECT_FALSE(parent->addChild(parent, 1));

    first->setCompletedUnitCount(50);
    // The first child is half done and stands for 1 of 3 units, hence 0.5 / 3, with no whole unit
    // counted yet.
    EXPECT_DOUBLE_EQ(parent->fractionCompleted(), 0.5 / 3);
    EXPECT_EQ(parent->completedUnitCount(), 0);

    first->setCompletedUnitCount(100);
    second->setCompletedUnitCount(5);
    EXPECT_EQ(parent->completedUnitCount(), 1);
    // 1 unit from the first child plus 5/10 of the second's 2 units makes 2 of 3.
    EXPECT_DOUBLE_EQ(parent->fractionCompleted(), 2.0 / 3);
    EXPECT_FALSE(parent->isFinished());

    second->setCompletedUnitCount(10);
    second->setCompletedUnitCount(10);
    EXPECT_EQ(parent->completedUnitCount(), 3) << "a child finishes once";
    EXPECT_TRUE(parent->isFinished());
}

TEST(Progress, NothingToDoIsNeverFinished)
{
    const auto empty = Progress::make();
    EXPECT_FALSE(empty->isFinished());
    // With no total given, the fraction must be a plain 0.0 and not the outcome of dividing by
    // zero.
    EXPECT_EQ(empty->fractionCompleted(), 0.0);

    // A child finished before it was attached counts at once.
    const auto parent = Progress::make(1);
    const auto done = Progress::make(4);
    done->setCompletedUnitCount(4);
    parent->addChild(done, 1);
    EXPECT_TRUE(parent->isFinished());
}

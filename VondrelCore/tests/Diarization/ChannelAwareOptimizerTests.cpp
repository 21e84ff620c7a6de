/*
 * Checks that merging renumbers engine speakers from 1 and gives right-channel intervals speaker
 * 0.
 */
#include "VondrelCore/Diarization/ChannelAwareOptimizer.h"

#include <gtest/gtest.h>

using namespace vondrel;

TEST(ChannelAwareOptimizer, RenumbersTheEngineSpeakersAndAddsTheRightChannelAsSpeakerZero)
{
    std::vector<DiarizationSegment> engine = {{0, 2, 5}, {2, 4, 2}, {4, 6, 5}};
    std::vector<SpeechInterval> right = {{1, 1.5}, {4, 4.5}};
    // Numbers follow the engine ids in ascending order: 2 becomes 1, 5 becomes 2. At equal starts
    // the engine segment comes first.
    std::vector<DiarizationSegment> expected = {
        {0, 2, 2}, {1, 1.5, 0}, {2, 4, 1}, {4, 6, 2}, {4, 4.5, 0}};
    EXPECT_EQ(ChannelAwareOptimizer::merge(engine, right), expected);

    std::vector<DiarizationSegment> onlyEngine = {{0, 1, 1}, {1, 2, 2}};
    EXPECT_EQ(ChannelAwareOptimizer::merge({{0, 1, 0}, {1, 2, 7}}, {}), onlyEngine);
}

/*
 * Pins the settings on both sides of the size limit: 10 terms still get 0.5 and 3.0, 11 get 0.6
 * and 2.5, and zero or negative sizes count as small.
 */
#include "ZerrantAudio/ASR/CustomVocabulary/ContextBiasingConstants.h"

#include <gtest/gtest.h>

namespace zerrant {
namespace {

TEST(ContextBiasingConstants, LargeVocabulariesStartAboveTenTerms)
{
    using ContextBiasingConstants::VocabSizeConfig;
    const struct {
        int64_t size;
        VocabSizeConfig config;
    } cases[] = {
        {-1, {0.5f, 3.0f}},
        {0, {0.5f, 3.0f}},
        {10, {0.5f, 3.0f}},
        {11, {0.6f, 2.5f}},
        {100000, {0.6f, 2.5f}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContextBiasingConstants::rescorerConfig(c.size), c.config) << c.size;
}

} // namespace
} // namespace zerrant

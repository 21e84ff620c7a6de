/*
 * Picks the rescorer's thresholds by vocabulary size; the bound is strict, so 10 terms are not
 * large but 11 are.
 */
#include "ZerrantAudio/ASR/CustomVocabulary/ContextBiasingConstants.h"

namespace zerrant::ContextBiasingConstants {

VocabSizeConfig rescorerConfig(int64_t vocabSize)
{
    if (vocabSize > largeVocabThreshold)
        return {0.6f, 2.5f};
    return {minSimilarityFloor, defaultCbw};
}

} // namespace zerrant::ContextBiasingConstants

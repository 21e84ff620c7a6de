#pragma once

#include <cstdint>

namespace zerrant::ContextBiasingConstants {

// The fixed tuning of vocabulary boosting: the keyword spotter, the rescorer
// and the vocabulary readers read these directly; none changes at run time.

// Marks a position of a CTC token sequence that matches any frame at no cost;
// the spotter does not count it when it normalises a score by token count.
inline constexpr int64_t wildcardTokenId = -1;
inline constexpr int64_t defaultBlankId = 1024;
// The spotter's minimum detection score when its caller gives none.
inline constexpr float defaultMinSpotterScore = -15.0f;
// Default `minCtcScore` of a vocabulary read from a file.
inline constexpr float defaultMinVocabCtcScore = -12.0f;
// Temperature of the spotter's log-softmax.
inline constexpr float ctcTemperature = 1.0f;
// Subtracted from the blank class's log-probability after the log-softmax.
inline constexpr float blankBias = 0.0f;
// The lowest string-similarity threshold.
inline constexpr float minSimilarityFloor = 0.5f;
inline constexpr float defaultMinSimilarity = 0.52f;
inline constexpr float defaultMinCombinedConfidence = 0.54f;
// The rescorer's length guard applies below this word-to-term length ratio.
inline constexpr float lengthRatioThreshold = 0.75f;
// The similarity the length guard asks of short words.
inline constexpr float shortWordSimilarity = 0.80f;
// The similarity asked of a multi-word span that holds a stopword.
inline constexpr float stopwordSpanSimilarity = 0.85f;
// Default context-biasing weight (cbw) of the rescorer.
inline constexpr float defaultCbw = 3.0f;
inline constexpr float defaultAlpha = 0.5f;
// Time margin the streaming recogniser passes to the rescorer with each chunk.
inline constexpr double defaultMarginSeconds = 0.5;
// A vocabulary of more terms than this is large.
inline constexpr int64_t largeVocabThreshold = 10;
// Up to this many tokens the spotter keeps an explicit minimum score as given.
inline constexpr int64_t baselineTokenCountForThreshold = 3;
// How much the spotter lowers an explicit minimum score per token beyond the baseline.
inline constexpr float thresholdRelaxationPerToken = 1.0f;
inline constexpr int64_t defaultReferenceTokenCount = 3;
inline constexpr bool defaultUseAdaptiveThresholds = true;
// A word of at most this many characters is short for the length guard.
inline constexpr int64_t shortWordMaxLength = 4;
// What the rescorer's factory stores as its BK-tree switch and distance cap.
inline constexpr bool useBkTree = false;
inline constexpr int64_t bkTreeMaxDistance = 3;

// The rescorer's thresholds for a vocabulary of a given size.
struct VocabSizeConfig {
    float minSimilarity = 0.5f;
    float cbw = 3.0f;

    friend bool operator==(const VocabSizeConfig&, const VocabSizeConfig&) = default;
};

// Large vocabularies (more than largeVocabThreshold terms) ask for closer
// matches and boost less: (0.6, 2.5); any other size, zero and negative
// included, gives (0.5, 3.0).
VocabSizeConfig rescorerConfig(int64_t vocabSize);

} // namespace zerrant::ContextBiasingConstants

/*
 * Builds the vocabulary boosting parts, rescores a window's text with them, and moves text between
 * the volatile and confirmed transcripts. Configuring stores a spotter, a rescorer, the vocabulary
 * and its size thresholds together under the lock; rescoring reads none of those members but works
 * from the Boosting it is handed. It spots keywords in the window's samples, then lets the
 * rescorer compare the tokens with the resulting log-probabilities. Transcript updates either
 * extend the volatile text or promote it.
 */
#include "ZerrantAudio/ASR/Streaming/SlidingWindow/SlidingWindowAsrInternals.h"

#include "ZerrantAudio/ASR/CustomVocabulary/CtcKeywordSpotter.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CtcModels.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CtcTokenizer.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Values/NumberText.h"

#include <algorithm>
#include <utility>

namespace zerrant {

namespace slidingwindow {

// Only emptiness is tested: two empty texts give an empty one, and spaces already in either text
// are kept.
std::string joinedNonEmpty(const std::string& first, const std::string& second)
{
    if (first.empty())
        return second;
    if (second.empty())
        return first;
    return first + " " + second;
}

} // namespace slidingwindow

void SlidingWindowAsrManager::configureVocabularyBoosting(CustomVocabularyContext vocabulary, const CtcModels& ctcModels,
    std::optional<VocabularyRescorer::Config> config)
{
    // Everything is made before anything is stored: the rescorer reads the
    // spotter's columns by the tokenizer's ids, so the three come from one
    // folder and replace the old ones together or not at all.
    auto spotter = std::make_shared<CtcKeywordSpotter>(ctcModels, static_cast<int64_t>(ctcModels.vocabulary().size()));
    // These fields are set before the spotter is stored, since the member points to a const
    // object. At 16 kHz, 240000 samples are 15 s and the 32000 overlap is 2 s.
    spotter->sampleRate = sampleRate;
    spotter->maxModelSamples = minimumModelSamples;
    spotter->chunkOverlapSamples = 32000;
    spotter->debugMode = false;
    spotter->temperature = 1.0f;
    spotter->blankBias = 0.0f;
    // Counted here because the vocabulary is moved away below, while the thresholds and the log
    // line still need the number.
    const auto termCount = static_cast<int64_t>(vocabulary.terms.size());
    auto tokenizer = std::make_shared<const CtcTokenizer>(
        CtcTokenizer::load(ctcModels.folder().value_or(CtcModels::defaultCacheDirectory(ctcModels.variant()))));
    auto rescorer = std::make_shared<VocabularyRescorer>(*spotter, vocabulary, std::move(tokenizer),
        config.value_or(VocabularyRescorer::Config{true, 3}));
    rescorer->debugMode = false;
    rescorer->useBKTree = false;
    rescorer->bkTree.reset();
    rescorer->bkTreeMaxDistance = 3;
    {
        // The slow work is done by now, so the lock covers only the swap. A reader holding it sees
        // the old set or the new one, and a Boosting that shares the old objects keeps them alive.
        std::lock_guard lock(mutex_);
        customVocabulary_ = std::move(vocabulary);
        ctcSpotter_ = std::move(spotter);
        vocabSizeConfig_ = ContextBiasingConstants::rescorerConfig(termCount);
        vocabularyRescorer_ = std::move(rescorer);
    }
    const bool isLarge = termCount > ContextBiasingConstants::largeVocabThreshold;
    logger_.info("Vocabulary boosting configured with " + std::to_string(termCount) + " terms (isLargeVocab: "
        + (isLarge ? "true" : "false") + ")");
}

// An empty result means there is no changed text to use, whether boosting is absent, spotting
// failed or the rescorer modified nothing. Only cancellation in the spotting step is passed on
// from the catch blocks.
std::optional<VocabularyRescorer::RescoreOutput> SlidingWindowAsrManager::applyVocabularyRescoring(
    const Boosting& boosting, const std::string& text, const std::vector<TokenTiming>& tokenTimings,
    std::span<const float> audioSamples, double timeOffset) const
{
    if (!boosting.spotter || !boosting.rescorer || tokenTimings.empty())
        return std::nullopt;
    SpotKeywordsResult spotted;
    try {
        spotted = boosting.keywordPass ? boosting.keywordPass(*boosting.spotter, audioSamples, boosting.vocabulary)
                                       : boosting.spotter->spotKeywordsWithLogProbs(audioSamples, boosting.vocabulary);
    } catch (const platform::CancellationError&) {
        // Caught ahead of the general handler, which would otherwise log a cancelled task as a
        // failed rescoring and carry on.
        throw;
    } catch (...) {
        logger_.warning("Vocabulary rescoring failed: " + SlidingWindowAsrError::errorText(std::current_exception()));
        return std::nullopt;
    }
    if (spotted.logProbs.empty()) {
        logger_.debug("Vocabulary rescoring skipped: no log probs from CTC");
        return std::nullopt;
    }

    const auto sizeConfig = boosting.sizeConfig.value_or(ContextBiasingConstants::VocabSizeConfig{0.5f, 3.0f});
    // The stricter limit wins: with 0.5 from the size thresholds and 0.6 from the vocabulary, 0.6
    // applies.
    const float minSimilarity = std::max(sizeConfig.minSimilarity, boosting.vocabulary.minSimilarity);
    // The CTC matrix covers this window only.
    std::vector<TokenTiming> windowTimings = tokenTimings;
    // Token times count from the start of the stream. In a window starting at 20 s, a token at
    // 21.5 s becomes 1.5 s, which lines up with the matrix's first frames; the caller's timings
    // stay unchanged.
    for (auto& timing : windowTimings) {
        timing.startTime -= timeOffset;
        timing.endTime -= timeOffset;
    }
    auto output = boosting.rescorer->ctcTokenRescore(text, windowTimings, spotted.logProbs, spotted.frameDuration,
        sizeConfig.cbw, ContextBiasingConstants::defaultMarginSeconds, minSimilarity);
    if (!output.wasModified)
        return std::nullopt;
    logger_.info("Vocabulary rescoring applied " + std::to_string(output.replacements.size())
        + " replacement(s) in streaming chunk");
    for (const auto& replacement : output.replacements)
        if (replacement.shouldReplace)
            logger_.debug("  '" + replacement.originalWord + "' \u2192 '" + replacement.replacementWord.value_or("") + "'");
    return output;
}

// Confirming a window promotes the text before it, not its own. With confirmed "a" and volatile
// "b", a confirmable "c" gives confirmed "a b" and volatile "c"; an unconfirmable "c" leaves "a"
// and makes the volatile text "b c".
void SlidingWindowAsrManager::updateTranscripts(const std::string& text, float confidence, bool shouldConfirm,
    double received)
{
    const std::string confidenceText = platform::shortestText(confidence);
    if (!shouldConfirm) {
        // Kept beside the earlier unconfirmed text, so no window's text is lost.
        volatileTranscript_ = slidingwindow::joinedNonEmpty(volatileTranscript_, text);
        // Only the log wording depends on this. With a 10 s minimum, 8 s received is reported as
        // insufficient context, and 12 s as low confidence.
        const std::string reason = received >= config_.minContextForConfirmation
            ? std::string("low confidence")
            : "insufficient context (" + platform::fixedText(received, 1) + "s)";
        logger_.debug("VOLATILE (" + confidenceText + "): " + reason + " - updated volatile '" + text + "'");
        return;
    }
    if (!volatileTranscript_.empty())
        confirmedTranscript_ = slidingwindow::joinedNonEmpty(confirmedTranscript_, volatileTranscript_);
    // Replaced rather than joined, because the old volatile text has just moved to the confirmed
    // side and would otherwise appear twice.
    volatileTranscript_ = text;
    logger_.debug("CONFIRMED (" + confidenceText + ", " + platform::fixedText(received, 1)
        + "s context): promoted to confirmed; new volatile '" + text + "'");
}

} // namespace zerrant

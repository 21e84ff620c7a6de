// The rescorer's CTC-vs-CTC comparison of one span with one term.
#include "ZerrantAudio/ASR/CustomVocabulary/VocabularyRescorer.h"

#include "ZerrantAudio/Shared/Int64Range.h"

#include "Platform/Values/NumberText.h"

#include <cmath>
#include <limits>

namespace zerrant {

namespace {

// Loses or ties against every other score. Since −∞ < −∞ is false, two sides without evidence keep
// the transcribed words.
constexpr float noEvidence = -std::numeric_limits<float>::infinity();

// trunc(seconds / frameDuration) when it fits 64 bits.
std::optional<int64_t> frameIndexAt(double seconds, double frameDuration)
{
    const double frames = std::trunc(seconds / frameDuration);
    if (!fitsInt64(frames))
        return std::nullopt;
    return static_cast<int64_t>(frames);
}

// Addition overflows only when both operands have the same sign, so the sign of b tells which end
// of the range to clamp to.
int64_t saturatingAdd(int64_t a, int64_t b)
{
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return sum;
}

// Here the ends are swapped: taking away a positive b can only run below the minimum, taking away
// a negative one only above the maximum.
int64_t saturatingSubtract(int64_t a, int64_t b)
{
    int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        return b > 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return difference;
}

// Skips leading and repeated spaces. A phrase that is empty or holds nothing but spaces comes back
// as it is.
std::string firstWord(const std::string& phrase)
{
    size_t start = 0;
    while (start < phrase.size()) {
        const size_t end = std::min(phrase.find(' ', start), phrase.size());
        if (end > start)
            return phrase.substr(start, end - start);
        start = end + 1;
    }
    return phrase;
}

} // namespace

std::optional<VocabularyRescorer::FrameWindow> VocabularyRescorer::frameWindow(double spanStartTime,
    double spanEndTime, double frameDuration, double marginSeconds, int64_t frameCount)
{
    // Written as a negated comparison so that NaN is turned away together with zero and negative
    // durations.
    if (!(frameDuration > 0) || !std::isfinite(frameDuration))
        return std::nullopt;
    const auto marginFrames = frameIndexAt(marginSeconds, frameDuration);
    const auto startFrame = frameIndexAt(spanStartTime, frameDuration);
    const auto endFrame = frameIndexAt(spanEndTime, frameDuration);
    if (!marginFrames || !startFrame || !endFrame)
        return std::nullopt;
    // A span of 1.0 to 1.5 s with 0.08 s frames and a 0.5 s margin has start frame 12, end frame
    // 18 and 6 margin frames, so the window is 6 ..< 24, or 6 ..< 20 in a matrix of 20 frames.
    // Only the end is limited by the frame count, so a span well past the matrix gives a start
    // beyond the end.
    const int64_t start = std::max<int64_t>(saturatingSubtract(*startFrame, *marginFrames), 0);
    const int64_t end = std::min(saturatingAdd(*endFrame, *marginFrames), frameCount);
    return FrameWindow{start, end};
}

VocabularyRescorer::CTCMatchResult VocabularyRescorer::compareCTCScores(const CTCMatchCandidate& candidate,
    const LogProbs& logProbs, double frameDuration, float cbw, double marginSeconds) const
{
    const auto window = frameWindow(candidate.spanStartTime, candidate.spanEndTime, frameDuration, marginSeconds,
        static_cast<int64_t>(logProbs.size()));
    // Both sides are scored through this one lambda and so in the same frames; scores from
    // different windows could not be compared.
    auto windowScore = [&](const std::vector<int64_t>& tokens) {
        if (!window)
            return noEvidence;
        return CtcKeywordSpotter::ctcWordSpotScore(logProbs, tokens, window->start, window->end).score;
    };
    // Computed before the tokenizer checks because the early results below report it too, there
    // without any weight added.
    const float vocabScore = windowScore(candidate.vocabTokens);

    if (!ctcTokenizer) {
        if (debugMode)
            debug("  [WARN] No tokenizer - skipping CTC comparison for '" + candidate.originalPhrase + "'");
        return {false, noEvidence, vocabScore, candidate.vocabTerm, "No tokenizer available"};
    }
    // The words are encoded as transcribed, with their capitals and punctuation, not in normalised
    // form.
    const auto originalTokens = ctcTokenizer->encode(candidate.originalPhrase);
    if (originalTokens.empty()) {
        if (debugMode)
            debug("  [WARN] Empty tokens for '" + candidate.originalPhrase + "' - skipping");
        return {false, noEvidence, vocabScore, candidate.vocabTerm, "Empty tokens for original phrase"};
    }
    const float originalScore = windowScore(originalTokens);

    if (debugMode) {
        debug(std::string("  ") + (candidate.spanLength >= 2 ? "[MULTI] " : "") + "'" + candidate.originalPhrase
            + "' vs '" + candidate.vocabTerm + "' " + "(sim=" + platform::fixedText(candidate.similarity, 2)
            + ", span=" + std::to_string(candidate.spanLength) + ")");
        debug("    TDT span: [" + platform::fixedText(candidate.spanStartTime, 2) + "-" + platform::fixedText(candidate.spanEndTime, 2)
            + "s]");
        debug("    CTC('" + candidate.originalPhrase + "'): " + platform::fixedText(originalScore, 2));
    }

    const auto tokenCount = static_cast<int64_t>(candidate.vocabTokens.size());
    // The weight follows the token count of the term, not that of the transcribed words, and is
    // added to the term's side only.
    const float weight = config.adaptiveCbw(cbw, tokenCount);
    // Without a usable window neither side has evidence: both stay at −∞.
    const float boosted = window ? vocabScore + weight : noEvidence;
    // Strictly less, so a tie keeps the words, and so does NaN on either side. With −4.0 for the
    // words and −6.0 for the term, a weight of 3.0 gives −3.0 and replaces, while 2.0 gives a tie
    // and keeps.
    const bool shouldReplace = originalScore < boosted;
    // Only the first word of the span decides the capital, as the term will stand in that word's
    // place.
    std::string replacement = preserveCapitalization(firstWord(candidate.originalPhrase), candidate.vocabTerm);
    std::string reason = std::string(candidate.spanLength == 1 ? "CTC-vs-CTC" : "CTC-vs-CTC (multi-word)") + ": '"
        + candidate.vocabTerm + "'=" + platform::fixedText(boosted, 2) + " " + "> '" + candidate.originalPhrase
        + "'=" + platform::fixedText(originalScore, 2);

    if (debugMode) {
        const std::string weightText = config.useAdaptiveThresholds
            ? "adaptive=" + platform::fixedText(weight, 2) + " (base=" + platform::shortestText(cbw) + ", tokens="
                + std::to_string(tokenCount) + ")"
            : platform::fixedText(cbw, 2);
        debug("    CTC('" + candidate.vocabTerm + "'): " + platform::fixedText(vocabScore, 2) + " + cbw=" + weightText + " = "
            + platform::fixedText(boosted, 2));
        debug(std::string("    -> ") + (shouldReplace ? "REPLACE (vocab > original)" : "KEEP (vocab <= original)"));
    }
    return {shouldReplace, originalScore, boosted, std::move(replacement), std::move(reason)};
}

} // namespace zerrant

#pragma once

#include "ZerrantAudio/ASR/CustomVocabulary/BKTree.h"
#include "ZerrantAudio/ASR/CustomVocabulary/ContextBiasingConstants.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CtcKeywordSpotter.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CtcTokenizer.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CustomVocabularyContext.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CustomVocabularyTerm.h"
#include "ZerrantAudio/ASR/TokenTiming.h"
#include "ZerrantAudio/Logging/AppLogger.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace zerrant {

// Rewrites transcribed words into custom-vocabulary terms when the CTC
// evidence of the same audio favours the term over the words: both are
// scored in the same frame window of the spotter's log-probabilities, and
// the term wins when its score plus a context-biasing weight is higher.
// A value; every operation is synchronous, reads only the rescorer and may
// run on any thread.
class VocabularyRescorer {
public:
    using LogProbs = CtcKeywordSpotter::Matrix;

    // The lowest similarity threshold of any span of two or more words.
    static constexpr float multiWordSpanSimilarity = 0.55F;

    struct Config {
        bool useAdaptiveThresholds = ContextBiasingConstants::defaultUseAdaptiveThresholds;
        int64_t referenceTokenCount = ContextBiasingConstants::defaultReferenceTokenCount;

        static Config defaultConfig() { return {}; }

        // baseCbw × (1 + 0.3 × log2(tokenCount / referenceTokenCount)) for
        // terms longer than the reference, in single precision; else baseCbw.
        float adaptiveCbw(float baseCbw, int64_t tokenCount) const;

        bool operator==(const Config&) const = default;
    };

    // One transcript span matched to one term.
    struct CTCMatchCandidate {
        std::string originalPhrase; // the span's words as transcribed, single spaces
        std::string vocabTerm;
        std::vector<int64_t> vocabTokens;
        float similarity = 0;
        int64_t spanLength = 0;
        std::vector<int64_t> spanIndices; // ascending, contiguous
        double spanStartTime = 0;
        double spanEndTime = 0;

        bool operator==(const CTCMatchCandidate&) const = default;
    };

    struct CTCMatchResult {
        bool shouldReplace = false;
        float originalScore = 0;
        float boostedVocabScore = 0;
        std::string replacement;
        std::string reason;

        bool operator==(const CTCMatchResult&) const = default;
    };

    struct PendingReplacement {
        CTCMatchCandidate candidate;
        CTCMatchResult result;
        float similarity = 0;
    };

    struct NormalizedForm {
        std::string normalized;
        int64_t wordCount = 0;

        bool operator==(const NormalizedForm&) const = default;
    };

    struct RescoringResult {
        std::string originalWord;
        float originalScore = 0;
        std::optional<std::string> replacementWord;
        std::optional<float> replacementScore;
        bool shouldReplace = false;
        std::string reason;

        bool operator==(const RescoringResult&) const = default;
    };

    struct RescoreOutput {
        std::string text;
        std::vector<RescoringResult> replacements;
        bool wasModified = false;

        bool operator==(const RescoreOutput&) const = default;
    };

    struct WordTiming {
        std::string word;
        double startTime = 0;
        double endTime = 0;

        bool operator==(const WordTiming&) const = default;
    };

    // A term proposed for a word and up to three words after it.
    struct CandidateMatch {
        CustomVocabularyTerm term;
        float similarity = 0;
        int64_t spanLength = 1;
    };

    // Frames start ..< end of the matrix that a comparison scores.
    struct FrameWindow {
        int64_t start = 0;
        int64_t end = 0;

        bool operator==(const FrameWindow&) const = default;
    };

    // The tokenizer is shared; none makes every comparison keep the words.
    VocabularyRescorer(CtcKeywordSpotter spotter, CustomVocabularyContext vocabulary,
        std::shared_ptr<const CtcTokenizer> ctcTokenizer, Config config = Config::defaultConfig());

    // Loads the CTC tokenizer from the folder, or without one from the folder
    // the spotter's models came from (the default folder of their variant
    // when they record none), so token ids index the columns of the
    // spotter's matrix. Loading errors pass unchanged.
    static VocabularyRescorer create(CtcKeywordSpotter spotter, CustomVocabularyContext vocabulary,
        Config config = Config::defaultConfig(),
        const std::optional<std::filesystem::path>& ctcModelDirectory = std::nullopt);

    // The transcript rewritten where the CTC evidence favours a term; the
    // term-centric pass unless useBKTree is set. Without words or frames the
    // transcript comes back unchanged. Never throws for any input.
    RescoreOutput ctcTokenRescore(const std::string& transcript, const std::vector<TokenTiming>& tokenTimings,
        const LogProbs& logProbs, double frameDuration, float cbw, double marginSeconds, float minSimilarity) const;
    // Walks the words, asking the candidate search which terms each resembles.
    RescoreOutput rescoreWordCentric(const std::string& transcript, const std::vector<TokenTiming>& tokenTimings,
        const LogProbs& logProbs, double frameDuration, float cbw, double marginSeconds, float minSimilarity) const;
    // Walks the terms, sliding each one's forms over the words.
    RescoreOutput rescoreTermCentric(const std::string& transcript, const std::vector<TokenTiming>& tokenTimings,
        const LogProbs& logProbs, double frameDuration, float cbw, double marginSeconds, float minSimilarity) const;

    // Lower-cased; letters, marks, numbers, "'" and "-" kept; runs of spaces,
    // tabs and line feeds become one space; everything else dropped; trimmed;
    // in composed form (NFC), so canonically equal texts normalise alike.
    static std::string normalizeText(std::string_view text);
    // 1 − edit distance / longer length over lower-cased characters; 1 for two empty texts.
    static float stringSimilarity(std::string_view a, std::string_view b);
    // The replacement with its first character upper-cased when the original
    // starts upper-case and the replacement lower-case.
    static std::string preserveCapitalization(std::string_view original, std::string_view replacement);
    // The 122 lower-case English words that are never replaced alone.
    static const std::unordered_set<std::string>& stopwords();
    // Words from token pieces: a piece starting with "▁" or a space starts a word.
    static std::vector<WordTiming> buildWordTimings(const std::vector<TokenTiming>& tokenTimings);
    // The window of a span: its frames widened by the margin and cut to the
    // matrix. None when the frame duration is not positive and finite or a
    // frame index does not fit 64 bits.
    static std::optional<FrameWindow> frameWindow(double spanStartTime, double spanEndTime, double frameDuration,
        double marginSeconds, int64_t frameCount);

    // The term's text, the aliases of every entry with the same lower-cased
    // text and its own aliases, normalised, empty and repeated ones dropped.
    std::vector<NormalizedForm> normalizedForms(const CustomVocabularyTerm& term) const;
    // Every term's and alias's normalised text.
    std::unordered_set<std::string> vocabularyFormSet() const;
    // The threshold for a single word against a term: at least 0.80 for a
    // short word much shorter than the term.
    float applyLengthGuard(std::string_view originalWord, std::string_view vocabTerm, float similarity,
        float threshold) const;
    // The threshold for a span of two or more words: at least 0.55, and at
    // least 0.85 when one of them is a stopword. One word keeps the threshold.
    float multiWordThreshold(const std::vector<std::string>& normalizedWords, float threshold) const;
    // Whether a single normalised word is a stopword (never replaced).
    bool isStopwordSkip(std::string_view normalizedWord, std::string_view termText) const;
    // Terms resembling the word alone or joined with the following words,
    // best first.
    std::vector<CandidateMatch> findCandidateTerms(std::string_view word, const std::vector<std::string>& followingWords,
        float minSimilarity) const;
    // Scores the candidate's term and its transcribed words in the span's window.
    CTCMatchResult compareCTCScores(const CTCMatchCandidate& candidate, const LogProbs& logProbs, double frameDuration,
        float cbw, double marginSeconds) const;
    // Applies the pending replacements, fewer words and higher similarity
    // first, each word at most once, and rebuilds the text.
    RescoreOutput applyReplacements(std::vector<PendingReplacement> pending, std::vector<WordTiming>& words,
        std::unordered_set<int64_t>& usedIndices, std::vector<RescoringResult>& replacements) const;

    AppLogger logger{"VocabularyRescorer"};
    CtcKeywordSpotter spotter;
    CustomVocabularyContext vocabulary;
    std::shared_ptr<const CtcTokenizer> ctcTokenizer;
    bool debugMode = false;
    bool useBKTree = ContextBiasingConstants::useBkTree;
    std::optional<BKTree> bkTree;
    int64_t bkTreeMaxDistance = ContextBiasingConstants::bkTreeMaxDistance;
    Config config;

private:
    // U+2581, the mark of a word's first piece.
    static constexpr std::string_view wordStartMark = "\u2581";
    static bool isWordBoundary(std::string_view token);
    static std::string stripWordBoundaryPrefix(std::string_view token);
    void debug(const std::string& line) const;
};

} // namespace zerrant

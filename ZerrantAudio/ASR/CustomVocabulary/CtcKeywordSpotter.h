#pragma once

#include "ZerrantAudio/ASR/CustomVocabulary/CtcLogProbResult.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CtcModels.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CtcPlacementTables.h"
#include "ZerrantAudio/ASR/CustomVocabulary/SpotCandidate.h"
#include "ZerrantAudio/ASR/CustomVocabulary/SpotKeywordsResult.h"
#include "ZerrantAudio/Logging/AppLogger.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zerrant {

struct CustomVocabularyContext;

// Turns 16 kHz mono audio into per-frame CTC log-probabilities with the CTC
// model set, and finds vocabulary terms in them. Predictions run on the
// caller's thread, one window after another; nothing is kept between calls.
class CtcKeywordSpotter {
public:
    using Matrix = std::vector<std::vector<float>>;
    using Rows = std::span<const std::vector<float>>;
    using TokenIds = std::span<const int64_t>;

    CtcKeywordSpotter(CtcModels models, int64_t blankId);

    const AppLogger& logger() const { return logger_; }
    const CtcModels& models() const { return models_; }
    int64_t blankId() const { return blankId_; }

    // Settings, as the constructing code leaves them.
    int64_t sampleRate = 16000;
    // The audio window of one model pass (15 s).
    int64_t maxModelSamples = 240000;
    // Overlap of consecutive windows of long audio (2 s).
    int64_t chunkOverlapSamples = 32000;
    bool debugMode = false;
    float temperature = 1.0f;
    float blankBias = 0.0f;

    // One model pass over the first maxModelSamples samples (the rest is
    // ignored); the array past the clip is zero. Rows covering only padding
    // are trimmed. Throws ASRError::processingFailed for outputs it cannot
    // use; model errors pass on.
    CtcLogProbResult computeCtcLogProbs(std::span<const float> audioSamples) const;
    // Overlapping windows of maxModelSamples, chunkOverlapSamples apart from
    // the next, their seams averaged. Any window's failure fails the whole;
    // an overlap not shorter than the window is refused (processingFailed).
    CtcLogProbResult computeCtcLogProbsChunked(std::span<const float> audioSamples) const;

    // Log-softmax of each row after dividing by `temperature` (unless 1),
    // then `blankBias` subtracted from column blankId when it is inside the row.
    static Matrix applyLogSoftmax(const Matrix& rawLogits, int64_t blankId, float temperature, float blankBias);
    // Joins window results: the first window's rows, then each later
    // window's rows with the ones overlapping the matrix so far averaged
    // into its last rows. Empty when there is no window or the first has no
    // frame duration.
    static CtcLogProbResult stitchWindows(const std::vector<CtcLogProbResult>& windows, int64_t overlapSamples,
        int64_t sampleRate, int64_t totalSamples);

    // The matrix of the audio (none for empty audio; one pass up to
    // maxModelSamples, windows beyond) and the vocabulary's detections in it.
    SpotKeywordsResult spotKeywordsWithLogProbs(std::span<const float> audioSamples,
        const CustomVocabularyContext& customVocabulary, std::optional<float> minScore = std::nullopt) const;
    // At most one detection per term, in vocabulary order: terms shorter
    // than minTermLength characters and terms without ids are skipped. The
    // threshold is minScore, lowered by 1 per id beyond 3, or -15 without one.
    SpotKeywordsResult spotKeywordsFromLogProbs(const Matrix& logProbs, double frameDuration,
        const CustomVocabularyContext& customVocabulary, std::optional<float> minScore = std::nullopt) const;

    // The best placement of the ids inside frames [startFrame, endFrame)
    // clamped to the matrix, normalised per non-wildcard id, with its frames
    // in matrix coordinates; (-inf, lo, lo) when the ids cannot fit.
    static SpotCandidate ctcWordSpotScore(Rows logProbs, TokenIds tokenIds, int64_t startFrame, int64_t endFrame);
    // The best placement over the whole matrix when it reaches minScore;
    // empty otherwise, or without ids, rows, or room for the ids.
    static std::vector<SpotCandidate> ctcWordSpotDetections(Rows logProbs, TokenIds tokenIds, float minScore);
    // Needs at least one row and one id. The id -1 stands for any frame at no
    // cost; ids outside a row are never placed.
    static CtcPlacementTables ctcWordSpotTables(Rows logProbs, TokenIds tokenIds);
    // Ids other than the wildcard -1.
    static int64_t nonWildcardTokenCount(TokenIds tokenIds);

private:
    SpotKeywordsResult spotTerms(Matrix logProbs, double frameDuration, const CustomVocabularyContext& customVocabulary,
        std::optional<float> minScore) const;

    AppLogger logger_;
    CtcModels models_;
    int64_t blankId_;
};

} // namespace zerrant

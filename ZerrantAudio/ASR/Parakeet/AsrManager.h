#pragma once

#include "ZerrantAudio/ASR/TokenTiming.h"

#include "Platform/ML/DictionaryFeatureProvider.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {
class CompiledModel;
}

namespace zerrant {

// The Parakeet TDT transcriber.
class AsrManager {
public:
    // Tokens that a window and the next both emit at their seam; one copy
    // is dropped when they meet.
    static constexpr std::array<int, 3> boundaryTokenIds{7883, 7952, 7948};

    // The encoder's inputs: every input `model` declares (optional ones too),
    // taken from `primary` (the preprocessor's output) or else from `fallback`
    // (the preprocessor's input). When `primary` carries them all, the result
    // holds exactly `primary`'s features. Values share storage with the
    // providers'. Throws ASRError::processingFailed("Missing required encoder
    // input: <name>. Available inputs: <sorted primary names>, fallback
    // inputs: <sorted fallback names>") when neither has one.
    static platform::DictionaryFeatureProvider prepareEncoderInput(const platform::CompiledModel& model,
        const platform::FeatureProvider& primary, const platform::FeatureProvider& fallback);

    // One timing per decoded token, sorted by frame (equal frames keep their
    // order); start = frame × 0.08 s. A token with a duration of at least 1
    // ends `duration` frames later; otherwise at the later of the next
    // token's start and its own start + 0.08 s, the last at start + 0.08 s.
    // Empty `durations` means none were given. Empty when there are no
    // tokens or the frames or confidences are not exactly as many; a shorter
    // non-empty `durations` keeps that many leading tokens.
    static std::vector<TokenTiming> createTokenTimings(std::span<const int> tokenIds, std::span<const int> frameIndices,
        std::span<const float> confidences, std::span<const int> durations,
        const std::unordered_map<int, std::string>& vocabulary);

    // The token's piece with every "▁" as a blank, untrimmed; "token_<id>"
    // when the vocabulary lacks it.
    static std::string tokenText(int tokenId, const std::unordered_map<int, std::string>& vocabulary);

    // 0.1 for an empty text; else the mean of exactly `tokenCount`
    // confidences, within 0.1 to 1.0 (a NaN mean counts as 0.1); else 0.5
    // with a warning.
    static float calculateConfidence(int64_t tokenCount, bool isEmpty, std::span<const float> tokenConfidences);

    // The new window's tokens without the head that repeats what was
    // accepted, and how many leading tokens went: a boundary token shared at
    // the seam, then the longest exact suffix-prefix overlap of at most
    // `maxOverlap`, or else the first run of two or more of the last 15
    // accepted tokens that starts before `boundarySearchFrames` in the new
    // window (dropped with everything before it).
    static std::pair<std::vector<int>, int64_t> mergeChunkTokens(std::span<const int> previous,
        std::span<const int> current, int64_t maxOverlap, int64_t boundarySearchFrames);

    // With padding asked, zeros up to the next multiple of 1280 samples unless
    // that passes one window (240000); the samples and their count.
    static std::pair<std::vector<float>, int64_t> padAudio(std::vector<float> samples, bool toMultipleOf1280);
};

} // namespace zerrant

#pragma once

#include "ZerrantAudio/ASR/PieceText.h"

#include "Platform/ML/MultiArray.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zerrant {

struct ARPALanguageModel;

// Decoding of a CTC model's output: T frames, each a row of values indexed
// by token id, one of which is the blank. The first row's length is the
// vocabulary size V; a shorter row reads as minus infinity past its end.
// All functions are pure and may run at once on any threads.
//
// The multi-array forms read dimension 1 as T and dimension 2 as V, of the
// first entry of every other dimension, through the array's element type and
// strides; an array of fewer than three dimensions is refused with
// ASRError::processingFailed.

// Prefix beam search over natural-log probabilities. With a language model,
// every completed word (a word ends where a piece beginning with "▁"
// follows, and at the end) adds wordBonus + lmWeight × its log-probability
// after the previous word. A negative beam width or candidate count acts as
// 0, which leaves nothing to decode. Beams with equal scores keep the order
// in which they were reached.
std::string ctcPrefixBeamSearch(const std::vector<std::vector<float>>& logProbs, const CtcVocabulary& vocabulary,
    const ARPALanguageModel* languageModel, int64_t beamWidth, int64_t blankId, int64_t candidatesPerFrame,
    float lmWeight, float wordBonus);
std::string ctcPrefixBeamSearch(const platform::MultiArray& logits, const CtcVocabulary& vocabulary,
    const ARPALanguageModel* languageModel, int64_t beamWidth, int64_t blankId, int64_t candidatesPerFrame,
    float lmWeight, float wordBonus);

// The best id of each frame (the first of equal values); a token repeats
// only with a blank between its runs. An empty row is skipped; in the
// multi-array form a V of 0 gives id 0 for every frame.
std::string greedyCtcDecode(const std::vector<std::vector<float>>& logProbs, const CtcVocabulary& vocabulary, int64_t blankId);
std::string greedyCtcDecode(const platform::MultiArray& logits, const CtcVocabulary& vocabulary, int64_t blankId);

} // namespace zerrant

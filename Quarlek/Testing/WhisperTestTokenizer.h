#pragma once

#include "Quarlek/Tokenizer/WhisperTokenizerWrapper.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quarlek::testsupport {

// A generated multilingual tokenizer with the recogniser's real special-token
// layout at vocabulary 51865: bytes and a few merges (" Hello", " world")
// below 50257, then end of text, start of transcript, 99 language tokens from
// "<|en|>" at 50259, translate, transcribe, start of LM, start of previous,
// no speech, no timestamps, and the 1501 time tokens "<|0.00|>" to
// "<|30.00|>" from 50364.
inline constexpr int64_t kWhisperVocabularySize = 51865;
// The ids of the two merged words.
inline constexpr int64_t kHelloToken = 260;
inline constexpr int64_t kWorldToken = 265;

std::shared_ptr<const WhisperTokenizerWrapper> whisperTestTokenizer();
// Its tokenizer.json text; `moreMerges` follow its own, each new piece
// taking the next id.
std::string whisperTestTokenizerJson(const std::vector<std::pair<std::string, std::string>>& moreMerges = {});

} // namespace quarlek::testsupport

#pragma once

#include "ZerrantAudio/TTS/PocketTTS/PocketTtsLanguage.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zerrant {
class SentencePieceTokenizer;
}

// Where a text is cut for synthesis, how each chunk is prepared, its frame
// budget, and its token rows. Token counts are encode(text).size(). French
// rules apply to french24L only. Pure, never throwing.
namespace zerrant::PocketTtsSynthesizer {

struct TextChunk {
    std::string text; // as cut, not yet prepared
    bool isMidSentence = false;
    bool operator==(const TextChunk&) const = default;
};

// Never empty; an empty text is one empty chunk.
std::vector<TextChunk> chunkText(std::string_view text, const SentencePieceTokenizer& tokenizer, int64_t maxTokensPerChunk,
    PocketTtsLanguage language);
std::vector<std::string> splitSentences(std::string_view text, PocketTtsLanguage language);
std::vector<std::string> splitClauses(std::string_view text);
std::vector<std::string> splitLongSentence(std::string_view sentence, const SentencePieceTokenizer& tokenizer,
    int64_t maxTokensPerChunk);
std::vector<std::string> splitByWords(std::string_view text, const SentencePieceTokenizer& tokenizer, int64_t maxTokensPerChunk);
// The prepared text and its after-EOS frame count (3 for a short sentence
// start, which gets eight leading spaces; 1 otherwise).
std::pair<std::string, int> prepareText(std::string_view text, bool isMidSentence, PocketTtsLanguage language);
// ⌊(words + 2) × 12.5⌋ for the text as cut.
int64_t estimateMaxFrames(std::string_view text);
// One row of 1024 values per id; an id outside the table is clamped with a warning.
std::vector<std::vector<float>> embedTokens(std::span<const int64_t> ids, std::span<const float> table);

} // namespace zerrant::PocketTtsSynthesizer

#pragma once

#include "ZerrantAudio/TTS/Magpie/MagpieLanguage.h"
#include "ZerrantAudio/TTS/Magpie/MagpieTextChunk.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Cuts text into chunks the decoder can take: sentences, short ones merged,
// long ones split at clause marks, then conjunctions, then between words,
// all measured by an estimate of the audio codes a text needs.
namespace zerrant::MagpieChunker {

inline constexpr int64_t maxCodesPerChunk = 220;
inline constexpr int64_t minCodesPerChunk = 30;
inline constexpr int64_t sentencePauseMs = 250;
inline constexpr int64_t clausePauseMs = 80;
inline constexpr int64_t defaultPauseMs = 100;
inline constexpr int64_t paragraphPauseMs = 450;

double codesPerCharacter(MagpieLanguage language);
// ceil(codesPerCharacter × characters), characters being grapheme clusters.
int64_t estimate(std::string_view text, MagpieLanguage language);

// Never fails; empty or all-whitespace text gives no chunk.
std::vector<MagpieTextChunk> chunk(std::string_view text, MagpieLanguage language);

std::vector<std::string> splitSentences(std::string_view text, MagpieLanguage language);
std::vector<std::string> mergeShortSentences(const std::vector<std::string>& sentences, MagpieLanguage language);
std::vector<MagpieTextChunk> chunkSentence(const std::string& sentence, MagpieLanguage language);
// The text before and the text from the chosen conjunction on (the
// conjunction stays spoken, at the start of the second piece).
std::vector<std::string> splitAtConjunction(const std::string& clause);
// Packs words into pieces under the limit; a |…| override span is one
// word, an unmatched bar an ordinary character.
std::vector<std::string> splitAtWords(const std::string& piece, double codesPerCharacter);
MagpieTextChunk makeChunk(std::string text, int64_t estimatedCodes);

// Category Z, tab, U+000A to U+000D and U+0085 removed from both ends.
std::string trimmed(std::string_view text);

} // namespace zerrant::MagpieChunker

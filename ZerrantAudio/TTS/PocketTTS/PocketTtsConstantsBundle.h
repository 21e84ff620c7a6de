#pragma once

#include "ZerrantAudio/TTS/PocketTTS/SentencePieceTokenizer.h"

#include <optional>
#include <vector>

namespace zerrant {

// What a language pack's constants_bin folder holds for synthesis.
struct PocketTtsConstantsBundle {
    std::vector<float> bosEmbedding;   // 32 values
    std::vector<float> textEmbedTable; // rows of 1024, row r for token id r
    SentencePieceTokenizer tokenizer;
    std::optional<std::vector<float>> bosBeforeVoice; // 1024 values when the pack has them
};

} // namespace zerrant

#pragma once

#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrLanguage.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The chat prompt of the recogniser: a system turn (with the language
// instruction when a language is given), a user turn holding one placeholder
// per audio token, and the opening of the assistant turn.
namespace zerrant::Qwen3AsrPrompt {

// "Transcribe the audio into <language> text." as the models' token ids:
// 8 ids, 9 for cantonese and macedonian.
const std::vector<int32_t>& languageInstruction(Qwen3AsrConfig::Language language);

// 15 + audioTokens ids without a language, 23 + audioTokens (24) with one.
std::vector<int32_t> tokenIds(int64_t audioTokens, std::optional<Qwen3AsrConfig::Language> language);

} // namespace zerrant::Qwen3AsrPrompt

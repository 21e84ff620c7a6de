#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>

// Generated ids → transcript: the ids after the first text marker (151704;
// all of them when there is none), their vocabulary pieces joined, the
// byte-level characters turned back into bytes (others dropped), decoded as
// UTF-8 with each bad sequence as U+FFFD, and trimmed. A character the token
// budget cut at the very end is dropped rather than shown as U+FFFD.
namespace zerrant::Qwen3AsrText {

std::string transcript(std::span<const int32_t> generatedIds, const std::unordered_map<int32_t, std::string>& vocabulary,
    bool cutByBudget);

} // namespace zerrant::Qwen3AsrText

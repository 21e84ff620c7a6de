#pragma once

#include "Platform/Values/Json.h"

#include <optional>
#include <string_view>

namespace vondrel {

enum class ClaudeModel { opus47, sonnet46, haiku45 };

// The API's model identifier ("claude-sonnet-4-6"...).
std::string_view rawValue(ClaudeModel model);
std::optional<ClaudeModel> claudeModelFromRawValue(std::string_view raw);

// Coded as the raw value.
void to_json(platform::Json& json, ClaudeModel model);
void from_json(const platform::Json& json, ClaudeModel& model);

} // namespace vondrel

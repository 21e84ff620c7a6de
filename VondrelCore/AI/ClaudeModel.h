#pragma once

#include "Platform/Values/Json.h"
#include "Platform/Values/RawValueTable.h"

#include <optional>
#include <string_view>

namespace vondrel {

enum class ClaudeModel {
    opus47,
    sonnet46,
    haiku45
};

namespace ClaudeModels {
// The API's model identifiers.
inline constexpr platform::RawValueTable<ClaudeModel, 3> rawValues{"ClaudeModel", {{
                                                                                      {ClaudeModel::opus47, "claude-opus-4-7"},
                                                                                      {ClaudeModel::sonnet46, "claude-sonnet-4-6"},
                                                                                      {ClaudeModel::haiku45, "claude-haiku-4-5-20251001"},
                                                                                  }}};
inline constexpr auto allCases = rawValues.allCases();
} // namespace ClaudeModels

// The API's model identifier ("claude-sonnet-4-6"...).
inline std::string_view rawValue(ClaudeModel model) { return ClaudeModels::rawValues.rawValue(model); }
inline std::optional<ClaudeModel> claudeModelFromRawValue(std::string_view raw)
{
    return ClaudeModels::rawValues.fromRawValue(raw);
}

// Coded as the raw value.
inline void to_json(platform::Json& json, ClaudeModel model) { json = std::string(rawValue(model)); }
inline void from_json(const platform::Json& json, ClaudeModel& model) { model = ClaudeModels::rawValues.decode(json); }

} // namespace vondrel

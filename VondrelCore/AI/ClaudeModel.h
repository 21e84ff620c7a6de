#pragma once

#include "VondrelCore/Support/RawValues.h"

#include <optional>
#include <string_view>

namespace vondrel {

enum class ClaudeModel {
    opus47,
    sonnet46,
    haiku45
};

constexpr platform::RawValueTable<ClaudeModel, 3> rawValueTable(ClaudeModel)
{
    return {"ClaudeModel", {{
        {ClaudeModel::opus47, "claude-opus-4-7"},
        {ClaudeModel::sonnet46, "claude-sonnet-4-6"},
        {ClaudeModel::haiku45, "claude-haiku-4-5-20251001"},
    }}};
}

namespace ClaudeModels {
// The API's model identifiers.
} // namespace ClaudeModels

} // namespace vondrel

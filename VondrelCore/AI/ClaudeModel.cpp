#include "VondrelCore/AI/ClaudeModel.h"

#include "VondrelCore/Records/RawValueTable.h"

namespace vondrel {

namespace {
constexpr RawValueTable<ClaudeModel, 3> kModels{"ClaudeModel", {{
    {ClaudeModel::opus47, "claude-opus-4-7"},
    {ClaudeModel::sonnet46, "claude-sonnet-4-6"},
    {ClaudeModel::haiku45, "claude-haiku-4-5-20251001"},
}}};
}

std::string_view rawValue(ClaudeModel model)
{
    return kModels.rawValue(model);
}

std::optional<ClaudeModel> claudeModelFromRawValue(std::string_view raw)
{
    return kModels.fromRawValue(raw);
}

void to_json(platform::Json& json, ClaudeModel model)
{
    json = std::string(rawValue(model));
}

void from_json(const platform::Json& json, ClaudeModel& model)
{
    model = kModels.decode(json);
}

} // namespace vondrel

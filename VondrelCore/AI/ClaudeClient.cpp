#include "VondrelCore/AI/ClaudeClient.h"

#include "VondrelCore/Records/RawValueTable.h"

#include <utility>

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

ClaudeClient::ClaudeClient(Configuration configuration, ClaudeModel defaultModel)
    : configuration_(std::move(configuration))
    , defaultModel_(defaultModel)
{
}

std::string ClaudeClient::generate(const std::string&, const std::string&, int)
{
    throw TextGenerationUnavailableError("Claude requests are not available in this build yet.");
}

} // namespace vondrel

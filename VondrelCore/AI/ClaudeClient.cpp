#include "VondrelCore/AI/ClaudeClient.h"

#include <array>
#include <utility>

namespace vondrel {

namespace {
constexpr std::array<std::pair<ClaudeModel, std::string_view>, 3> kModels = {{
    {ClaudeModel::opus47, "claude-opus-4-7"},
    {ClaudeModel::sonnet46, "claude-sonnet-4-6"},
    {ClaudeModel::haiku45, "claude-haiku-4-5-20251001"},
}};
}

std::string_view rawValue(ClaudeModel model)
{
    for (const auto& [candidate, raw] : kModels)
        if (candidate == model)
            return raw;
    return {};
}

std::optional<ClaudeModel> claudeModelFromRawValue(std::string_view raw)
{
    for (const auto& [model, name] : kModels)
        if (name == raw)
            return model;
    return std::nullopt;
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

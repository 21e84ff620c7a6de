#include "VondrelCore/AI/OpenAIClient.h"

#include "VondrelCore/Records/RawValueTable.h"

#include <utility>

namespace vondrel {

namespace {
constexpr RawValueTable<OpenAIModel, 2> kModels{"OpenAIModel", {{
    {OpenAIModel::gpt4o, "gpt-4o"},
    {OpenAIModel::gpt4oMini, "gpt-4o-mini"},
}}};
}

std::string_view rawValue(OpenAIModel model)
{
    return kModels.rawValue(model);
}

std::optional<OpenAIModel> openAIModelFromRawValue(std::string_view raw)
{
    return kModels.fromRawValue(raw);
}

OpenAIClient::OpenAIClient(Configuration configuration, OpenAIModel defaultModel)
    : configuration_(std::move(configuration))
    , defaultModel_(defaultModel)
{
}

std::string OpenAIClient::generate(const std::string&, const std::string&, int)
{
    throw TextGenerationUnavailableError("OpenAI requests are not available in this build yet.");
}

} // namespace vondrel

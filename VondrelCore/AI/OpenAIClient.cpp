#include "VondrelCore/AI/OpenAIClient.h"

#include <utility>

namespace vondrel {

std::string_view rawValue(OpenAIModel model)
{
    return model == OpenAIModel::gpt4o ? "gpt-4o" : "gpt-4o-mini";
}

std::optional<OpenAIModel> openAIModelFromRawValue(std::string_view raw)
{
    if (raw == "gpt-4o")
        return OpenAIModel::gpt4o;
    if (raw == "gpt-4o-mini")
        return OpenAIModel::gpt4oMini;
    return std::nullopt;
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

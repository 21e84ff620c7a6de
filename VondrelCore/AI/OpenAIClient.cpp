#include "VondrelCore/AI/OpenAIClient.h"

#include <utility>

namespace vondrel {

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

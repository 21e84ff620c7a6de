#include "VondrelCore/AI/ClaudeClient.h"

#include <utility>

namespace vondrel {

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

#include "VondrelCore/AI/ClaudeClient.h"

#include "Platform/Concurrency/Clock.h"
#include "Platform/Net/HttpClient.h"
#include "VondrelCore/AI/CloudExchange.h"

#include <utility>

namespace vondrel {

namespace {

platform::HttpRequest makeClaudeRequest(const ClaudeClient::Configuration& configuration, ClaudeModel model,
    const std::string& system, const std::vector<ClaudeMessage>& messages, int maxTokens, bool promptCaching)
{
    platform::HttpRequest request;
    request.method = "POST";
    request.url = CloudExchange::endpoint(configuration.baseURL, "v1/messages");
    request.timeout = std::chrono::seconds(60);
    request.headers.add("content-type", "application/json");
    if (configuration.apiKey.starts_with(ClaudeClient::oauthTokenPrefix))
        request.headers.add("authorization", "Bearer " + configuration.apiKey);
    else
        request.headers.add("x-api-key", configuration.apiKey);
    request.headers.add("anthropic-version", configuration.anthropicVersion);
    request.headers.add("anthropic-no-training", "true");
    if (promptCaching)
        request.headers.add("anthropic-beta", "prompt-caching-2024-07-31");

    platform::Json body = platform::Json::object();
    body["model"] = std::string(rawValue(model));
    body["max_tokens"] = maxTokens;
    body["messages"] = messages;
    if (promptCaching) {
        body["system"] = platform::Json::array(
            {{{"type", "text"}, {"text", system}, {"cache_control", {{"type", "ephemeral"}}}}});
    } else if (!system.empty()) {
        body["system"] = system;
    }
    request.body = platform::writeJson(body, {.escapeSlashes = false});
    return request;
}

ClaudeResponse parseClaudeReply(const std::string& body)
{
    const auto reply = CloudExchange::parseObject(body);
    if (!reply)
        throw ClaudeAPIError::decodingError("Top-level JSON not an object");

    ClaudeResponse response;
    const auto content = reply->find("content");
    if (content != reply->end() && content->is_array()) {
        for (const auto& block : *content) {
            if (block.is_object() && CloudExchange::optionalString(block, "type") == "text") {
                response.text = CloudExchange::optionalString(block, "text").value_or("");
                break;
            }
        }
    }
    const auto usage = reply->find("usage");
    if (usage == reply->end() || !usage->is_object())
        throw ClaudeAPIError::decodingError("Missing usage");
    response.usage.inputTokens = CloudExchange::integerOrZero(*usage, "input_tokens");
    response.usage.outputTokens = CloudExchange::integerOrZero(*usage, "output_tokens");
    response.usage.cacheCreationInputTokens = CloudExchange::optionalInteger(*usage, "cache_creation_input_tokens");
    response.usage.cacheReadInputTokens = CloudExchange::optionalInteger(*usage, "cache_read_input_tokens");
    response.stopReason = CloudExchange::optionalString(*reply, "stop_reason");
    return response;
}

} // namespace

ClaudeClient::ClaudeClient(Configuration configuration, ClaudeModel defaultModel,
    std::shared_ptr<platform::HttpClient> session, std::shared_ptr<platform::Clock> clock)
    : configuration_(std::move(configuration))
    , defaultModel_(defaultModel)
    , session_(session ? std::move(session) : platform::HttpClient::shared())
    , clock_(clock ? std::move(clock) : platform::Clock::system())
{
}

ClaudeResponse ClaudeClient::send(ClaudeModel model, const std::string& system,
    const std::vector<ClaudeMessage>& messages, int maxTokens, bool promptCaching) const
{
    if (configuration_.apiKey.empty())
        throw ClaudeAPIError::missingAPIKey();
    const auto request = makeClaudeRequest(configuration_, model, system, messages, maxTokens, promptCaching);
    const auto response = CloudExchange::sendWithRetries(
        *session_, *clock_, request, [](int status) { return status == 429 || status == 529; });
    if (!response.isSuccess())
        throw ClaudeAPIError::httpError(response.status, CloudExchange::bodyText(response.body));
    return parseClaudeReply(response.body);
}

std::string ClaudeClient::generate(const std::string& system, const std::string& prompt, int maxTokens)
{
    return send(defaultModel_, system, {ClaudeMessage{ClaudeMessage::Role::user, prompt}}, maxTokens, true).text;
}

} // namespace vondrel

/*
 * Builds a chat completions request, has CloudExchange post it with retries, and takes the text,
 * finish reason and token counts from the reply. send fixes the order: key check, request,
 * exchange, status check, parsing, so the parser meets only bodies of successful replies. generate
 * runs the same path with the default model.
 */
#include "VondrelCore/AI/OpenAIClient.h"

#include "Platform/Concurrency/Clock.h"
#include "Platform/Net/HttpClient.h"
#include "VondrelCore/AI/CloudExchange.h"

#include <utility>

namespace vondrel {

namespace {

platform::HttpRequest makeOpenAIRequest(const OpenAIClient::Configuration& configuration, OpenAIModel model,
    const std::string& system, const std::vector<OpenAIMessage>& messages, int maxTokens)
{
    platform::HttpRequest request;
    request.method = "POST";
    request.url = CloudExchange::endpoint(configuration.baseURL, "v1/chat/completions");
    request.timeout = std::chrono::seconds(60);
    request.headers.add("Content-Type", "application/json");
    request.headers.add("Authorization", "Bearer " + configuration.apiKey);

    // The API reads messages in array order, so the system text has to be added before the
    // conversation. With a system text and two messages the array holds three entries.
    platform::Json sent = platform::Json::array();
    if (!system.empty())
        sent.push_back(OpenAIMessage{OpenAIMessage::Role::system, system});
    for (const auto& message : messages)
        sent.push_back(message);
    platform::Json body = platform::Json::object();
    body["model"] = std::string(rawValue(model));
    body["max_tokens"] = maxTokens;
    body["messages"] = std::move(sent);
    // A "/" in a prompt goes out plain instead of as "\/"; JSON gives both the same meaning.
    request.body = platform::writeJson(body, {.escapeSlashes = false});
    return request;
}

OpenAIResponse parseOpenAIReply(const std::string& body)
{
    const auto reply = CloudExchange::parseObject(body);
    if (!reply)
        throw OpenAIAPIError::decodingError("Top-level JSON not an object");

    OpenAIResponse response;
    const auto choices = reply->find("choices");
    // Choices that are missing, empty or of another type raise no error: the text stays empty and
    // the finish reason absent. The emptiness test must precede front(), which needs at least one
    // element.
    if (choices != reply->end() && choices->is_array() && !choices->empty() && choices->front().is_object()) {
        const auto& choice = choices->front();
        const auto message = choice.find("message");
        if (message != choice.end() && message->is_object())
            response.text = CloudExchange::optionalString(*message, "content").value_or("");
        response.finishReason = CloudExchange::optionalString(choice, "finish_reason");
    }
    // Usage is mandatory, unlike the choices: a reply that has text but no usage object throws,
    // and its text is lost with it.
    const auto usage = reply->find("usage");
    if (usage == reply->end() || !usage->is_object())
        throw OpenAIAPIError::decodingError("Missing usage");
    response.usage.promptTokens = CloudExchange::integerOrZero(*usage, "prompt_tokens");
    response.usage.completionTokens = CloudExchange::integerOrZero(*usage, "completion_tokens");
    response.usage.totalTokens = CloudExchange::integerOrZero(*usage, "total_tokens");
    return response;
}

} // namespace

OpenAIClient::OpenAIClient(Configuration configuration, OpenAIModel defaultModel,
    std::shared_ptr<platform::HttpClient> session, std::shared_ptr<platform::Clock> clock)
    : configuration_(std::move(configuration))
    , defaultModel_(defaultModel)
    , session_(session ? std::move(session) : platform::HttpClient::shared())
    , clock_(clock ? std::move(clock) : platform::Clock::system())
{
}

OpenAIResponse OpenAIClient::send(
    OpenAIModel model, const std::string& system, const std::vector<OpenAIMessage>& messages, int maxTokens) const
{
    // Only an empty key is caught here; a wrong one is sent and its refusal surfaces as an
    // httpError.
    if (configuration_.apiKey.empty())
        throw OpenAIAPIError::missingAPIKey();
    const auto request = makeOpenAIRequest(configuration_, model, system, messages, maxTokens);
    // The predicate picks the statuses to repeat. A 503, for instance, is returned after its first
    // attempt and fails the check below.
    const auto response
        = CloudExchange::sendWithRetries(*session_, *clock_, request, [](int status) { return status == 429; });
    if (!response.isSuccess())
        throw OpenAIAPIError::httpError(response.status, CloudExchange::bodyText(response.body));
    return parseOpenAIReply(response.body);
}

std::string OpenAIClient::generate(const std::string& system, const std::string& prompt, int maxTokens)
{
    return send(defaultModel_, system, {OpenAIMessage{OpenAIMessage::Role::user, prompt}}, maxTokens).text;
}

} // namespace vondrel

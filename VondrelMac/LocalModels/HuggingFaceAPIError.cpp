/*
 * Builds the errors for Hub answers that yield no GGUF file. The factories compose the what() text
 * and keep the raw body or repository as payload, from which description() writes the log form.
 */
#include "VondrelMac/LocalModels/HuggingFaceAPIError.h"

#include "Platform/Values/Json.h"

namespace vondrel {

HuggingFaceAPIError::HuggingFaceAPIError(Kind kind, std::string text, int statusCode, std::string payload)
    : std::runtime_error(std::move(text))
    , kind_(kind)
    , statusCode_(statusCode)
    , payload_(std::move(payload))
{
}

HuggingFaceAPIError HuggingFaceAPIError::httpError(int statusCode, std::string body)
{
    // The text is composed before body is moved into the payload. Status 503 with body "busy"
    // gives "HF API error 503: busy".
    std::string text = "HF API error " + std::to_string(statusCode) + ": " + body;
    return {Kind::httpError, std::move(text), statusCode, std::move(body)};
}

HuggingFaceAPIError HuggingFaceAPIError::modelNotFound(std::string repoID)
{
    std::string text = "Model not found: " + repoID;
    // The status code stays 0 here; the kind alone tells that the model was not found.
    return {Kind::modelNotFound, std::move(text), 0, std::move(repoID)};
}

HuggingFaceAPIError HuggingFaceAPIError::invalidResponse() { return {Kind::invalidResponse, "Invalid response from Hugging Face"}; }

HuggingFaceAPIError HuggingFaceAPIError::noGGUFFiles() { return {Kind::noGGUFFiles, "No GGUF model files found"}; }

std::string HuggingFaceAPIError::description() const
{
    // Quoted and escaped as a JSON string is.
    const auto quoted = [](const std::string& text) { return platform::writeJson(platform::Json(text), {.escapeSlashes = false}); };
    switch (kind_) {
    case Kind::httpError:
        return "httpError(statusCode: " + std::to_string(statusCode_) + ", body: " + quoted(payload_) + ")";
    case Kind::modelNotFound:
        return "modelNotFound(" + quoted(payload_) + ")";
    case Kind::invalidResponse:
        return "invalidResponse";
    // This kind leaves the switch for the return below it, so the function also returns a value
    // after the switch.
    case Kind::noGGUFFiles:
        break;
    }
    return "noGGUFFiles";
}

} // namespace vondrel

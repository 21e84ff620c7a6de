#pragma once

#include <stdexcept>
#include <string>

namespace vondrel {

// Answers of the Hub's model-info endpoint that give no GGUF file; what() is
// the text shown to the user.
class HuggingFaceAPIError : public std::runtime_error {
public:
    enum class Kind {
        httpError,
        modelNotFound,
        invalidResponse,
        noGGUFFiles
    };

    static HuggingFaceAPIError httpError(int statusCode, std::string body);
    static HuggingFaceAPIError modelNotFound(std::string repoID);
    static HuggingFaceAPIError invalidResponse();
    static HuggingFaceAPIError noGGUFFiles();

    Kind kind() const { return kind_; }
    int statusCode() const { return statusCode_; }
    // The body of an httpError, the repository of modelNotFound.
    const std::string& payload() const { return payload_; }

    // The value as code would write it, for logs: modelNotFound("owner/repo").
    std::string description() const;

private:
    HuggingFaceAPIError(Kind kind, std::string text, int statusCode = 0, std::string payload = {});

    Kind kind_;
    int statusCode_;
    std::string payload_;
};

} // namespace vondrel

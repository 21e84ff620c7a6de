#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace zerrant::DownloadUtils {

// The stage a progress report belongs to.
struct DownloadPhase {
    enum class Kind {
        listing,
        downloading,
        compiling
    };
    Kind kind = Kind::listing;
    int64_t completedFiles = 0; // downloading
    int64_t totalFiles = 0;     // downloading
    std::string modelName;      // compiling
    static DownloadPhase listing() { return {}; }
    static DownloadPhase downloading(int64_t completed, int64_t total) { return {Kind::downloading, completed, total, {}}; }
    static DownloadPhase compiling(std::string name) { return {Kind::compiling, 0, 0, std::move(name)}; }
    bool operator==(const DownloadPhase&) const = default;
};

// Downloads fill 0 … 0.5 and loading 0.5 … 1 (a sub-folder download alone 0 … 1).
struct DownloadProgress {
    double fractionCompleted = 0;
    DownloadPhase phase;
    bool operator==(const DownloadProgress&) const = default;
};

// May be called from the transfer as well as from the caller's thread.
using ProgressHandler = std::function<void(const DownloadProgress&)>;

struct DownloadConfig {
    double timeout = 1800;
};

enum class HuggingFaceDownloadErrorKind {
    rateLimited,
    downloadFailed,
    modelNotFound,
    htmlErrorResponse,
    invalidResponse,
    unsafePath
};

class HuggingFaceDownloadError : public platform::KindedError<HuggingFaceDownloadError, HuggingFaceDownloadErrorKind> {
public:
    static HuggingFaceDownloadError rateLimited(int statusCode, const std::string& message)
    {
        return {Kind::rateLimited, message, "Hugging Face rate limit encountered: " + message, statusCode};
    }
    static HuggingFaceDownloadError downloadFailed(const std::string& path, const std::string& underlying)
    {
        return {Kind::downloadFailed, path, "Failed to download " + path + ": " + underlying};
    }
    static HuggingFaceDownloadError modelNotFound(const std::string& path)
    {
        return {Kind::modelNotFound, path, "Model file not found: " + path};
    }
    static HuggingFaceDownloadError htmlErrorResponse(const std::string& path, const std::string& snippet)
    {
        return {Kind::htmlErrorResponse, path,
            "HuggingFace returned HTML instead of JSON for " + path + " (rate limit or server issue): " + snippet};
    }
    static HuggingFaceDownloadError invalidResponse()
    {
        return {Kind::invalidResponse, {}, "Received an invalid response from Hugging Face."};
    }
    // A listed path that would land outside its folder.
    static HuggingFaceDownloadError unsafePath(const std::string& path)
    {
        return {Kind::unsafePath, path, "Refused the listed path \"" + path + "\": it would leave the model folder."};
    }

    int statusCode() const { return statusCode_; }

    static constexpr platform::RawValueTable<Kind, 6> kindNames{"HuggingFaceDownloadError", {{
                                                                                                {Kind::rateLimited, "rateLimited"},
                                                                                                {Kind::downloadFailed, "downloadFailed"},
                                                                                                {Kind::modelNotFound, "modelNotFound"},
                                                                                                {Kind::htmlErrorResponse, "htmlErrorResponse"},
                                                                                                {Kind::invalidResponse, "invalidResponse"},
                                                                                                {Kind::unsafePath, "unsafePath"},
                                                                                            }}};

private:
    HuggingFaceDownloadError(Kind kind, std::string message, const std::string& text, int statusCode = 0)
        : KindedError(kind, std::move(message), text)
        , statusCode_(statusCode)
    {
    }
    int statusCode_ = 0;
};

enum class ModelFileErrorKind {
    fileNoSuchFile,
    fileReadCorruptFile
};

// A model folder that is missing or malformed, with its path.
class ModelFileError : public platform::KindedError<ModelFileError, ModelFileErrorKind> {
public:
    ModelFileError(Kind kind, std::filesystem::path path, const std::string& description)
        : KindedError(kind, description, description)
        , path_(std::move(path))
    {
    }
    const std::filesystem::path& path() const { return path_; }

    static constexpr platform::RawValueTable<Kind, 2> kindNames{"ModelFileError", {{
                                                                                      {Kind::fileNoSuchFile, "fileNoSuchFile"},
                                                                                      {Kind::fileReadCorruptFile, "fileReadCorruptFile"},
                                                                                  }}};

private:
    std::filesystem::path path_;
};

} // namespace zerrant::DownloadUtils

#pragma once

#include "Platform/Net/HttpClient.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondrel {

// The small Hub client that finds the GGUF file of a catalogue model: a
// repository's file listing from the model-info endpoint, the preferred
// quantization among its GGUF files, and a file's download URL. Its calls
// block and may come from any thread; HttpError (no answer) and
// HuggingFaceAPIError (an answer without a usable file) are thrown.
class HuggingFaceAPI {
public:
    struct ModelFile {
        // The path in the repository, as listed.
        std::string filename;
        // From the listing; 0 when it gives none.
        int64_t sizeBytes = 0;
        std::string repoID;

        bool operator==(const ModelFile&) const = default;
    };

    struct Options {
        // The Hub's web address.
        std::string endpoint;
        // platform::HubClient::accessToken(), asked at each listing, when unset.
        std::optional<std::string> token;
        // HttpClient::shared() when null.
        std::shared_ptr<const platform::HttpClient> http;
    };

    // Markers of the preferred quantizations, best first (case-sensitive).
    static constexpr std::array<std::string_view, 8> quantizationPreferences = {
        "Q4_K_M", "Q4_K_S", "q4_k_m", "Q5_K_M", "Q5_K_S", "Q8_0", "Q6_K", "Q3_K_M"};

    HuggingFaceAPI();
    explicit HuggingFaceAPI(Options options);

    // The endpoint with a final "/".
    const std::string& hubBase() const { return hubBase_; }
    std::optional<std::string> token() const;
    void setToken(std::optional<std::string> token);

    // The repository's files whose names end in ".gguf", in listing order.
    std::vector<ModelFile> fetchGGUFFiles(const std::string& repoID) const;
    // The first file with the first marker that any file carries; without
    // one, the smallest file (the first listed among equals).
    ModelFile findBestGGUF(const std::string& repoID) const;
    static ModelFile preferredFile(const std::vector<ModelFile>& files);

    std::string downloadURL(const std::string& repoID, const std::string& filename) const;
    std::string downloadURL(const ModelFile& file) const { return downloadURL(file.repoID, file.filename); }

private:
    // hubBase without its final "/", as the Hub's addresses take it.
    std::string_view endpoint() const;

    std::string hubBase_;
    std::shared_ptr<const platform::HttpClient> http_;
    mutable std::mutex mutex_;
    std::optional<std::string> token_;
};

} // namespace vondrel

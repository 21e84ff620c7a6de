#pragma once

#include "VondrelMac/LocalModels/ModelBenchmarks.h"
#include "VondrelMac/LocalModels/ModelCapabilities.h"
#include "VondrelMac/LocalModels/ModelTag.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vondrel {

// A catalogue entry: the cloud model, or a local model that is one GGUF file
// from the Hub run by the local inference server.
struct LocalModel {
    std::string id;
    std::string name;
    // The maker, shown with the name.
    std::string provider;
    // The symbol shown for the maker.
    std::string providerIcon;
    std::string parameterCount;
    std::string quantization;
    double downloadSizeGB = 0;
    int64_t ramRequiredGB = 0;
    std::string description;
    // "YYYY-MM", compared as text.
    std::string releaseDate;
    std::string license;
    ModelCapabilities capabilities;
    ModelBenchmarks benchmarks;
    std::vector<ModelTag> tags;
    // "owner/repository"; empty for the cloud model.
    std::string huggingFaceRepo;
    // The GGUF file in the repository; when absent the best one is looked up.
    std::optional<std::string> huggingFaceFilename;
    // Context length in tokens.
    int64_t contextWindow = 0;
    bool isCloudModel = false;

    bool operator==(const LocalModel&) const = default;
};

// The catalogue identifier of the cloud entry, which selects the Anthropic API.
inline constexpr const char* kCloudModelID = "claude-sonnet";

} // namespace vondrel

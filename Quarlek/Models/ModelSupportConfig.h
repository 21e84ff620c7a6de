#pragma once

#include "Platform/Values/Json.h"
#include "Quarlek/Models/DeviceSupport.h"

#include <string>
#include <string_view>
#include <vector>

namespace quarlek {

// The supported, disabled and default model folders per device family, as a
// model repository's "config.json" states them or the built-in table does.
struct ModelSupportConfig {
    ModelSupportConfig() = default;
    // With `includeFallback`, a table whose name is part of the built-in
    // table's name is merged with it; then knownModels, defaultSupport and
    // every entry's disabled list are computed.
    ModelSupportConfig(std::string repoName, std::string repoVersion, std::vector<DeviceSupport> deviceSupports,
        bool includeFallback);

    std::string repoName;
    std::string repoVersion;
    std::vector<DeviceSupport> deviceSupports;
    // Every supported folder name of any entry, once, in order of first appearance.
    std::vector<std::string> knownModels;
    // For devices no entry matches: every known model, "openai_whisper-base" first choice.
    DeviceSupport defaultSupport;

    bool operator==(const ModelSupportConfig&) const = default;

    // The models of the entry with the longest identifier that starts the
    // device identifier (the first of equally long ones), else the default entry's.
    ModelSupport modelSupport(std::string_view deviceIdentifier) const;

    // The remote entries, each merged with the first fallback entry sharing
    // one of its identifiers, then the fallback entries sharing none.
    static std::vector<DeviceSupport> combineDeviceSupports(const std::vector<DeviceSupport>& remote,
        const std::vector<DeviceSupport>& fallback);

private:
    void computeDerived();
};

// {"name", "version", "device_support"}; reading merges with the built-in
// table as the constructor does with includeFallback. Throws platform::JsonError.
void to_json(platform::Json& json, const ModelSupportConfig& config);
void from_json(const platform::Json& json, ModelSupportConfig& config);

} // namespace quarlek

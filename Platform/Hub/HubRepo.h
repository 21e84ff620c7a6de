#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class HubRepoType { model, dataset, space };

std::string_view rawValue(HubRepoType type);
std::optional<HubRepoType> hubRepoTypeFromRawValue(std::string_view raw);

// A repository on the Hub: an identifier "organisation/name" (or a bare
// "name") and its kind.
struct HubRepo {
    std::string id;
    HubRepoType type = HubRepoType::model;

    // "model veskarlabs/quarlek-coreml", for log lines and messages.
    std::string description() const;

    bool operator==(const HubRepo&) const = default;
};

} // namespace platform

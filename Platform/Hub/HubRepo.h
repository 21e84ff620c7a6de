#pragma once

#include "Platform/Values/RawValueTable.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The public Hub.
inline constexpr std::string_view defaultHubEndpoint = "https://huggingface.co";

enum class HubRepoType {
    model,
    dataset,
    space
};

constexpr RawValueTable<HubRepoType, 3> rawValueTable(HubRepoType)
{
    return {"HubRepoType", {{
        {HubRepoType::model, "model"},
        {HubRepoType::dataset, "dataset"},
        {HubRepoType::space, "space"},
    }}};
}

// A repository on the Hub: an identifier "organisation/name" (or a bare
// "name") and its kind.
struct HubRepo {
    std::string id;
    HubRepoType type = HubRepoType::model;

    // "model veskarlabs/quarlek-coreml", for log lines and messages.
    std::string description() const;
    // "models", "datasets" or "spaces": the kind's part of the Hub's API
    // addresses and of a local copy's folder.
    std::string_view kindFolder() const;

    // The Hub's addresses of the repository: the one place they are spelled.
    // The texts are joined as given (a caller escapes what needs it; an
    // endpoint's trailing "/" is kept).
    // endpoint/[datasets/|spaces/]id: its page, where a user signs in and
    // accepts its conditions.
    std::string pageUrl(std::string_view endpoint) const;
    // pageUrl/resolve/revision: where its files are.
    std::string contentRoot(std::string_view endpoint, std::string_view revision = "main") const;
    // contentRoot/path: one file's content.
    std::string fileUrl(std::string_view endpoint, std::string_view path, std::string_view revision = "main") const;
    // endpoint/api/<kindFolder>/id: its metadata; listings lie below.
    std::string apiUrl(std::string_view endpoint) const;

    bool operator==(const HubRepo&) const = default;
};

} // namespace platform

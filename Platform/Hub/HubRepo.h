#pragma once

#include "Platform/Values/RawValueTable.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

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

    bool operator==(const HubRepo&) const = default;
};

} // namespace platform

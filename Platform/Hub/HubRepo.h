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

namespace HubRepoTypes {
inline constexpr RawValueTable<HubRepoType, 3> rawValues{"HubRepoType", {{
                                                                            {HubRepoType::model, "model"},
                                                                            {HubRepoType::dataset, "dataset"},
                                                                            {HubRepoType::space, "space"},
                                                                        }}};
inline constexpr auto allCases = rawValues.allCases();
} // namespace HubRepoTypes

inline std::string_view rawValue(HubRepoType type) { return HubRepoTypes::rawValues.rawValue(type); }
inline std::optional<HubRepoType> hubRepoTypeFromRawValue(std::string_view raw)
{
    return HubRepoTypes::rawValues.fromRawValue(raw);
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

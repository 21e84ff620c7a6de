#pragma once

#include "Platform/Values/Json.h"
#include "Platform/Values/RawValueTable.h"

#include <optional>
#include <string_view>

namespace vondrel {

// What kind of traffic one logged request is. The raw value is what the log
// stores and exports; the display name is what the user reads.
enum class NetworkCategory {
    modelDownload,
    aiInference,
    icloudSync,
    cloudkitSync,
    updateCheck,
    blocked,
    anomaly
};

namespace NetworkCategories {
inline constexpr platform::RawValueTable<NetworkCategory, 7> rawValues{"NetworkCategory", {{
                                                                                              {NetworkCategory::modelDownload, "model-download"},
                                                                                              {NetworkCategory::aiInference, "ai-inference"},
                                                                                              {NetworkCategory::icloudSync, "icloud-sync"},
                                                                                              {NetworkCategory::cloudkitSync, "cloudkit-sync"},
                                                                                              {NetworkCategory::updateCheck, "update-check"},
                                                                                              {NetworkCategory::blocked, "blocked"},
                                                                                              {NetworkCategory::anomaly, "anomaly"},
                                                                                          }}};
inline constexpr auto allCases = rawValues.allCases();
} // namespace NetworkCategories

inline std::string_view rawValue(NetworkCategory category) { return NetworkCategories::rawValues.rawValue(category); }
inline std::optional<NetworkCategory> networkCategoryFromRawValue(std::string_view raw)
{
    return NetworkCategories::rawValues.fromRawValue(raw);
}

std::string_view displayName(NetworkCategory category);
// A symbol name of the icon set the screens draw from.
std::string_view iconName(NetworkCategory category);

inline void to_json(platform::Json& json, NetworkCategory category) { json = std::string(rawValue(category)); }
// Only one of the seven raw values; throws platform::JsonError otherwise.
inline void from_json(const platform::Json& json, NetworkCategory& category)
{
    category = NetworkCategories::rawValues.decode(json);
}

} // namespace vondrel

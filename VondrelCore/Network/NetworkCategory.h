#pragma once

#include "VondrelCore/Support/RawValues.h"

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

constexpr platform::RawValueTable<NetworkCategory, 7> rawValueTable(NetworkCategory)
{
    return {"NetworkCategory", {{
        {NetworkCategory::modelDownload, "model-download"},
        {NetworkCategory::aiInference, "ai-inference"},
        {NetworkCategory::icloudSync, "icloud-sync"},
        {NetworkCategory::cloudkitSync, "cloudkit-sync"},
        {NetworkCategory::updateCheck, "update-check"},
        {NetworkCategory::blocked, "blocked"},
        {NetworkCategory::anomaly, "anomaly"},
    }}};
}

std::string_view displayName(NetworkCategory category);
// A symbol name of the icon set the screens draw from.
std::string_view iconName(NetworkCategory category);

} // namespace vondrel

/*
 * Maps each network category to the text a user reads and to the icon shown with it, through two
 * independent switches that keep no state.
 */
#include "VondrelCore/Network/NetworkCategory.h"

namespace vondrel {

std::string_view displayName(NetworkCategory category)
{
    switch (category) {
    case NetworkCategory::modelDownload: return "Model Download";
    case NetworkCategory::aiInference: return "AI Inference";
    case NetworkCategory::icloudSync: return "iCloud Sync";
    case NetworkCategory::cloudkitSync: return "CloudKit Sync";
    case NetworkCategory::updateCheck: return "Update Check";
    case NetworkCategory::blocked: return "Blocked";
    case NetworkCategory::anomaly: return "Anomaly";
    }
    // Reached only by a value outside the enumerators, such as a cast integer. With no default
    // case, a compiler can warn when a new category lacks its text.
    return {};
}

std::string_view iconName(NetworkCategory category)
{
    switch (category) {
    case NetworkCategory::modelDownload: return "arrow.down.circle";
    case NetworkCategory::aiInference: return "brain";
    case NetworkCategory::icloudSync: return "icloud";
    case NetworkCategory::cloudkitSync: return "cloud";
    case NetworkCategory::updateCheck: return "arrow.triangle.2.circlepath";
    case NetworkCategory::blocked: return "hand.raised.fill";
    case NetworkCategory::anomaly: return "exclamationmark.triangle.fill";
    }
    return {};
}

} // namespace vondrel

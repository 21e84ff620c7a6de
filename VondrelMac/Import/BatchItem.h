#pragma once

#include "Platform/Values/RawValueTable.h"
#include "Platform/Values/Uuid.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vondrel {

// One file of a folder import's queue; in memory only.
struct BatchItem {
    enum class Status {
        pending,
        copying,
        transcribing,
        summarizing,
        done,
        error
    };

    platform::Uuid id;
    std::filesystem::path sourceURL;
    // The source's own name: shown in the panel and the title's source.
    std::string fileName;
    Status status = Status::pending;
    // The library entry made for the file, once its copy exists.
    std::optional<platform::Uuid> recordingID;
    // Why the item ended in error.
    std::optional<std::string> errorMessage;

    bool operator==(const BatchItem&) const = default;
};

namespace BatchItemStatuses {
inline constexpr platform::RawValueTable<BatchItem::Status, 6> rawValues{"BatchItem.Status",
    {{
        {BatchItem::Status::pending, "pending"},
        {BatchItem::Status::copying, "copying"},
        {BatchItem::Status::transcribing, "transcribing"},
        {BatchItem::Status::summarizing, "summarizing"},
        {BatchItem::Status::done, "done"},
        {BatchItem::Status::error, "error"},
    }}};
inline constexpr auto allCases = rawValues.allCases();
} // namespace BatchItemStatuses

inline std::string_view rawValue(BatchItem::Status status) { return BatchItemStatuses::rawValues.rawValue(status); }
inline std::optional<BatchItem::Status> batchItemStatusFromRawValue(std::string_view raw)
{
    return BatchItemStatuses::rawValues.fromRawValue(raw);
}

} // namespace vondrel

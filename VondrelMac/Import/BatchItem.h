#pragma once

#include "Platform/Values/Uuid.h"
#include "VondrelCore/Support/RawValues.h"

#include <filesystem>
#include <optional>
#include <string>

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

constexpr platform::RawValueTable<BatchItem::Status, 6> rawValueTable(BatchItem::Status)
{
    return {"BatchItem.Status", {{
        {BatchItem::Status::pending, "pending"},
        {BatchItem::Status::copying, "copying"},
        {BatchItem::Status::transcribing, "transcribing"},
        {BatchItem::Status::summarizing, "summarizing"},
        {BatchItem::Status::done, "done"},
        {BatchItem::Status::error, "error"},
    }}};
}

} // namespace vondrel

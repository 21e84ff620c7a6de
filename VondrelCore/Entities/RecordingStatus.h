#pragma once

#include "Platform/Values/Json.h"
#include "Platform/Values/RawValueTable.h"

#include <optional>
#include <string_view>

namespace vondrel {

// The processing stage of a stored recording.
enum class RecordingStatus {
    recording,
    transcribing,
    diarizing,
    ready,
    failed,
    incomplete
};

namespace RecordingStatuses {
inline constexpr platform::RawValueTable<RecordingStatus, 6> rawValues{"RecordingStatus", {{
                                                                                              {RecordingStatus::recording, "recording"},
                                                                                              {RecordingStatus::transcribing, "transcribing"},
                                                                                              {RecordingStatus::diarizing, "diarizing"},
                                                                                              {RecordingStatus::ready, "ready"},
                                                                                              {RecordingStatus::failed, "failed"},
                                                                                              {RecordingStatus::incomplete, "incomplete"},
                                                                                          }}};
inline constexpr auto allCases = rawValues.allCases();
} // namespace RecordingStatuses

inline std::string_view rawValue(RecordingStatus status) { return RecordingStatuses::rawValues.rawValue(status); }
// Exact raw values only: "Ready" or "" give nothing.
inline std::optional<RecordingStatus> recordingStatusFromRawValue(std::string_view raw)
{
    return RecordingStatuses::rawValues.fromRawValue(raw);
}

inline void to_json(platform::Json& json, RecordingStatus status) { json = std::string(rawValue(status)); }
// Throws platform::JsonError (data corrupted) for any other string.
inline void from_json(const platform::Json& json, RecordingStatus& status)
{
    status = RecordingStatuses::rawValues.decode(json);
}

} // namespace vondrel

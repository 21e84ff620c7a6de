#pragma once

#include "Platform/Values/Json.h"

#include <optional>
#include <string_view>

namespace vondrel {

// The processing stage of a stored recording.
enum class RecordingStatus { recording, transcribing, diarizing, ready, failed, incomplete };

std::string_view rawValue(RecordingStatus status);
// Exact raw values only: "Ready" or "" give nothing.
std::optional<RecordingStatus> recordingStatusFromRawValue(std::string_view raw);

void to_json(platform::Json& json, RecordingStatus status);
// Throws platform::JsonError (data corrupted) for any other string.
void from_json(const platform::Json& json, RecordingStatus& status);

} // namespace vondrel

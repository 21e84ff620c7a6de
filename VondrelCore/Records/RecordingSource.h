#pragma once

#include "Platform/Values/Json.h"

#include <optional>
#include <string_view>

namespace vondrel {

// How the audio of a recording was obtained; stored as its raw value.
enum class RecordingSource { macSystem, iosMic, iosPhoneCall, upload };

std::string_view rawValue(RecordingSource source);
std::optional<RecordingSource> recordingSourceFromRawValue(std::string_view raw);

void to_json(platform::Json& json, RecordingSource source);
// Only a string equal to one of the four raw values; throws
// platform::JsonError otherwise.
void from_json(const platform::Json& json, RecordingSource& source);

} // namespace vondrel

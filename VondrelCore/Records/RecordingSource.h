#pragma once

#include "Platform/Values/Json.h"
#include "Platform/Values/RawValueTable.h"

#include <optional>
#include <string_view>

namespace vondrel {

// How the audio of a recording was obtained; stored as its raw value.
enum class RecordingSource {
    macSystem,
    iosMic,
    iosPhoneCall,
    upload
};

namespace RecordingSources {
inline constexpr platform::RawValueTable<RecordingSource, 4> rawValues{"RecordingSource", {{
                                                                                              {RecordingSource::macSystem, "macSystem"},
                                                                                              {RecordingSource::iosMic, "iosMic"},
                                                                                              {RecordingSource::iosPhoneCall, "iosPhoneCall"},
                                                                                              {RecordingSource::upload, "upload"},
                                                                                          }}};
inline constexpr auto allCases = rawValues.allCases();
} // namespace RecordingSources

inline std::string_view rawValue(RecordingSource source) { return RecordingSources::rawValues.rawValue(source); }
inline std::optional<RecordingSource> recordingSourceFromRawValue(std::string_view raw)
{
    return RecordingSources::rawValues.fromRawValue(raw);
}

inline void to_json(platform::Json& json, RecordingSource source) { json = std::string(rawValue(source)); }
// Only a string equal to one of the four raw values; throws
// platform::JsonError otherwise.
inline void from_json(const platform::Json& json, RecordingSource& source)
{
    source = RecordingSources::rawValues.decode(json);
}

} // namespace vondrel

/*
 * Converts a RecordingSource to its stored string and back, for plain callers and for JSON alike,
 * through one constant table, so both directions agree on each name.
 */
#include "VondrelCore/Records/RecordingSource.h"

#include "VondrelCore/Records/RawValueTable.h"

namespace vondrel {

namespace {

// The strings are what stored JSON holds, so changing one stops older data from matching. A new
// enumerator needs a row here, a larger size argument, and the same row in the header's
// rawValueTable.
constexpr RawValueTable<RecordingSource, 4> kRawValues{"RecordingSource",
                                                       {{
                                                           {RecordingSource::macSystem, "macSystem"},
                                                           {RecordingSource::iosMic, "iosMic"},
                                                           {RecordingSource::iosPhoneCall, "iosPhoneCall"},
                                                           {RecordingSource::upload, "upload"},
                                                       }}};

} // namespace

std::string_view rawValue(RecordingSource source) { return kRawValues.rawValue(source); }

std::optional<RecordingSource> recordingSourceFromRawValue(std::string_view raw)
{
    return kRawValues.fromRawValue(raw);
}

void to_json(platform::Json& json, RecordingSource source) { json = std::string(rawValue(source)); }

void from_json(const platform::Json& json, RecordingSource& source) { source = kRawValues.decode(json); }

} // namespace vondrel

/*
 * Translates a recording's stage to and from its text form and its JSON form. One constant table
 * serves both directions, so what to_json writes is what from_json looks up.
 */
#include "VondrelCore/Entities/RecordingStatus.h"

#include "VondrelCore/Records/RawValueTable.h"

namespace vondrel {

namespace {

// The count 6 is part of the table's type, so a new stage needs its own row and a higher count,
// here and in the header's table, with the same text in both.
constexpr RawValueTable<RecordingStatus, 6> kRawValues{"RecordingStatus",
                                                       {{
                                                           {RecordingStatus::recording, "recording"},
                                                           {RecordingStatus::transcribing, "transcribing"},
                                                           {RecordingStatus::diarizing, "diarizing"},
                                                           {RecordingStatus::ready, "ready"},
                                                           {RecordingStatus::failed, "failed"},
                                                           {RecordingStatus::incomplete, "incomplete"},
                                                       }}};

} // namespace

std::string_view rawValue(RecordingStatus status) { return kRawValues.rawValue(status); }

// The optional result has room for text that names no stage; from_json takes the table's decode
// instead, which yields a plain status.
std::optional<RecordingStatus> recordingStatusFromRawValue(std::string_view raw)
{
    return kRawValues.fromRawValue(raw);
}

void to_json(platform::Json& json, RecordingStatus status) { json = std::string(rawValue(status)); }

void from_json(const platform::Json& json, RecordingStatus& status) { status = kRawValues.decode(json); }

} // namespace vondrel

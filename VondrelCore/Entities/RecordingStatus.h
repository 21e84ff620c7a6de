/*
 * Defines the stages of a recording and pairs each with its text in a table that can be built at
 * compile time.
 */
#pragma once

#include "VondrelCore/Support/RawValues.h"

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

// The argument's value is ignored: its type alone selects this overload, so any RecordingStatus
// gives the same six rows.
constexpr platform::RawValueTable<RecordingStatus, 6> rawValueTable(RecordingStatus)
{
    return {"RecordingStatus", {{
        {RecordingStatus::recording, "recording"},
        {RecordingStatus::transcribing, "transcribing"},
        {RecordingStatus::diarizing, "diarizing"},
        {RecordingStatus::ready, "ready"},
        {RecordingStatus::failed, "failed"},
        {RecordingStatus::incomplete, "incomplete"},
    }}};
}

} // namespace vondrel

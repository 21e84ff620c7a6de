#pragma once

#include "VondrelCore/Support/RawValues.h"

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

constexpr platform::RawValueTable<RecordingSource, 4> rawValueTable(RecordingSource)
{
    return {"RecordingSource", {{
        {RecordingSource::macSystem, "macSystem"},
        {RecordingSource::iosMic, "iosMic"},
        {RecordingSource::iosPhoneCall, "iosPhoneCall"},
        {RecordingSource::upload, "upload"},
    }}};
}

} // namespace vondrel

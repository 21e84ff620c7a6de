/*
 * Converts the plain value result to and from JSON through one field table that serves both
 * directions.
 */
#include "Quarlek/Records/TranscriptionResultStruct.h"

#include "Platform/Values/JsonFields.h"

namespace quarlek {
namespace {

using platform::jsonField;

// seekTime is the one std::optional member here, which is why it may be left out; turning another
// member into an optional would make its key optional too.
constexpr platform::JsonFields kTranscriptionResultStructFields{
    jsonField("text", &TranscriptionResultStruct::text),
    jsonField("segments", &TranscriptionResultStruct::segments),
    jsonField("language", &TranscriptionResultStruct::language),
    jsonField("timings", &TranscriptionResultStruct::timings),
    jsonField("seekTime", &TranscriptionResultStruct::seekTime),
};

} // namespace

void to_json(platform::Json& json, const TranscriptionResultStruct& result) { kTranscriptionResultStructFields.encode(json, result); }
void from_json(const platform::Json& json, TranscriptionResultStruct& result) { kTranscriptionResultStructFields.decode(json, result); }

} // namespace quarlek

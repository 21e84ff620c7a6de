/*
 * Converts a transcript chunk to and from JSON through one table of fields, shared by the tree
 * encoder, the direct text writer and the decoder, so that a key changed in the table changes for
 * all three. The range of turns travels as a two-element array and is checked on the way in.
 */
#include "VondrelCore/Retrieval/TranscriptChunk.h"

#include "Platform/Values/JsonError.h"
#include "Platform/Values/JsonFields.h"

namespace vondrel {

namespace {

using platform::Json;
using platform::jsonField;

Json encodeRange(const TranscriptChunk::TurnRange& range)
{
    return Json::array({range.lower, range.upper});
}

TranscriptChunk::TurnRange decodeRange(const Json& json)
{
    const auto bounds = platform::decodeValue<std::vector<int64_t>>(json);
    // The size is checked before either bound is indexed.
    if (bounds.size() != 2)
        throw platform::JsonError("Expected two bounds.");
    // Equal bounds pass because both ends are included: [4, 4] is a window of one turn, while [5,
    // 4] is refused.
    if (bounds[0] > bounds[1])
        throw platform::JsonError("The lower bound exceeds the upper bound.");
    return {bounds[0], bounds[1]};
}

constexpr platform::JsonFields kTranscriptChunkFields{
    jsonField("id", &TranscriptChunk::id),
    jsonField("recordingID", &TranscriptChunk::recordingID),
    jsonField("recordingTitle", &TranscriptChunk::recordingTitle),
    jsonField("recordingDate", &TranscriptChunk::recordingDate),
    jsonField("speakerName", &TranscriptChunk::speakerName),
    jsonField("text", &TranscriptChunk::text),
    jsonField("startTime", &TranscriptChunk::startTime),
    jsonField("turnIndices", &TranscriptChunk::turnIndices).codedWith(encodeRange, decodeRange),
};

} // namespace

void to_json(Json& json, const TranscriptChunk& chunk)
{
    kTranscriptChunkFields.encode(json, chunk);
}

void appendJson(std::string& out, const TranscriptChunk& chunk)
{
    kTranscriptChunkFields.append(out, chunk);
}

void from_json(const Json& json, TranscriptChunk& chunk)
{
    kTranscriptChunkFields.decode(json, chunk);
}

} // namespace vondrel

#pragma once

#include "Platform/Values/Json.h"
#include "Quarlek/Records/TranscriptionSegment.h"
#include "Quarlek/Records/TranscriptionTimings.h"
#include "Quarlek/Support/Locked.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarlek {

// The outcome of one transcription, shared by reference between the tasks
// that fill, adjust and read it. Each property has its own lock (see Locked);
// only one task at a time changes a given property in place.
class TranscriptionResult {
public:
    TranscriptionResult() = default;
    TranscriptionResult(std::string text, std::vector<TranscriptionSegment> segments, std::string language,
        TranscriptionTimings timings, std::optional<float> seekTime = std::nullopt);

    Locked<std::string> text;
    Locked<std::vector<TranscriptionSegment>> segments;
    // A code of Constants::languages.
    Locked<std::string> language;
    Locked<TranscriptionTimings> timings;
    // Set only on the result of one chunk: the chunk's start in the whole audio, in seconds.
    Locked<std::optional<float>> seekTime;

    // The word timings of all segments that have them, in segment order.
    std::vector<WordTiming> allWords() const;

    // One debug line per segment: "[Segment i] [start --> end] text".
    void logSegments() const;
    // The timings report at info level.
    void logTimings() const;

    // "seekTime" is always written, null when absent; all five keys are
    // required when read ("seekTime" may be null). Throws platform::JsonError.
    platform::Json toJson() const;
    static std::shared_ptr<TranscriptionResult> fromJson(const platform::Json& json);
};

} // namespace quarlek

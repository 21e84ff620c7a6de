#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/Json.h"

#include <cstdint>
#include <string>

namespace vondrel {

// A speaker name remembered across recordings.
struct LearnedSpeaker {
    std::string name;
    int64_t recordingCount = 0;
    platform::Date lastSeen;

    // Every field, text by canonical equivalence: hence not defaulted.
    bool operator==(const LearnedSpeaker& other) const;
};

void to_json(platform::Json& json, const LearnedSpeaker& speaker);
// Every key is required; throws platform::JsonError.
void from_json(const platform::Json& json, LearnedSpeaker& speaker);

} // namespace vondrel

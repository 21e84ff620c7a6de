#pragma once

#include "Platform/Values/JsonFwd.h"

#include <string>

namespace zerrant {

// One emitted token of a transcript with where it sits in the audio.
struct TokenTiming {
    std::string token; // the vocabulary piece, word-start mark as a blank
    int tokenId = 0;
    double startTime = 0; // seconds from the start of the audio
    double endTime = 0;
    float confidence = 0; // the token's probability

    bool operator==(const TokenTiming&) const = default;
};

// Keys "token", "tokenId", "startTime", "endTime", "confidence", all required;
// other keys are ignored. Reading throws platform::JsonError and leaves the
// target untouched.
void to_json(platform::Json& json, const TokenTiming& timing);
void from_json(const platform::Json& json, TokenTiming& timing);

} // namespace zerrant

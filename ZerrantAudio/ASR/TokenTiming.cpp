/*
 * One table of key and member pairs drives both writing and reading, so the two directions cannot
 * drift apart.
 */
#include "ZerrantAudio/ASR/TokenTiming.h"

#include "Platform/Values/JsonFields.h"

#include <utility>

namespace zerrant {

namespace {

using platform::jsonField;

constexpr platform::JsonFields kTokenTimingFields{
    jsonField("token", &TokenTiming::token),
    jsonField("tokenId", &TokenTiming::tokenId),
    jsonField("startTime", &TokenTiming::startTime),
    jsonField("endTime", &TokenTiming::endTime),
    jsonField("confidence", &TokenTiming::confidence),
};

} // namespace

void to_json(platform::Json& json, const TokenTiming& timing)
{
    kTokenTimingFields.encode(json, timing);
}

void from_json(const platform::Json& json, TokenTiming& timing)
{
    // Decoding straight into the caller's value could leave it half overwritten when a later key
    // throws.
    TokenTiming read;
    kTokenTimingFields.decode(json, read);
    timing = std::move(read);
}

} // namespace zerrant

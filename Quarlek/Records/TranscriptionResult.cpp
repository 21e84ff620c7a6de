/*
 * Gathers words, writes logs and converts to and from JSON for a result whose properties are each
 * locked on their own. The methods read each property through its get(), and no lock spans several
 * properties. Output made from more than one property is therefore consistent only if no other
 * task changes the result meanwhile.
 */
#include "Quarlek/Records/TranscriptionResult.h"

#include "Quarlek/Support/Logging.h"

#include <cstdio>

namespace quarlek {

TranscriptionResult::TranscriptionResult(std::string text, std::vector<TranscriptionSegment> segments,
    std::string language, TranscriptionTimings timings,
    std::optional<float> seekTime)
    : text(std::move(text))
    , segments(std::move(segments))
    , language(std::move(language))
    , timings(std::move(timings))
    , seekTime(seekTime)
{
}

std::vector<WordTiming> TranscriptionResult::allWords() const
{
    std::vector<WordTiming> words;
    for (const auto& segment : segments.get())
        if (segment.words)
            words.insert(words.end(), segment.words->begin(), segment.words->end());
    return words;
}

void TranscriptionResult::logSegments() const
{
    // Checked first so that a disabled level costs neither reading the segments nor formatting
    // them.
    if (!Logging::isEnabled(Logging::Level::debug))
        return;
    const auto all = segments.get();
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Large enough for any finite pair of floats: the longest takes 43 characters with sign
        // and decimals, so two of them, the 5-character arrow and the terminator need 92 of the 96
        // bytes.
        char times[96];
        std::snprintf(times, sizeof times, "%.2f --> %.2f", double(all[i].start), double(all[i].end));
        Logging::debug("[Segment ", i, "] [", times, "] ", all[i].text);
    }
}

void TranscriptionResult::logTimings() const
{
    if (!Logging::isEnabled(Logging::Level::info))
        return;
    // Summed here because the timings hold no reference to the segments; the report gets the token
    // count as an argument.
    int64_t totalTokens = 0;
    for (const auto& segment : segments.get())
        totalTokens += int64_t(segment.tokens.size());
    Logging::write(Logging::Level::info, timings.get().report(totalTokens));
}

platform::Json TranscriptionResult::toJson() const
{
    platform::Json json = platform::Json::object();
    json["text"] = text.get();
    json["segments"] = segments.get();
    json["language"] = language.get();
    json["timings"] = timings.get();
    const auto seek = seekTime.get();
    // Both branches are made Json explicitly, since a float and a null pointer have no common type
    // for the conditional.
    json["seekTime"] = seek ? platform::Json(*seek) : platform::Json(nullptr);
    return json;
}

std::shared_ptr<TranscriptionResult> TranscriptionResult::fromJson(const platform::Json& json)
{
    if (!json.is_object())
        platform::throwUnexpected(json, "an object");
    // Tests only that the key is present; a null value passes and is read below as no seek time.
    if (!json.contains("seekTime"))
        throw platform::JsonError("Missing key \"seekTime\".");
    // C++ leaves the order in which these arguments are evaluated open, so when several keys are
    // bad, which one the error names is not fixed.
    return std::make_shared<TranscriptionResult>(
        platform::requiredValue<std::string>(json, "text"),
        platform::requiredValue<std::vector<TranscriptionSegment>>(json, "segments"),
        platform::requiredValue<std::string>(json, "language"),
        platform::requiredValue<TranscriptionTimings>(json, "timings"),
        platform::optionalValue<float>(json, "seekTime"));
}

} // namespace quarlek

/*
 * Turns clip times in seconds into pairs of sample positions, and maps the settings to and from
 * JSON. Both JSON directions walk the same field table, so a key is spelled once for writing and
 * reading. The clip conversion only reads the settings and takes the audio length from its caller.
 */
#include "Quarlek/Records/DecodingOptions.h"

#include "Platform/Values/JsonFields.h"

#include <cmath>

namespace quarlek {
namespace {

using platform::jsonField;

// A member added to DecodingOptions needs an entry here too; without one it would be neither
// written nor read, while the defaulted equality would still compare it.
constexpr platform::JsonFields kDecodingOptionsFields{
    jsonField("verbose", &DecodingOptions::verbose),
    jsonField("task", &DecodingOptions::task),
    jsonField("language", &DecodingOptions::language),
    jsonField("temperature", &DecodingOptions::temperature),
    jsonField("temperatureIncrementOnFallback", &DecodingOptions::temperatureIncrementOnFallback),
    jsonField("temperatureFallbackCount", &DecodingOptions::temperatureFallbackCount),
    jsonField("sampleLength", &DecodingOptions::sampleLength),
    jsonField("topK", &DecodingOptions::topK),
    jsonField("usePrefillPrompt", &DecodingOptions::usePrefillPrompt),
    jsonField("detectLanguage", &DecodingOptions::detectLanguage),
    jsonField("skipSpecialTokens", &DecodingOptions::skipSpecialTokens),
    jsonField("withoutTimestamps", &DecodingOptions::withoutTimestamps),
    jsonField("wordTimestamps", &DecodingOptions::wordTimestamps),
    jsonField("maxInitialTimestamp", &DecodingOptions::maxInitialTimestamp),
    jsonField("maxWindowSeek", &DecodingOptions::maxWindowSeek),
    jsonField("clipTimestamps", &DecodingOptions::clipTimestamps),
    jsonField("windowClipTime", &DecodingOptions::windowClipTime),
    jsonField("promptTokens", &DecodingOptions::promptTokens),
    jsonField("prefixTokens", &DecodingOptions::prefixTokens),
    jsonField("suppressBlank", &DecodingOptions::suppressBlank),
    jsonField("suppressTokens", &DecodingOptions::suppressTokens),
    jsonField("compressionRatioThreshold", &DecodingOptions::compressionRatioThreshold),
    jsonField("logProbThreshold", &DecodingOptions::logProbThreshold),
    jsonField("firstTokenLogProbThreshold", &DecodingOptions::firstTokenLogProbThreshold),
    jsonField("noSpeechThreshold", &DecodingOptions::noSpeechThreshold),
    jsonField("concurrentWorkerCount", &DecodingOptions::concurrentWorkerCount),
    jsonField("chunkingStrategy", &DecodingOptions::chunkingStrategy),
};

} // namespace

std::vector<std::pair<int64_t, int64_t>> DecodingOptions::seekClips(int64_t contentFrames) const
{
    std::vector<int64_t> points;
    for (float seconds : clipTimestamps) {
        // A time without a sample index (not finite, or beyond any index) is left out.
        const double sample = double(seconds) * 16000.0;
        // The product is formed in double because float can't hold every whole number above
        // 16777216, which is reached after about 17.5 minutes at 16 kHz. The limit of 9.0e18 lies
        // just below the largest int64_t, about 9.22e18, so the rounded value fits.
        if (std::isfinite(sample) && std::abs(sample) < 9.0e18)
            points.push_back(std::llround(sample));
    }
    // The start must be added before the odd-count step, which then supplies its end: no times and
    // 48000 frames give the single clip (0, 48000).
    if (points.empty())
        points.push_back(0);
    // Times 1, 2 and 3 with 80000 frames give (16000, 32000) and (48000, 80000). The count is
    // taken after unusable times are dropped, so pairs are formed from the times that remain.
    if (points.size() % 2 == 1)
        points.push_back(contentFrames);
    std::vector<std::pair<int64_t, int64_t>> clips;
    for (std::size_t i = 0; i + 1 < points.size(); i += 2)
        clips.emplace_back(points[i], points[i + 1]);
    return clips;
}

void to_json(platform::Json& json, const DecodingOptions& options) { kDecodingOptionsFields.encode(json, options); }
void from_json(const platform::Json& json, DecodingOptions& options) { kDecodingOptionsFields.decode(json, options); }

} // namespace quarlek

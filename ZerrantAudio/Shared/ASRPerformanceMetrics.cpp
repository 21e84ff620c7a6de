/*
 * Turns recogniser timings into JSON and into a readable summary. Both JSON directions go through
 * one field list, so keys written and keys read stay the same.
 */
#include "ZerrantAudio/Shared/ASRPerformanceMetrics.h"

#include "Platform/Values/JsonFields.h"

#include <cstdio>

namespace zerrant {

namespace {

// The keys are spelled out apart from the members, so renaming a member leaves the JSON format
// alone, while changing a key affects data already written.
constexpr platform::JsonFields fields{
    platform::jsonField("preprocessorTime", &ASRPerformanceMetrics::preprocessorTime),
    platform::jsonField("encoderTime", &ASRPerformanceMetrics::encoderTime),
    platform::jsonField("decoderTime", &ASRPerformanceMetrics::decoderTime),
    platform::jsonField("totalProcessingTime", &ASRPerformanceMetrics::totalProcessingTime),
    platform::jsonField("rtfx", &ASRPerformanceMetrics::rtfx),
    platform::jsonField("peakMemoryMB", &ASRPerformanceMetrics::peakMemoryMB),
    platform::jsonField("gpuUtilization", &ASRPerformanceMetrics::gpuUtilization),
};

// The format must consume exactly one double. Output past 63 characters is cut off, as snprintf
// stays within the buffer and terminates it.
std::string formatted(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

} // namespace

std::string ASRPerformanceMetrics::summary() const
{
    std::string text = "Performance Metrics:\n- Preprocessor: " + formatted("%.3f", preprocessorTime)
        + "s\n- Encoder: " + formatted("%.3f", encoderTime) + "s\n- Decoder: " + formatted("%.3f", decoderTime)
        + "s\n- Total: " + formatted("%.3f", totalProcessingTime) + "s\n- RTFx: " + formatted("%.1f", rtfx)
        + "x real-time\n- Peak Memory: " + formatted("%.1f", peakMemoryMB) + " MB\n- GPU Utilization: ";
    // The value is printed unscaled, so 37.5 gives "37.5%"; the doubled sign yields one percent
    // character.
    text += gpuUtilization ? formatted("%.1f%%", *gpuUtilization) : std::string("N/A");
    return text;
}

void to_json(platform::Json& json, const ASRPerformanceMetrics& metrics) { fields.encode(json, metrics); }
void from_json(const platform::Json& json, ASRPerformanceMetrics& metrics) { fields.decode(json, metrics); }

} // namespace zerrant

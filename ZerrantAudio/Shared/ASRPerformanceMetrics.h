#pragma once

#include "Platform/Values/Json.h"

#include <optional>
#include <string>

namespace zerrant {

// The timings a recogniser attaches to its result. JSON keys are the field
// names; gpuUtilization is left out when absent.
struct ASRPerformanceMetrics {
    double preprocessorTime = 0;
    double encoderTime = 0;
    double decoderTime = 0;
    double totalProcessingTime = 0;
    float rtfx = 0;
    float peakMemoryMB = 0;
    std::optional<float> gpuUtilization;

    // "Performance Metrics:\n- Preprocessor: 0.100s\n..." with no final line feed.
    std::string summary() const;

    bool operator==(const ASRPerformanceMetrics&) const = default;
};

void to_json(platform::Json& json, const ASRPerformanceMetrics& metrics);
void from_json(const platform::Json& json, ASRPerformanceMetrics& metrics);

} // namespace zerrant

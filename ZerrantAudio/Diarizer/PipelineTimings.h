#pragma once

#include "Platform/Values/JsonFwd.h"

#include <map>
#include <string>

namespace zerrant {

// How long one diarization run's stages took, in seconds.
struct PipelineTimings {
    double modelCompilationSeconds = 0.0;
    double audioLoadingSeconds = 0.0;
    double segmentationSeconds = 0.0;
    double embeddingExtractionSeconds = 0.0;
    double speakerClusteringSeconds = 0.0;
    double postProcessingSeconds = 0.0;
    double totalInferenceSeconds = 0.0; // segmentation + embedding extraction + clustering
    double totalProcessingSeconds = 0.0; // the six stages

    // The six stage times, with both totals computed.
    static PipelineTimings make(double modelCompilationSeconds, double audioLoadingSeconds, double segmentationSeconds,
        double embeddingExtractionSeconds, double speakerClusteringSeconds, double postProcessingSeconds);

    // Each of the six stages by name ("Model Compilation" … "Post Processing")
    // as a percentage of totalProcessingSeconds; empty unless the total is above 0.
    std::map<std::string, double> stagePercentages() const;
    // The name of the stage that took longest; the earlier stage wins a tie
    // and a NaN time never wins.
    std::string slowestStage() const;

    bool operator==(const PipelineTimings&) const = default;
};

// The eight fields under their own names.
void to_json(platform::Json& json, const PipelineTimings& timings);
void from_json(const platform::Json& json, PipelineTimings& timings);

} // namespace zerrant

#include "ZerrantAudio/Diarizer/PipelineTimings.h"

#include "Platform/Values/JsonFields.h"

namespace zerrant {

namespace {

using platform::jsonField;

constexpr platform::JsonFields kTimingFields{
    jsonField("modelCompilationSeconds", &PipelineTimings::modelCompilationSeconds),
    jsonField("audioLoadingSeconds", &PipelineTimings::audioLoadingSeconds),
    jsonField("segmentationSeconds", &PipelineTimings::segmentationSeconds),
    jsonField("embeddingExtractionSeconds", &PipelineTimings::embeddingExtractionSeconds),
    jsonField("speakerClusteringSeconds", &PipelineTimings::speakerClusteringSeconds),
    jsonField("postProcessingSeconds", &PipelineTimings::postProcessingSeconds),
    jsonField("totalInferenceSeconds", &PipelineTimings::totalInferenceSeconds),
    jsonField("totalProcessingSeconds", &PipelineTimings::totalProcessingSeconds),
};

} // namespace

PipelineTimings PipelineTimings::make(double modelCompilationSeconds, double audioLoadingSeconds, double segmentationSeconds,
    double embeddingExtractionSeconds, double speakerClusteringSeconds, double postProcessingSeconds)
{
    const double inference = segmentationSeconds + embeddingExtractionSeconds + speakerClusteringSeconds;
    return {modelCompilationSeconds, audioLoadingSeconds, segmentationSeconds, embeddingExtractionSeconds,
        speakerClusteringSeconds, postProcessingSeconds, inference,
        modelCompilationSeconds + audioLoadingSeconds + inference + postProcessingSeconds};
}

void to_json(platform::Json& json, const PipelineTimings& timings)
{
    kTimingFields.encode(json, timings);
}

void from_json(const platform::Json& json, PipelineTimings& timings)
{
    kTimingFields.decode(json, timings);
}

} // namespace zerrant

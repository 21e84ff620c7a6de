/*
 * Builds a timing record from six stage durations and derives figures from it. Two constant tables
 * of member pointers do the work: one ties JSON keys to fields, the other ties display names to
 * stages for the percentages and the slowest-stage search. The totals are computed once in make
 * and stored, so changing a stage field afterwards leaves them as they were.
 */
#include "ZerrantAudio/Diarizer/PipelineTimings.h"

#include "Platform/Values/JsonFields.h"

#include <array>
#include <utility>

namespace zerrant {

namespace {

using platform::jsonField;

// One table serves both directions, so a key cannot differ between writing and reading.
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

// The stages in the order that settles ties.
constexpr std::array<std::pair<const char*, double PipelineTimings::*>, 6> kStages{{
    {"Model Compilation", &PipelineTimings::modelCompilationSeconds},
    {"Audio Loading", &PipelineTimings::audioLoadingSeconds},
    {"Segmentation", &PipelineTimings::segmentationSeconds},
    {"Embedding Extraction", &PipelineTimings::embeddingExtractionSeconds},
    {"Speaker Clustering", &PipelineTimings::speakerClusteringSeconds},
    {"Post Processing", &PipelineTimings::postProcessingSeconds},
}};

} // namespace

std::map<std::string, double> PipelineTimings::stagePercentages() const
{
    std::map<std::string, double> percentages;
    // The negated comparison also catches a NaN total, and it guards the division below.
    if (!(totalProcessingSeconds > 0))
        return percentages;
    // A stage of 2 s in a total of 8 s gets 25.
    for (const auto& [name, field] : kStages)
        percentages.emplace(name, this->*field / totalProcessingSeconds * 100);
    return percentages;
}

std::string PipelineTimings::slowestStage() const
{
    auto slowest = kStages.front();
    // Only a strictly longer stage replaces the current one: with 3 s each for loading and
    // segmentation and less elsewhere, "Audio Loading" stays.
    for (const auto& stage : kStages)
        if (this->*stage.second > this->*slowest.second)
            slowest = stage;
    return slowest.first;
}

PipelineTimings PipelineTimings::make(double modelCompilationSeconds, double audioLoadingSeconds, double segmentationSeconds,
    double embeddingExtractionSeconds, double speakerClusteringSeconds, double postProcessingSeconds)
{
    const double inference = segmentationSeconds + embeddingExtractionSeconds + speakerClusteringSeconds;
    // Filled by position, so the values must follow the declaration order of the fields; all are
    // doubles, and a swap would still compile. Stages of 1, 0.5, 2, 3, 1 and 0.5 s give 6 s of
    // inference and 8 s in total.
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

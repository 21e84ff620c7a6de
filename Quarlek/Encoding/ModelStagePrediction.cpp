/*
 * Runs one model prediction for the mel and encoder stages, with the checks and timing they share.
 */
#include "Quarlek/Encoding/ModelStagePrediction.h"

#include "Quarlek/Support/WhisperError.h"

#include "Platform/Concurrency/CancellationToken.h"

namespace quarlek {

std::optional<platform::MultiArray> predictStage(const std::optional<platform::CompiledModel>& model,
    const platform::FeatureProvider& input, const std::string& outputName, StageSignpost signpost)
{
    if (!model)
        throw WhisperError::modelsUnavailable("Models are unavailable");
    platform::checkCancellation();
    ScopedSignpostInterval interval(signpost.name, signpost.signposter);
    const auto outputs = model->prediction(input);
    // Closed here so that the interval covers the prediction but not the output lookup.
    interval.end();
    return outputs.multiArray(outputName);
}

} // namespace quarlek

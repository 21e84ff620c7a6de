#pragma once

#include "ZerrantAudio/Diarizer/Streaming/LSEENDInput.h"
#include "ZerrantAudio/Diarizer/Streaming/LSEENDMetadata.h"
#include "ZerrantAudio/Models/LSEENDModelNames.h"

#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/ComputeUnits.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zerrant {

// A loaded LS-EEND model with the metadata it carries, shared by its users.
// One call at a time (its lock is held for each prediction).
class LSEENDModel {
public:
    // Loads the compiled model folder and reads its "config" metadata.
    // Throws the runtime's ModelError; initializationFailed ("No `config`
    // found in model metadata") without that entry; JsonError for
    // malformed or incomplete JSON; initializationFailed for values out of
    // their limits.
    LSEENDModel(const std::filesystem::path& modelURL, platform::ComputeUnits computeUnits);

    // The variant's model at the step size from <cache>/ls-eend/<code>
    // (cache: the given folder, else the library's models folder), fetching
    // what the model's sub-folder of the registry holds and the cache lacks
    // when the model folder is missing or incomplete (no coremldata.bin).
    // A model folder that still fails to load (ModelFileError or the
    // runtime's ModelError) is removed and fetched once more. Download errors
    // pass unchanged; initializationFailed when the registry has no model.
    static std::shared_ptr<LSEENDModel> load(ModelNames::LSEEND::Variant variant, ModelNames::LSEEND::StepSize stepSize,
        const std::optional<std::filesystem::path>& cacheDirectory = std::nullopt,
        platform::ComputeUnits computeUnits = platform::ComputeUnits::cpuOnly);

    const LSEENDMetadata& metadata() const { return metadata_; }

    // Runs one chunk: the caches advance in place and the probabilities of
    // the chunk's frames after the warm-up come back, frame-major
    // ((chunkSize − warmupFrames) × maxSpeakers values; empty when none).
    // Throws the runtime's errors, and inferenceFailed for probabilities
    // whose innermost stride is not 1.
    std::vector<float> predict(LSEENDInput& input) const;

private:
    LSEENDMetadata metadata_;
    platform::CompiledModel model_;
    mutable std::mutex lock_;
};

} // namespace zerrant

#pragma once

#include "ZerrantAudio/Logging/AppLogger.h"

#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/ComputeUnits.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

namespace zerrant {

// The StyleTTS2 voice's eight default models, loaded together, and the
// larger token-axis variants of bert and the diffusion sampler, fetched and
// loaded the first time a text needs them. Getters hand out shared handles,
// so an unload() never frees a model a request still runs. The state mutex
// is never held across a download or a load; one load of the defaults and
// one fetch of each bucket run at a time, so overlapping requests load a
// bucket once (the later one waits and finds it).
class StyleTTS2ModelStore {
public:
    enum class Slot {
        textEncoder,
        bert,
        refEncoder,
        fusedDiffusionSampler,
        durationPredictor,
        fusedF0nHarSource,
        decoderPre,
        decoderUpsample
    };
    static constexpr size_t slotCount = 8;
    // The folder of each slot, in load order.
    static std::string_view folderName(Slot slot);
    // The compute units a model is configured with for the caller's request:
    // cpuOnly for everything when asked for, else the fixed per-model choice.
    static platform::ComputeUnits computeUnitsFor(Slot slot, platform::ComputeUnits requested);

    StyleTTS2ModelStore(std::optional<std::filesystem::path> directory, platform::ComputeUnits computeUnits);

    // Downloads the defaults when one is missing, then opens all eight; does
    // nothing once the text encoder is loaded. Throws StyleTTS2Error
    // (modelFileNotFound, corruptedModel, downloadFailed) or the file
    // system's error for a cache folder that cannot be made.
    void load();
    // Empties every model; the model folder stays known.
    void unload();

    // notInitialized when absent.
    platform::CompiledModel model(Slot slot) const;
    platform::CompiledModel textEncoder() const { return model(Slot::textEncoder); }
    platform::CompiledModel bert() const { return model(Slot::bert); }
    platform::CompiledModel refEncoder() const { return model(Slot::refEncoder); }
    platform::CompiledModel fusedDiffusionSampler() const { return model(Slot::fusedDiffusionSampler); }
    platform::CompiledModel durationPredictor() const { return model(Slot::durationPredictor); }
    platform::CompiledModel fusedF0nHarSource() const { return model(Slot::fusedF0nHarSource); }
    platform::CompiledModel decoderPre() const { return model(Slot::decoderPre); }
    platform::CompiledModel decoderUpsample() const { return model(Slot::decoderUpsample); }

    // The default model up to 57 ids, else the bucket's (fetched and loaded
    // on first use). noBucketAvailable above 256; notInitialized before the
    // first load() for a bucket, and for the default while unloaded.
    platform::CompiledModel bertModel(int64_t tokenCount);
    platform::CompiledModel samplerModel(int64_t tokenCount);

    // The smallest bucket holding the count (64 for anything up to 64);
    // noBucketAvailable above the largest.
    static int64_t bucketSize(int64_t tokenCount);
    // notInitialized before a load() reached the downloader.
    std::filesystem::path repoDirectoryURL() const;

    const std::optional<std::filesystem::path>& directory() const { return directory_; }
    platform::ComputeUnits computeUnits() const { return computeUnits_; }

private:
    platform::CompiledModel bucketModel(Slot slot, int64_t tokenCount);
    platform::CompiledModel open(const std::filesystem::path& folder, std::string_view name, Slot slot) const;

    AppLogger logger_;
    const std::optional<std::filesystem::path> directory_;
    const platform::ComputeUnits computeUnits_;

    mutable std::mutex mutex_; // the fields below
    std::array<std::optional<platform::CompiledModel>, slotCount> models_;
    std::map<int64_t, platform::CompiledModel> bucketBertModels_;
    std::map<int64_t, platform::CompiledModel> bucketSamplerModels_;
    std::optional<std::filesystem::path> repoDirectory_;

    std::mutex loadMutex_;                   // one load() at a time
    std::map<int64_t, std::mutex> bucketMutexes_; // one fetch per bucket at a time; made at construction
};

} // namespace zerrant

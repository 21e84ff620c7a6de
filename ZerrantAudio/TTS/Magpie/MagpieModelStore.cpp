/*
 * Fetches the model repository, opens the models in it and keeps them, with the constants and
 * weights, for callers to read. load() works in a fixed order: repository, text encoder, decoder
 * step, nanocodec, optional prefill, constants, then weights sized by those constants. Each item
 * is stored in its field as soon as it is ready, so an accessor can answer before the whole load
 * ends. loadMutex_ serializes load() and unload(), while mutex_ guards the fields and is held just
 * long enough to read or write them.
 */
#include "ZerrantAudio/TTS/Magpie/MagpieModelStore.h"

#include "ZerrantAudio/TTS/Magpie/MagpieConstantsLoader.h"
#include "ZerrantAudio/TTS/Magpie/MagpieError.h"
#include "ZerrantAudio/TTS/Magpie/MagpieLocalTransformerLoader.h"
#include "ZerrantAudio/TTS/Magpie/MagpieResourceDownloader.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/ElapsedSeconds.h"
#include "Platform/Values/NumberText.h"

#include <array>
#include <utility>

namespace zerrant {

namespace {

platform::ModelConfiguration magpieConfigurationWith(platform::ComputeUnits units)
{
    platform::ModelConfiguration configuration;
    configuration.computeUnits = units;
    return configuration;
}

// Each order begins with the requested precision and lists the other two after it, so no candidate
// is tried twice. A request for fp32 or fp32Pal leaves fp16 until last.
std::array<MagpieNanocodecPrecision, 3> magpieCandidateOrder(MagpieNanocodecPrecision requested)
{
    using P = MagpieNanocodecPrecision;
    switch (requested) {
    case P::fp16: return {P::fp16, P::fp32Pal, P::fp32};
    case P::fp32: return {P::fp32, P::fp32Pal, P::fp16};
    case P::fp32Pal: return {P::fp32Pal, P::fp32, P::fp16};
    }
    // Reached when the value is none of the enumerators; it gets the order of fp32.
    return {P::fp32, P::fp32Pal, P::fp16};
}

// Returns by value while the accessor still holds mutex_, so no reference to a guarded field
// outlives the lock.
template <typename T>
T magpieLoadedOrThrow(const std::optional<T>& value)
{
    if (!value)
        throw MagpieError::notInitialized();
    return *value;
}

} // namespace

MagpieModelStore::MagpieModelStore(std::optional<std::filesystem::path> directory, platform::ComputeUnits computeUnits,
    std::set<MagpieLanguage> preferredLanguages, MagpieNanocodecPrecision nanocodecPrecision)
    : directory_(std::move(directory))
    , computeUnits_(computeUnits)
    , preferredLanguages_(std::move(preferredLanguages))
    , nanocodecPrecision_(nanocodecPrecision)
{
}

// Touches none of the fields under mutex_, so it takes no lock and load() can call it while
// accessors are being served. A missing file and a failed open are told apart: when required, the
// first throws modelFileNotFound and the second corruptedModel with the cause.
std::optional<platform::CompiledModel> MagpieModelStore::loadModel(const std::filesystem::path& folder,
    const std::string& name, const platform::ModelConfiguration& configuration, bool required) const
{
    const auto path = folder / name;
    if (!std::filesystem::exists(path)) {
        if (required)
            throw MagpieError::modelFileNotFound(name);
        logger_.notice("Optional model " + name + " not present; skipping");
        return std::nullopt;
    }
    try {
        auto model = platform::CompiledModel::load(path, configuration);
        logger_.info("Loaded " + name);
        return model;
    } catch (const platform::CancellationError&) {
        // Cancellation passes through even for an optional model; turned into nullopt it would
        // send load() on to the next model.
        throw;
    } catch (const std::exception& error) {
        if (required)
            throw MagpieError::corruptedModel(name, error.what());
        logger_.warning("Failed to load optional " + name + ": " + error.what());
        return std::nullopt;
    }
}

void MagpieModelStore::load()
{
    // Held for the whole load, so a second caller waits here and then finds the text encoder
    // already set. It is taken before mutex_, as in unload(); reversing the order in one of them
    // could deadlock.
    std::lock_guard loading(loadMutex_);
    {
        std::lock_guard lock(mutex_);
        if (textEncoderModel_)
            return;
    }
    // Runs without mutex_, so accessors are not blocked while the repository is being prepared.
    const auto repository = MagpieResourceDownloader::ensureModels(preferredLanguages_, directory_, true);
    {
        std::lock_guard lock(mutex_);
        repoDirectory_ = repository;
    }
    logger_.info("Loading Magpie CoreML models from " + repository.string() + "…");
    const auto configurationA = magpieConfigurationWith(computeUnits_);
    // The decoder step and the fp16 nanocodec use this configuration: cpuOnly is respected, and
    // every other setting becomes cpuAndNeuralEngine.
    const auto configurationB = magpieConfigurationWith(
        computeUnits_ == platform::ComputeUnits::cpuOnly ? platform::ComputeUnits::cpuOnly
                                                         : platform::ComputeUnits::cpuAndNeuralEngine);
    const auto cpuOnly = magpieConfigurationWith(platform::ComputeUnits::cpuOnly);
    const auto started = std::chrono::steady_clock::now();

    auto textEncoder = loadModel(repository, std::string(MagpieConstants::Files::textEncoder), configurationA, true);
    {
        std::lock_guard lock(mutex_);
        textEncoderModel_ = textEncoder;
    }
    auto decoderStep = loadModel(repository, std::string(MagpieConstants::Files::decoderStep), configurationB, true);
    {
        std::lock_guard lock(mutex_);
        decoderStepModel_ = decoderStep;
    }

    std::optional<platform::CompiledModel> nanocodec;
    const auto candidates = magpieCandidateOrder(nanocodecPrecision_);
    // Stops at the first candidate that opens. With fp16 requested and only the fp32Pal folder
    // present, i = 0 finds nothing, i = 1 loads fp32Pal and fp32 is not tried.
    for (size_t i = 0; i < candidates.size() && !nanocodec; ++i) {
        const auto candidate = candidates[i];
        const std::string file(nanocodecDecoderFile(candidate));
        if (i > 0)
            logger_.warning("Requested " + std::string(rawValue(nanocodecPrecision_)) + " nanocodec absent; trying "
                + std::string(rawValue(candidate)) + " (" + file + ")");
        // Not required, so a missing or broken candidate gives nullopt and the loop moves on. Just
        // fp16 may leave the CPU.
        nanocodec = loadModel(repository, file,
            candidate == MagpieNanocodecPrecision::fp16 ? configurationB : cpuOnly, false);
    }
    if (!nanocodec) {
        logger_.notice("No chunked nanocodec (v2/v3/v4) present; falling back to legacy monolithic CPU-only "
                       "nanocodec_decoder.mlmodelc (audibly noisy)");
        // The last resort is required: if it fails too, load() throws instead of finishing without
        // a nanocodec.
        nanocodec = loadModel(repository, std::string(MagpieConstants::Files::nanocodecDecoder), cpuOnly, true);
    }
    {
        std::lock_guard lock(mutex_);
        nanocodecDecoderModel_ = nanocodec;
    }
    // May stay empty without failing the load; hasDecoderPrefill() reports which case applies.
    auto prefill = loadModel(repository, std::string(MagpieConstants::Files::decoderPrefill), configurationA, false);
    {
        std::lock_guard lock(mutex_);
        decoderPrefillModel_ = prefill;
    }
    logger_.info("Magpie models loaded in " + platform::fixedText(platform::secondsSince(started), 2) + "s (prefill "
        + (prefill ? "present" : "absent") + ")");

    const auto constantsFolder = MagpieResourceDownloader::constantsDirectory(repository);
    // Kept local until validate() has passed, so constants() does not hand out a bundle with
    // refused dimensions.
    auto bundle = std::make_shared<const MagpieConstantsBundle>(MagpieConstantsLoader::load(constantsFolder));
    // Dimensions the caches, the local transformer or the output-name tables
    // cannot take would fail mid-synthesis or index past their arrays.
    bundle->config.validate();
    {
        std::lock_guard lock(mutex_);
        constantsBundle_ = bundle;
    }
    // Needs the dimensions in the bundle's config, so it has to follow the constants and their
    // validation.
    auto weights = std::make_shared<const MagpieLocalTransformerWeights>(
        MagpieLocalTransformerLoader::load(constantsFolder, bundle->config));
    std::lock_guard lock(mutex_);
    localTransformerWeights_ = weights;
}

platform::CompiledModel MagpieModelStore::textEncoder() const
{
    std::lock_guard lock(mutex_);
    return magpieLoadedOrThrow(textEncoderModel_);
}

platform::CompiledModel MagpieModelStore::decoderStep() const
{
    std::lock_guard lock(mutex_);
    return magpieLoadedOrThrow(decoderStepModel_);
}

platform::CompiledModel MagpieModelStore::nanocodecDecoder() const
{
    std::lock_guard lock(mutex_);
    return magpieLoadedOrThrow(nanocodecDecoderModel_);
}

platform::CompiledModel MagpieModelStore::decoderPrefill() const
{
    std::lock_guard lock(mutex_);
    return magpieLoadedOrThrow(decoderPrefillModel_);
}

// Lets a caller test for the optional model first, since decoderPrefill() throws when it is
// absent.
bool MagpieModelStore::hasDecoderPrefill() const
{
    std::lock_guard lock(mutex_);
    return decoderPrefillModel_.has_value();
}

// The returned pointer shares ownership, so a bundle already handed out stays valid after
// unload().
std::shared_ptr<const MagpieConstantsBundle> MagpieModelStore::constants() const
{
    std::lock_guard lock(mutex_);
    if (!constantsBundle_)
        throw MagpieError::notInitialized();
    return constantsBundle_;
}

std::shared_ptr<const MagpieLocalTransformerWeights> MagpieModelStore::localTransformer() const
{
    std::lock_guard lock(mutex_);
    if (!localTransformerWeights_)
        throw MagpieError::notInitialized();
    return localTransformerWeights_;
}

std::filesystem::path MagpieModelStore::repository() const
{
    std::lock_guard lock(mutex_);
    return magpieLoadedOrThrow(repoDirectory_);
}

// Waits for a running load() to finish before dropping anything. Clearing the text encoder is what
// lets a later load() do its work again, and repoDirectory_ is left set, so repository() still
// answers.
void MagpieModelStore::unload()
{
    std::lock_guard loading(loadMutex_);
    std::lock_guard lock(mutex_);
    textEncoderModel_.reset();
    decoderPrefillModel_.reset();
    decoderStepModel_.reset();
    nanocodecDecoderModel_.reset();
    constantsBundle_.reset();
    localTransformerWeights_.reset();
}

} // namespace zerrant

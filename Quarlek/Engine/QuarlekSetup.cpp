/*
 * Creates an engine and brings it to the state its configuration asks for. The steps run in a
 * fixed order: construct, set the log level, set up the models, then prewarm and load where
 * wanted. An exception from any step leaves the caller without an engine. The overload with
 * separate arguments packs them into a QuarlekConfig and takes the same path.
 */
#include "Quarlek/Engine/Quarlek.h"

#include "Quarlek/Models/Constants.h"
#include "Quarlek/Support/Logging.h"

namespace quarlek {

std::shared_ptr<Quarlek> Quarlek::create(const QuarlekConfig& config)
{
    auto engine = std::make_shared<Quarlek>(config);
    // Process-wide: the engine set up last decides for every engine.
    Logging::setLevel(config.effectiveLogLevel());

    // Comes before prewarming and loading, since loadModels throws while no model folder is set.
    engine->setupModels({
        .model = config.model,
        .downloadBase = config.downloadBase,
        .modelRepo = config.modelRepo,
        .modelToken = config.modelToken,
        .modelFolder = config.modelFolder ? std::optional<std::filesystem::path>(*config.modelFolder) : std::nullopt,
        .download = config.download,
        .remoteConfigName = std::string(Constants::defaultRemoteConfigName),
        .endpoint = config.modelEndpoint.value_or(platform::HubEnvironment::endpoint()),
    });

    // Prewarming and loading can both happen in one call. The prewarm goes first, and loadModels
    // then adds its time to the loading time.
    if (config.shouldPrewarm()) {
        Logging::info("Prewarming models...");
        engine->prewarmModels();
    }
    // A folder found by download does not count: only a folder the caller named loads by default.
    if (config.shouldLoad(config.modelFolder.has_value())) {
        // With load absent, a config that names a modelFolder loads now, while one that gives only
        // a model name waits until the first run calls ensureModelsLoaded.
        Logging::info("Loading models...");
        engine->loadModels(false);
    }
    return engine;
}

// The model token, the endpoint, the audio input configuration and the voice activity detector
// have no argument here and stay empty; a caller who needs them passes a QuarlekConfig.
std::shared_ptr<Quarlek> Quarlek::create(std::optional<std::string> model, std::optional<std::filesystem::path> downloadBase,
    std::optional<std::string> modelRepo, std::optional<std::string> modelFolder,
    std::optional<std::filesystem::path> tokenizerFolder, std::optional<ModelComputeOptions> computeOptions,
    std::shared_ptr<AudioProcessing> audioProcessor, std::shared_ptr<FeatureExtracting> featureExtractor,
    std::shared_ptr<AudioEncoding> audioEncoder, std::shared_ptr<TextDecoding> textDecoder,
    std::optional<std::vector<std::shared_ptr<LogitsFiltering>>> logitsFilters, std::shared_ptr<SegmentSeeking> segmentSeeker,
    bool verbose, Logging::Level logLevel, std::optional<bool> prewarm, std::optional<bool> load, bool download,
    bool useBackgroundDownloadSession)
{
    // Designated initialisers must follow the order in which QuarlekConfig declares its fields, so
    // reordering the struct means reordering this list.
    return create(QuarlekConfig{
        .model = std::move(model),
        .downloadBase = std::move(downloadBase),
        .modelRepo = std::move(modelRepo),
        .modelFolder = std::move(modelFolder),
        .tokenizerFolder = std::move(tokenizerFolder),
        .computeOptions = computeOptions,
        .audioProcessor = std::move(audioProcessor),
        .featureExtractor = std::move(featureExtractor),
        .audioEncoder = std::move(audioEncoder),
        .textDecoder = std::move(textDecoder),
        .logitsFilters = std::move(logitsFilters),
        .segmentSeeker = std::move(segmentSeeker),
        .verbose = verbose,
        .logLevel = logLevel,
        .prewarm = prewarm,
        .load = load,
        .download = download,
        .useBackgroundDownloadSession = useBackgroundDownloadSession,
    });
}

} // namespace quarlek

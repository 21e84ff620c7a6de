/*
 * Loads one language pack and hands out its models, keys, constants and voices. loadIfNeeded lets
 * the downloader place the pack on disk, loads four models, discovers their keys and publishes the
 * results, which the getters then copy out. The load, voice and encoder mutexes serialise slow
 * work and are taken before mutex_, which guards the fields for brief visits; reversing that order
 * could deadlock. The Mimi encoder has its own load, which must succeed before cloneVoice can
 * work.
 */
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsModelStore.h"

#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/Models/ModelNames.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTTSError.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsConstantsLoader.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsResourceDownloader.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsVoiceCloner.h"

#include <chrono>
#include <cstdio>

namespace zerrant {

namespace {

const AppLogger& storeLogger()
{
    static const AppLogger logger(synthesisSubsystem, "PocketTtsModelStore");
    return logger;
}

std::string secondsText(std::chrono::steady_clock::time_point start)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return text;
}

// Returns a copy, so the caller's value doesn't depend on the store's lock or on later changes to
// the optional. An empty one becomes modelNotFound with the given message.
template <typename T>
T required(const std::optional<T>& value, const char* message)
{
    if (!value)
        throw PocketTTSError::modelNotFound(message);
    return *value;
}

platform::ModelConfiguration cpuAndGPU() { return {platform::ComputeUnits::cpuAndGPU}; }

} // namespace

PocketTtsModelStore::PocketTtsModelStore(PocketTtsLanguage language, std::optional<std::filesystem::path> directory,
    PocketTtsPrecision precision)
    : language_(language)
    , directory_(std::move(directory))
    , precision_(precision)
{
}

// condStep stands for the whole set: loadIfNeeded assigns it together with the other models, the
// keys and the constants under one lock.
bool PocketTtsModelStore::isLoaded() const
{
    std::lock_guard lock(mutex_);
    return contents_.condStep.has_value();
}

void PocketTtsModelStore::loadIfNeeded()
{
    // Held for the whole load. A second caller waits here, then sees isLoaded and returns without
    // loading again.
    std::lock_guard serial(loadMutex_);
    if (isLoaded())
        return;
    const auto pack = PocketTtsResourceDownloader::download(language_, directory_, precision_);
    {
        std::lock_guard lock(mutex_);
        // Published ahead of the models, so voiceData and repositoryDirectory work once the pack
        // is on disk, even if a model then fails to load.
        contents_.languageRootDirectory = pack;
    }
    storeLogger().info("Loading PocketTTS CoreML models (language=" + std::string(rawValue(language_)) + ", precision="
        + std::string(caseName(precision_)) + ")...");
    const auto start = std::chrono::steady_clock::now();
    const auto configuration = cpuAndGPU();
    // The precision changes just this file name; the other three models are the same for both.
    const std::string flowlmFile(ModelNames::PocketTTS::flowLMStepFileFor(precision_ == PocketTtsPrecision::int8));
    std::vector<platform::CompiledModel> models;
    // The order fixes the indexes used below: 0 is cond_step, 1 flowlm_step, 2 the flow decoder
    // and 3 the Mimi decoder. Moving a file here means changing those too.
    for (const std::string& file : {std::string(ModelNames::PocketTTS::condStepFile), flowlmFile,
             std::string(ModelNames::PocketTTS::flowDecoderFile), std::string(ModelNames::PocketTTS::mimiDecoderFile)}) {
        models.push_back(platform::CompiledModel::load(pack / file, configuration));
        storeLogger().info("Loaded " + file);
    }
    const int64_t layers = layerCount(language_);
    // Discovery runs on local values, so a model whose description doesn't fit throws before
    // anything but the pack path has been published.
    auto condKeys = PocketTtsLayerKeys::discover(models[0].modelDescription(), false, layers, "cond_step");
    auto flowlmKeys = PocketTtsLayerKeys::discover(models[1].modelDescription(), true, layers, "flowlm_step");
    auto mimiKeys = PocketTtsMimiKeys::discover(models[3].modelDescription());
    storeLogger().info("All PocketTTS models loaded in " + secondsText(start) + "s");
    auto constants = std::make_shared<const PocketTtsConstantsBundle>(PocketTtsConstantsLoader::load(pack));
    storeLogger().info("PocketTTS constants loaded");
    // Assigned together: a failure above leaves the store unloaded, so a
    // repaired pack loads on the next call.
    std::lock_guard lock(mutex_);
    contents_.condStep = models[0];
    contents_.flowlmStep = models[1];
    contents_.flowDecoder = models[2];
    contents_.mimiDecoder = models[3];
    contents_.condLayerKeys = std::move(condKeys);
    contents_.flowlmLayerKeys = std::move(flowlmKeys);
    contents_.mimiKeys = std::move(mimiKeys);
    contents_.constants = std::move(constants);
}

platform::CompiledModel PocketTtsModelStore::condStep() const
{
    return required(contents().condStep, "PocketTTS cond_step model not loaded");
}

platform::CompiledModel PocketTtsModelStore::flowlmStep() const
{
    return required(contents().flowlmStep, "PocketTTS flowlm_step model not loaded");
}

platform::CompiledModel PocketTtsModelStore::flowDecoder() const
{
    return required(contents().flowDecoder, "PocketTTS flow_decoder model not loaded");
}

platform::CompiledModel PocketTtsModelStore::mimiDecoder() const
{
    return required(contents().mimiDecoder, "PocketTTS mimi_decoder model not loaded");
}

std::shared_ptr<const PocketTtsConstantsBundle> PocketTtsModelStore::constants() const
{
    // The shared pointer keeps the bundle alive for the caller, whatever happens to the store
    // afterwards.
    auto constants = contents().constants;
    if (!constants)
        throw PocketTTSError::modelNotFound("PocketTTS constants not loaded");
    return constants;
}

std::filesystem::path PocketTtsModelStore::repositoryDirectory() const
{
    return required(languageRootDirectory(), "PocketTTS repository not loaded");
}

// Copies all fields under one lock, so a reader can't see half of the assignment that ends
// loadIfNeeded.
PocketTtsModelStore::Contents PocketTtsModelStore::contents() const
{
    std::lock_guard lock(mutex_);
    return contents_;
}

std::optional<std::filesystem::path> PocketTtsModelStore::languageRootDirectory() const
{
    std::lock_guard lock(mutex_);
    return contents_.languageRootDirectory;
}

// Looks in the cache, then takes voiceMutex_ and looks again before fetching. A cached voice is
// thus returned without waiting for another voice's download.
PocketTtsVoiceData PocketTtsModelStore::voiceData(const std::string& name)
{
    // The lock ends with the lambda, so mutex_ is free during the fetch below.
    auto cached = [&]() -> std::optional<PocketTtsVoiceData> {
        std::lock_guard lock(mutex_);
        auto found = voiceCache_.find(name);
        return found == voiceCache_.end() ? std::nullopt : std::optional(found->second);
    };
    if (auto voice = cached())
        return *voice;
    std::lock_guard serial(voiceMutex_);
    // Another caller may have fetched this voice while we waited for voiceMutex_.
    if (auto voice = cached())
        return *voice;
    const auto pack = languageRootDirectory();
    if (!pack)
        throw PocketTTSError::modelNotFound("PocketTTS repository not loaded");
    auto voice = PocketTtsResourceDownloader::ensureVoice(name, language_, *pack);
    std::lock_guard lock(mutex_);
    // Reached only after a successful fetch; a failed one throws above and is tried again on the
    // next call.
    voiceCache_[name] = voice;
    return voice;
}

void PocketTtsModelStore::loadMimiEncoderIfNeeded()
{
    // Shared with cloneVoice, so a clone that starts during the load waits for it to end.
    std::lock_guard serial(encoderMutex_);
    {
        std::lock_guard lock(mutex_);
        if (mimiEncoder_)
            return;
    }
    const auto url = PocketTtsResourceDownloader::downloadMimiEncoder(directory_);
    storeLogger().info("Loading Mimi encoder for voice cloning...");
    const auto start = std::chrono::steady_clock::now();
    auto encoder = platform::CompiledModel::load(url, cpuAndGPU());
    {
        std::lock_guard lock(mutex_);
        mimiEncoder_ = std::move(encoder);
    }
    storeLogger().info("Mimi encoder loaded in " + secondsText(start) + "s");
}

// Throws until loadMimiEncoderIfNeeded has succeeded; it doesn't start the load itself.
platform::CompiledModel PocketTtsModelStore::mimiEncoder() const
{
    std::lock_guard lock(mutex_);
    return required(mimiEncoder_, "Mimi encoder not loaded. Call loadMimiEncoderIfNeeded() first.");
}

bool PocketTtsModelStore::isMimiEncoderDownloaded() const
{
    const auto pack = languageRootDirectory();
    // The pack lies at <repository>/v2/<raw value>, so two parents up is the repository folder,
    // where downloadMimiEncoder looks too. Without a known pack the answer is false, whatever is
    // on disk.
    return pack && std::filesystem::exists(pack->parent_path().parent_path() / ModelNames::PocketTTS::mimiEncoderV2File);
}

PocketTtsVoiceData PocketTtsModelStore::cloneVoice(const std::filesystem::path& audioFile)
{
    // Held through the encoder's work. mimiEncoder takes mutex_ and not this one, so calling it
    // here doesn't lock twice.
    std::lock_guard serial(encoderMutex_);
    const auto encoder = mimiEncoder();
    return PocketTtsVoiceCloner::cloneVoice(audioFile, encoder);
}

PocketTtsVoiceData PocketTtsModelStore::cloneVoice(std::span<const float> samples)
{
    std::lock_guard serial(encoderMutex_);
    const auto encoder = mimiEncoder();
    return PocketTtsVoiceCloner::cloneVoice(samples, encoder);
}

} // namespace zerrant

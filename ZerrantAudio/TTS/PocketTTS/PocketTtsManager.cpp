/*
 * Guards and forwards: a synthesis or session call first checks the initialised flag, then opens a
 * ModelStoreScope on the shared store and calls the free functions of PocketTtsSynthesizer, which
 * are given no store argument. The mutex covers only the flag and the default voice, and is
 * released before loading or synthesis begins, so a long call does not hold it. Cloning goes to
 * the store and voice files go to PocketTtsVoiceCloner, both without looking at the flag.
 */
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsManager.h"

#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/Models/ModelNames.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTTSError.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsSession.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsVoiceCloner.h"

#include "Platform/Files/AtomicFile.h"

namespace zerrant {

namespace {

const AppLogger& managerLogger()
{
    static const AppLogger logger("PocketTtsManager");
    return logger;
}

} // namespace

PocketTtsManager::PocketTtsManager(std::string defaultVoice, PocketTtsLanguage language, std::optional<std::filesystem::path> directory,
    PocketTtsPrecision precision)
    : modelStore_(std::make_shared<PocketTtsModelStore>(language, std::move(directory), precision))
    , language_(language)
    , defaultVoice_(std::move(defaultVoice))
{
}

bool PocketTtsManager::isInitialized() const
{
    std::lock_guard lock(mutex_);
    return isInitialized_;
}

void PocketTtsManager::initialize()
{
    // Loading comes before the flag and outside the lock: if it throws, the flag keeps its value,
    // and isInitialized() can answer while models load.
    modelStore_->loadIfNeeded();
    {
        std::lock_guard lock(mutex_);
        isInitialized_ = true;
    }
    managerLogger().notice("PocketTtsManager initialized");
}

void PocketTtsManager::reset()
{
    std::lock_guard lock(mutex_);
    // Calls that already passed the guard are not stopped, because they read the flag once, at
    // their start.
    isInitialized_ = false;
}

void PocketTtsManager::setDefaultVoice(std::string voice)
{
    std::lock_guard lock(mutex_);
    defaultVoice_ = std::move(voice);
}

void PocketTtsManager::requireInitialized() const
{
    std::lock_guard lock(mutex_);
    if (!isInitialized_)
        throw PocketTTSError::modelNotFound("PocketTTS model not initialized");
}

std::string PocketTtsManager::guardedVoice(const std::optional<std::string>& voice) const
{
    // Flag and default voice are read under one lock and the name is returned by value, so a later
    // setDefaultVoice() does not affect a synthesis already begun.
    std::lock_guard lock(mutex_);
    if (!isInitialized_)
        throw PocketTTSError::modelNotFound("PocketTTS model not initialized");
    return voice ? *voice : defaultVoice_;
}

PocketTtsSynthesizer::SynthesisResult PocketTtsManager::synthesizeDetailed(const std::string& text, std::optional<std::string> voice,
    bool postProcess, int64_t maxTokensPerChunk, float temperature)
{
    const auto name = guardedVoice(voice);
    // A named object, so that it lasts through the call below; an unnamed temporary would end
    // before synthesis starts.
    PocketTtsSynthesizer::ModelStoreScope scope(*modelStore_);
    return PocketTtsSynthesizer::synthesize(text, name, std::nullopt, temperature, maxTokensPerChunk, language_, postProcess);
}

std::vector<uint8_t> PocketTtsManager::synthesize(const std::string& text, std::optional<std::string> voice, bool postProcess,
    int64_t maxTokensPerChunk, float temperature)
{
    return synthesizeDetailed(text, std::move(voice), postProcess, maxTokensPerChunk, temperature).audio;
}

std::vector<uint8_t> PocketTtsManager::synthesize(const std::string& text, const PocketTtsVoiceData& voiceData, bool postProcess,
    int64_t maxTokensPerChunk, float temperature)
{
    // With the voice supplied as data there is no default to look up, so the flag alone is
    // checked.
    requireInitialized();
    PocketTtsSynthesizer::ModelStoreScope scope(*modelStore_);
    return PocketTtsSynthesizer::synthesize(text, voiceData, std::nullopt, temperature, maxTokensPerChunk, language_, postProcess).audio;
}

PocketTtsFrameStream PocketTtsManager::synthesizeStreaming(const std::string& text, std::optional<std::string> voice,
    int64_t maxTokensPerChunk, float temperature)
{
    const auto name = guardedVoice(voice);
    // The scope ends when this function returns, so it covers the making of the stream and not the
    // caller's reading of it.
    PocketTtsSynthesizer::ModelStoreScope scope(*modelStore_);
    return PocketTtsSynthesizer::synthesizeStreaming(text, name, std::nullopt, temperature, maxTokensPerChunk, language_);
}

PocketTtsFrameStream PocketTtsManager::synthesizeStreaming(const std::string& text, const PocketTtsVoiceData& voiceData,
    int64_t maxTokensPerChunk, float temperature)
{
    requireInitialized();
    PocketTtsSynthesizer::ModelStoreScope scope(*modelStore_);
    return PocketTtsSynthesizer::synthesizeStreaming(text, voiceData, std::nullopt, temperature, maxTokensPerChunk, language_);
}

std::shared_ptr<PocketTtsSession> PocketTtsManager::createSession(std::optional<std::string> voice, std::optional<uint64_t> seed,
    float temperature)
{
    // The guard runs before the voice lookup, so an uninitialised manager throws without asking
    // the store for the voice.
    const auto name = guardedVoice(voice);
    const auto voiceData = modelStore_->voiceData(name);
    PocketTtsSynthesizer::ModelStoreScope scope(*modelStore_);
    return PocketTtsSynthesizer::makeSession(voiceData, seed, language_, temperature);
}

std::shared_ptr<PocketTtsSession> PocketTtsManager::createSession(const PocketTtsVoiceData& voiceData, std::optional<uint64_t> seed,
    float temperature)
{
    requireInitialized();
    PocketTtsSynthesizer::ModelStoreScope scope(*modelStore_);
    return PocketTtsSynthesizer::makeSession(voiceData, seed, language_, temperature);
}

void PocketTtsManager::synthesizeToFile(const std::string& text, const std::filesystem::path& outputURL, std::optional<std::string> voice,
    bool postProcess, int64_t maxTokensPerChunk, float temperature)
{
    // The whole WAV is in memory before the file is touched, so a synthesis error leaves the disk
    // alone.
    const auto audio = synthesize(text, std::move(voice), postProcess, maxTokensPerChunk, temperature);
    platform::writeFileAtomically(outputURL, audio);
    managerLogger().notice("Saved synthesized audio to: " + outputURL.filename().string());
}

bool PocketTtsManager::isMimiEncoderAvailable() const
{
    const auto root = modelStore_->languageRootDirectory();
    // repoSubdirectory() is two folders deep, so two parents lead from cache/v2/german back to
    // cache, where the encoder is looked for. Without a located root the answer is false.
    return root && std::filesystem::exists(root->parent_path().parent_path() / ModelNames::PocketTTS::mimiEncoderV2File);
}

PocketTtsVoiceData PocketTtsManager::cloneVoice(const std::filesystem::path& audioFile)
{
    // The encoder is loaded here because cloning does not require initialize() to have run.
    modelStore_->loadMimiEncoderIfNeeded();
    return modelStore_->cloneVoice(audioFile);
}

PocketTtsVoiceData PocketTtsManager::cloneVoice(std::span<const float> samples)
{
    modelStore_->loadMimiEncoderIfNeeded();
    return modelStore_->cloneVoice(samples);
}

PocketTtsVoiceData PocketTtsManager::cloneVoice(const std::filesystem::path& audioFile, const std::filesystem::path& saveTo)
{
    auto voice = cloneVoice(audioFile);
    PocketTtsVoiceCloner::saveVoice(voice.audioPrompt, saveTo);
    return voice;
}

void PocketTtsManager::saveVoice(const PocketTtsVoiceData& voice, const std::filesystem::path& file)
{
    // The audio prompt is the one part of the voice passed on, so a cache snapshot that the voice
    // may carry is not written.
    PocketTtsVoiceCloner::saveVoice(voice.audioPrompt, file);
}

PocketTtsVoiceData PocketTtsManager::loadVoice(const std::filesystem::path& file) { return PocketTtsVoiceCloner::loadVoice(file); }

} // namespace zerrant

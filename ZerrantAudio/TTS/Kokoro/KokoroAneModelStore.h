#pragma once

#include "ZerrantAudio/TTS/Kokoro/KokoroAneComputeUnits.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneStage.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneVariant.h"

#include "Platform/ML/CompiledModel.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace zerrant {

struct KokoroAneVocab;
struct KokoroAneVoicePack;
struct MandarinCustomLexicon;
struct MandarinG2P;
class MandarinG2pwModel;

// What the seven stages and the front end need at run time: the loaded
// models, the vocabulary and a cache of voice packs. Thread-safe; its lock
// is never held while downloading, loading or reading files. Loads are
// single-flight: a second caller of loadIfNeeded() (or of voicePack() for a
// name already loading) waits for the first and takes its result.
class KokoroAneModelStore {
public:
    using Models = std::map<KokoroAneStage, platform::CompiledModel>;

    // Nothing is loaded. No directory: the downloader's default cache.
    KokoroAneModelStore(std::optional<std::filesystem::path> directory, KokoroAneComputeUnits computeUnits,
        KokoroAneVariant variant);
    ~KokoroAneModelStore();
    KokoroAneModelStore(const KokoroAneModelStore&) = delete;
    KokoroAneModelStore& operator=(const KokoroAneModelStore&) = delete;

    // The model set (downloaded when missing), the seven models, the
    // vocabulary and then the variant's default voice pack. Returns at once
    // when loaded. Throws KokoroAneError::modelNotLoaded for a missing stage,
    // and the downloader's, the runtime's and the vocabulary's errors; a
    // failing default pack is thrown with the store left loaded.
    void loadIfNeeded();
    // Throws modelNotLoaded(<model folder name>) when absent.
    platform::CompiledModel model(KokoroAneStage stage) const;
    // Throws modelNotLoaded("vocab.json") when absent.
    std::shared_ptr<const KokoroAneVocab> loadedVocab() const;
    // Cached per name; fetched and read on first use. Throws
    // modelNotLoaded("voice pack (repo not initialized)") before a load,
    // and the downloader's and the reader's errors.
    std::shared_ptr<const KokoroAneVoicePack> voicePack(const std::string& name);
    bool isLoaded() const;

    // The Mandarin pipeline, built once per load from the asset files (the
    // jieba tables and g2pW only when they can be had) and cached. Throws
    // inputProcessingFailed on an English store, modelNotLoaded before a
    // load, and the downloader's and the pinyin dictionaries' errors.
    std::shared_ptr<const MandarinG2P> loadMandarinG2P();
    // The g2pW model of repoDirectory's assets, or none (logged).
    std::shared_ptr<MandarinG2pwModel> loadG2pw(const std::filesystem::path& repoDirectory);
    // Also the lexicon of a cached pipeline; kept over unload().
    void setMandarinCustomLexicon(const MandarinCustomLexicon& lexicon);
    std::shared_ptr<const MandarinG2P> mandarinG2P() const;
    MandarinCustomLexicon mandarinCustomLexicon() const;

    // Drops models, vocabulary, voice packs, the repository folder and the
    // Mandarin pipeline.
    void unload();

    // Empty, or all seven stages.
    Models models() const;
    std::shared_ptr<const KokoroAneVocab> vocab() const;
    std::optional<std::filesystem::path> repoDirectory() const;
    size_t cachedVoicePackCount() const;

    const std::optional<std::filesystem::path>& directory() const { return directory_; }
    const KokoroAneComputeUnits& computeUnits() const { return computeUnits_; }
    KokoroAneVariant variant() const { return variant_; }

    struct State;

private:
    const std::optional<std::filesystem::path> directory_;
    const KokoroAneComputeUnits computeUnits_;
    const KokoroAneVariant variant_;
    std::unique_ptr<State> state_;

    struct MandarinState;
    static std::shared_ptr<MandarinState> makeMandarinState();
    void dropMandarinG2P();
    const std::shared_ptr<MandarinState> mandarin_ = makeMandarinState();
};

} // namespace zerrant

/*
 * Keeps one loaded set of models, vocabulary and voice packs for sharing between threads. The
 * first caller of a load registers a future under the lock, does the slow work without it, then
 * publishes the result under the lock again; others wait on that future. Voice packs follow the
 * same pattern per name and need the repository folder that a load has set. Unloading raises a
 * generation number, by which a load that finishes late sees that its result is no longer wanted.
 */
#include "ZerrantAudio/TTS/Kokoro/KokoroAneModelStore.h"

#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/ML/MLModelConfigurationUtils.h"
#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneError.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneResourceDownloader.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneVocab.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneVoicePack.h"

#include <chrono>
#include <cstdio>
#include <future>
#include <mutex>

namespace zerrant {

namespace fs = std::filesystem;

using VoicePackHandle = std::shared_ptr<const KokoroAneVoicePack>;

// The mutex covers every field here but the logger. Models, vocabulary and repository folder are
// set together and cleared together, so a reader holding the lock sees all of them or none.
struct KokoroAneModelStore::State {
    AppLogger logger{"KokoroAneModelStore"};
    mutable std::mutex mutex;
    Models models;
    std::shared_ptr<const KokoroAneVocab> vocab;
    std::map<std::string, VoicePackHandle> voicePacks;
    std::optional<fs::path> repoDirectory;
    // The load in flight and the pack reads in flight, which later callers
    // wait for instead of starting their own.
    std::shared_future<void> loading;
    std::map<std::string, std::shared_future<VoicePackHandle>> packsLoading;
    // Counts unloads, so a load that an unload overtook keeps nothing.
    uint64_t generation = 0;
};

namespace {

// The format must take exactly one double. Text beyond 63 characters is cut off by snprintf rather
// than overrunning the buffer.
std::string formatted(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Collects a load's results outside the shared state, so a failure halfway leaves the store as it
// was.
struct LoadedSet {
    KokoroAneModelStore::Models models;
    std::shared_ptr<const KokoroAneVocab> vocab;
    fs::path repoDirectory;
};

// Runs without the store's lock and touches none of its state. The vocabulary comes last, so a
// missing model is reported before a bad vocabulary file.
LoadedSet loadModelSet(const AppLogger& logger, const std::optional<fs::path>& directory, const KokoroAneComputeUnits& units,
    KokoroAneVariant variant)
{
    LoadedSet loaded;
    loaded.repoDirectory = KokoroAneResourceDownloader::ensureModels(variant, directory);
    logger.info("Loading 7 KokoroAne CoreML models from " + loaded.repoDirectory.string() + "...");
    const auto start = std::chrono::steady_clock::now();
    for (const auto stage : allCases<KokoroAneStage>) {
        const std::string name(modelFileName(stage));
        const auto path = loaded.repoDirectory / name;
        // Checked ahead of the load so that a missing stage is reported by its file name.
        if (!fs::exists(path))
            throw KokoroAneError::modelNotLoaded(name);
        const auto stageStart = std::chrono::steady_clock::now();
        loaded.models.emplace(stage,
            platform::CompiledModel::load(path, MLModelConfigurationUtils::defaultConfiguration(units.forStage(stage))));
        logger.info("  loaded " + name + " in " + formatted("%.0f", millisecondsSince(stageStart)) + " ms");
    }
    logger.info("All 7 KokoroAne models loaded in " + formatted("%.2f", millisecondsSince(start) / 1000) + "s");
    auto vocab = std::make_shared<KokoroAneVocab>(KokoroAneVocab::load(loaded.repoDirectory / "vocab.json"));
    logger.info("Loaded vocab (" + std::to_string(vocab->map.size()) + " entries)");
    loaded.vocab = std::move(vocab);
    return loaded;
}

} // namespace

KokoroAneModelStore::KokoroAneModelStore(std::optional<fs::path> directory, KokoroAneComputeUnits computeUnits,
    KokoroAneVariant variant)
    : directory_(std::move(directory))
    , computeUnits_(computeUnits)
    , variant_(variant)
    , state_(std::make_unique<State>())
{
}

KokoroAneModelStore::~KokoroAneModelStore() = default;

// The caller that finds neither models nor a running load becomes the loader and fulfils the
// promise; later ones wait for its outcome.
void KokoroAneModelStore::loadIfNeeded()
{
    std::promise<void> promise;
    std::shared_future<void> running;
    uint64_t generation = 0;
    {
        std::lock_guard lock(state_->mutex);
        // Models present means the load has been published. While the default voice pack is still
        // being read this already holds, so callers arriving then return without waiting for it.
        if (!state_->models.empty())
            return;
        running = state_->loading;
        if (!running.valid()) {
            state_->loading = promise.get_future().share();
            // Remembered to be compared after the load, when an unload may have changed the
            // counter.
            generation = state_->generation;
        }
    }
    if (running.valid()) {
        state_->logger.debug("Waiting for the load under way");
        // Rethrows the loader's exception, so waiting callers fail in the same way as the loader.
        return running.get();
    }
    try {
        try {
            // Declared before the lock, and therefore destroyed after it: the models of an
            // overtaken load are released with the mutex free.
            auto loaded = loadModelSet(state_->logger, directory_, computeUnits_, variant_);
            std::lock_guard lock(state_->mutex);
            // An unload during the load wins: what was loaded goes with it,
            // and a newer load may be under way.
            if (state_->generation != generation)
                throw KokoroAneError::modelNotLoaded("the store was unloaded during its load");
            state_->models = std::move(loaded.models);
            state_->vocab = std::move(loaded.vocab);
            state_->repoDirectory = std::move(loaded.repoDirectory);
            state_->loading = {};
        } catch (...) {
            // The lock taken in the try block is already released by unwinding, so locking again
            // cannot deadlock.
            std::lock_guard lock(state_->mutex);
            // After an unload the field may hold the future of a newer load, which must not be
            // erased.
            if (state_->generation == generation)
                state_->loading = {};
            throw;
        }
        // Warms the cache only; a failure leaves the store loaded.
        voicePack(std::string(defaultVoice(variant_)));
        promise.set_value();
    } catch (...) {
        // Without this the waiting callers would get a broken-promise error in place of the real
        // cause.
        promise.set_exception(std::current_exception());
        throw;
    }
}

// Returns its own object by value, so the lock is not needed while the model is in use.
platform::CompiledModel KokoroAneModelStore::model(KokoroAneStage stage) const
{
    std::lock_guard lock(state_->mutex);
    const auto found = state_->models.find(stage);
    if (found == state_->models.end())
        throw KokoroAneError::modelNotLoaded(std::string(modelFileName(stage)));
    return found->second;
}

std::shared_ptr<const KokoroAneVocab> KokoroAneModelStore::loadedVocab() const
{
    std::lock_guard lock(state_->mutex);
    if (!state_->vocab)
        throw KokoroAneError::modelNotLoaded("vocab.json");
    return state_->vocab;
}

// The cache and the in-flight table are both keyed by the name exactly as given. The first caller
// for a name reads the file; callers that come during the read share its pack or its error.
std::shared_ptr<const KokoroAneVoicePack> KokoroAneModelStore::voicePack(const std::string& name)
{
    std::promise<VoicePackHandle> promise;
    std::shared_future<VoicePackHandle> running;
    fs::path repoDirectory;
    {
        std::lock_guard lock(state_->mutex);
        if (const auto found = state_->voicePacks.find(name); found != state_->voicePacks.end())
            return found->second;
        if (!state_->repoDirectory)
            throw KokoroAneError::modelNotLoaded("voice pack (repo not initialized)");
        // Copied because an unload may clear the field while the file is being fetched.
        repoDirectory = *state_->repoDirectory;
        if (const auto found = state_->packsLoading.find(name); found != state_->packsLoading.end())
            running = found->second;
        else
            state_->packsLoading.emplace(name, promise.get_future().share());
    }
    if (running.valid()) {
        state_->logger.debug("Waiting for the voice pack '" + name + "' read under way");
        return running.get();
    }
    try {
        const auto file = KokoroAneResourceDownloader::ensureVoicePack(name, repoDirectory, variant_);
        auto pack = std::make_shared<const KokoroAneVoicePack>(KokoroAneVoicePack::contentsOf(file));
        {
            std::lock_guard lock(state_->mutex);
            // Removed in the same locked step that caches the pack, so a new caller finds either
            // the running read or the finished pack, and no second read starts between the two.
            state_->packsLoading.erase(name);
            // An unload while reading keeps the store empty.
            if (state_->repoDirectory)
                state_->voicePacks[name] = pack;
        }
        state_->logger.info("Loaded voice pack '" + name + "'");
        // The waiting callers and this one receive the pack even when an unload kept it out of the
        // cache.
        promise.set_value(pack);
        return pack;
    } catch (...) {
        {
            std::lock_guard lock(state_->mutex);
            // Clearing the entry before the error is passed on lets a later call try the name
            // again.
            state_->packsLoading.erase(name);
        }
        promise.set_exception(std::current_exception());
        throw;
    }
}

bool KokoroAneModelStore::isLoaded() const
{
    std::lock_guard lock(state_->mutex);
    return state_->models.size() == allCases<KokoroAneStage>.size() && state_->vocab;
}

void KokoroAneModelStore::unload()
{
    // Done before taking the lock below, so the store's two mutexes are never held together and no
    // lock order has to be kept.
    dropMandarinG2P();
    std::lock_guard lock(state_->mutex);
    // A load under way is superseded: it keeps nothing, and the next load
    // starts afresh instead of waiting for it.
    ++state_->generation;
    // Callers already waiting hold their own copy of the future and still get the old load's
    // outcome. Pack reads are not reset: each removes its own entry when it ends.
    state_->loading = {};
    state_->models.clear();
    state_->voicePacks.clear();
    state_->vocab.reset();
    state_->repoDirectory.reset();
}

KokoroAneModelStore::Models KokoroAneModelStore::models() const
{
    std::lock_guard lock(state_->mutex);
    return state_->models;
}

std::shared_ptr<const KokoroAneVocab> KokoroAneModelStore::vocab() const
{
    std::lock_guard lock(state_->mutex);
    return state_->vocab;
}

std::optional<fs::path> KokoroAneModelStore::repoDirectory() const
{
    std::lock_guard lock(state_->mutex);
    return state_->repoDirectory;
}

size_t KokoroAneModelStore::cachedVoicePackCount() const
{
    std::lock_guard lock(state_->mutex);
    return state_->voicePacks.size();
}

} // namespace zerrant

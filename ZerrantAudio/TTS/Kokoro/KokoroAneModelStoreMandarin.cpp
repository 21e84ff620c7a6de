// The Mandarin half of the Kokoro model store: assembling the Mandarin G2P
// pipeline from the asset files and keeping the user's lexicon.
#include "ZerrantAudio/TTS/Kokoro/KokoroAneModelStore.h"

#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneConstants.h"
#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneError.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneResourceDownloader.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinG2P.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinG2pwModel.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Files/AtomicFile.h"

#include <future>
#include <mutex>

namespace zerrant {

namespace fs = std::filesystem;
namespace constants = KokoroAneConstants;

// Has a mutex of its own, separate from the one for models and voice packs. The pipeline is const
// once published, so callers can use it without the lock; a change means putting a new object in
// its place.
struct KokoroAneModelStore::MandarinState {
    std::mutex mutex;
    std::shared_ptr<const MandarinG2P> g2p;
    MandarinCustomLexicon lexicon;
    // The build under way, which a second caller waits for.
    std::shared_future<std::shared_ptr<const MandarinG2P>> building;
    // Counts unloads, so a build that an unload overtook is not cached.
    uint64_t generation = 0;
};

namespace {

// Created on first use, which the language makes thread-safe, and shared by the helper functions
// that have no store state at hand.
const AppLogger& mandarinStoreLogger()
{
    static const AppLogger logger("KokoroAneModelStore");
    return logger;
}

// An empty result means segmentation goes on without the HMM. Files that cannot be had or parsed
// lead there, while a cancellation is passed on so that it stops the whole build.
std::optional<MandarinJiebaHmm> loadStoreJieba(const fs::path& repo)
{
    const auto folder = KokoroAneResourceDownloader::ensureJiebaHmmAssets(repo);
    if (!folder)
        return std::nullopt;
    try {
        const auto start = platform::readFileBytes(*folder / constants::jiebaHmmStartFile);
        const auto trans = platform::readFileBytes(*folder / constants::jiebaHmmTransFile);
        const auto emit = platform::readFileBytes(*folder / constants::jiebaHmmEmitFile);
        MandarinJiebaHmmTables tables(start, trans, emit);
        // The count is read here because the next statement moves the tables away.
        mandarinStoreLogger().info("Loaded jieba HMM tables (emit chars=" + std::to_string(tables.emit.size()) + ")");
        return MandarinJiebaHmm(std::move(tables));
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        mandarinStoreLogger().warning(
            std::string("Jieba HMM tables failed to parse (") + error.what() + "); HMM segmentation disabled.");
        return std::nullopt;
    }
}

} // namespace

// The header only declares the state type, so its member initialiser goes through this function.
// The shared_ptr remembers how to delete the object, which lets the store be destroyed where the
// type is incomplete.
std::shared_ptr<KokoroAneModelStore::MandarinState> KokoroAneModelStore::makeMandarinState()
{
    return std::make_shared<MandarinState>();
}

// The lexicon is kept, and a running build is left registered: callers arriving now join it
// instead of starting a second one.
void KokoroAneModelStore::dropMandarinG2P()
{
    std::lock_guard lock(mandarin_->mutex);
    mandarin_->g2p.reset();
    ++mandarin_->generation;
}

std::shared_ptr<const MandarinG2P> KokoroAneModelStore::mandarinG2P() const
{
    std::lock_guard lock(mandarin_->mutex);
    return mandarin_->g2p;
}

MandarinCustomLexicon KokoroAneModelStore::mandarinCustomLexicon() const
{
    std::lock_guard lock(mandarin_->mutex);
    return mandarin_->lexicon;
}

void KokoroAneModelStore::setMandarinCustomLexicon(const MandarinCustomLexicon& lexicon)
{
    std::lock_guard lock(mandarin_->mutex);
    // Stored even without a pipeline, so that the next build picks it up.
    mandarin_->lexicon = lexicon;
    if (mandarin_->g2p) {
        // Calls under way keep the pipeline they took.
        auto replaced = std::make_shared<MandarinG2P>(*mandarin_->g2p);
        // The copy is changed before it is published, so no reader sees a pipeline with a
        // half-written lexicon.
        replaced->customLexicon = lexicon;
        mandarin_->g2p = std::move(replaced);
    }
}

// Follows the store's single-flight pattern: look in the cache, join a running build, or build and
// fulfil the promise. The pinyin dictionaries are required, so their errors end the build; the
// jieba tables and g2pW may each be absent.
std::shared_ptr<const MandarinG2P> KokoroAneModelStore::loadMandarinG2P()
{
    if (auto cached = mandarinG2P())
        return cached;
    if (variant_ != KokoroAneVariant::mandarin)
        throw KokoroAneError::inputProcessingFailed("Mandarin G2P requested on a non-mandarin store");
    // Asked before the Mandarin mutex is taken, as it locks the store's other mutex.
    const auto repo = repoDirectory();
    if (!repo)
        throw KokoroAneError::modelNotLoaded("Mandarin G2P (repo not initialized)");

    std::promise<std::shared_ptr<const MandarinG2P>> promise;
    uint64_t generation = 0;
    {
        std::unique_lock lock(mandarin_->mutex);
        // Looked up again because another thread may have finished its build since the unlocked
        // check at the top.
        if (mandarin_->g2p)
            return mandarin_->g2p;
        if (mandarin_->building.valid()) {
            auto building = mandarin_->building;
            // The builder needs this mutex to publish its result, so waiting with it held would
            // block both threads for good.
            lock.unlock();
            mandarinStoreLogger().debug("Waiting for the Mandarin G2P build under way");
            return building.get();
        }
        mandarin_->building = promise.get_future().share();
        generation = mandarin_->generation;
    }
    try {
        const fs::path assets = KokoroAneResourceDownloader::ensureMandarinG2PAssets(*repo);
        auto singles = MandarinPinyinDict::parseSingles(platform::readFileBytes(assets / constants::pinyinSingleFile));
        auto phrases = MandarinPinyinDict::parsePhrases(platform::readFileBytes(assets / constants::pinyinPhrasesFile));
        MandarinPinyinDict dict(std::move(phrases), std::move(singles));
        // Noted for the log line, as the dictionary is moved into the pipeline below.
        const size_t phraseCount = dict.phrases.size(), singleCount = dict.singles.size();
        auto jieba = loadStoreJieba(*repo);
        const bool hasJieba = jieba.has_value();
        auto g2pw = loadG2pw(*repo);
        const bool hasG2pw = g2pw != nullptr;
        auto built = std::make_shared<MandarinG2P>(std::move(dict), std::move(jieba), std::move(g2pw));
        std::shared_ptr<const MandarinG2P> result;
        {
            std::lock_guard lock(mandarin_->mutex);
            // Read at the end and under the lock, so a lexicon set while the build was running is
            // not lost. One set after this point finds the cached pipeline and replaces it.
            built->customLexicon = mandarin_->lexicon;
            result = built;
            // If the generation went from 3 to 4 during the build, the pipeline still goes to this
            // caller and the waiting ones, but the next call builds anew.
            if (mandarin_->generation == generation)
                mandarin_->g2p = result;
            // Cleared whatever the generation: an unload does not remove this entry, so it is
            // still the one this build registered.
            mandarin_->building = {};
        }
        mandarinStoreLogger().info("Loaded Mandarin G2P (phrases=" + std::to_string(phraseCount) + ", singles="
            + std::to_string(singleCount) + ", jieba=" + (hasJieba ? "true" : "false") + ", g2pw=" + (hasG2pw ? "on" : "off")
            + ")");
        promise.set_value(result);
        return result;
    } catch (...) {
        {
            std::lock_guard lock(mandarin_->mutex);
            // Cleared before the error is handed out, so a later call starts a fresh build instead
            // of receiving the old failure.
            mandarin_->building = {};
        }
        promise.set_exception(std::current_exception());
        throw;
    }
}

// Returns null when the folder is unavailable or a file fails to load, and the pipeline is then
// built without the model. Cancellation is the exception that still gets through.
std::shared_ptr<MandarinG2pwModel> KokoroAneModelStore::loadG2pw(const fs::path& repoDirectory)
{
    const auto folder = KokoroAneResourceDownloader::ensureG2pwAssets(repoDirectory);
    if (!folder)
        return nullptr;
    try {
        auto tokenizer = MandarinBertTokenizer::load(*folder / constants::g2pwVocabFile);
        auto catalog = MandarinPolyphoneCatalog::contentsOf(*folder / constants::polyphonicCharsFile);
        auto model = platform::CompiledModel::load(*folder / constants::g2pwModelFile,
            platform::ModelConfiguration{platform::ComputeUnits::cpuAndNeuralEngine, false});
        return std::make_shared<MandarinG2pwModel>(std::move(model), std::move(tokenizer), std::move(catalog),
            constants::g2pwMaxLength);
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        mandarinStoreLogger().info(std::string("g2pW load failed (") + error.what() + ") \u2014 Mandarin G2P will run dict-only");
        return nullptr;
    }
}

} // namespace zerrant

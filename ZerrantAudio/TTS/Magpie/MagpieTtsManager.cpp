/*
 * Brings up the model store, the tokenizer and the synthesizer in that order, then forwards
 * synthesis calls to the finished synthesizer. One mutex guards the three pointers, the shared
 * future of a running attempt and the clean-up counter, and it is held only for short reads and
 * swaps, not while loading, warming up or synthesizing. An attempt remembers the counter it began
 * with, and each result is installed only if the counter still has that value. The synthesizer
 * goes in last, so its presence is what marks the manager as ready.
 */
#include "ZerrantAudio/TTS/Magpie/MagpieTtsManager.h"

#include "ZerrantAudio/TTS/Magpie/MagpieError.h"
#include "ZerrantAudio/TTS/Magpie/MagpieModelStore.h"
#include "ZerrantAudio/TTS/Magpie/MagpieResourceDownloader.h"
#include "ZerrantAudio/TTS/Magpie/MagpieSynthesizer.h"
#include "ZerrantAudio/TTS/Magpie/MagpieTokenizer.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/ElapsedSeconds.h"
#include "Platform/Values/NumberText.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace zerrant {

MagpieTtsManager::MagpieTtsManager(std::optional<std::filesystem::path> directory, platform::ComputeUnits computeUnits,
    std::set<MagpieLanguage> preferredLanguages, MagpieNanocodecPrecision nanocodecPrecision)
    : directory_(std::move(directory))
    , computeUnits_(computeUnits)
    , preferredLanguages_(std::move(preferredLanguages))
    , nanocodecPrecision_(nanocodecPrecision)
{
}

MagpieTtsManager::~MagpieTtsManager() = default;

std::unique_ptr<MagpieTtsManager> MagpieTtsManager::create(std::set<MagpieLanguage> preferredLanguages,
    std::optional<std::filesystem::path> directory, platform::ComputeUnits computeUnits,
    MagpieNanocodecPrecision nanocodecPrecision)
{
    // If initialize() throws, the unique_ptr destroys the manager and the caller gets the
    // exception instead of a half-ready object.
    auto manager = std::make_unique<MagpieTtsManager>(std::move(directory), computeUnits, std::move(preferredLanguages),
        nanocodecPrecision);
    manager->initialize();
    return manager;
}

bool MagpieTtsManager::isInitialized() const
{
    std::lock_guard lock(mutex_);
    return synthesizer_ != nullptr;
}

void MagpieTtsManager::initialize()
{
    std::shared_future<void> attempt;
    std::promise<void> promise;
    bool leader = false;
    uint64_t generation = 0;
    {
        // Checking for a synthesizer, joining an attempt and starting one happen under a single
        // lock, so two callers cannot both become leader. The generation is read here too, so a
        // clean-up right after the unlock already counts as later.
        std::lock_guard lock(mutex_);
        if (synthesizer_)
            return;
        if (initializing_) {
            attempt = *initializing_;
        } else {
            initializing_ = promise.get_future().share();
            leader = true;
            generation = generation_;
        }
    }
    if (!leader) {
        logger_.debug("Waiting for the initialisation under way");
        // get() rethrows the leader's exception, so waiters fail with the same error. It runs on a
        // copy of the shared_future, which stays valid when the leader or a clean-up resets
        // initializing_.
        attempt.get(); // the running attempt's outcome
        return;
    }
    const auto finished = [&] {
        std::lock_guard lock(mutex_);
        // A clean-up meanwhile dropped this attempt; a newer one may be running.
        if (generation_ == generation)
            initializing_.reset();
    };
    try {
        initializeOnce(generation);
        promise.set_value();
    } catch (...) {
        // The waiters must get an outcome on failure too, else they would see a broken promise.
        // The slot is then cleared so that a later call can try again, and the leader's own caller
        // gets the error by the rethrow.
        promise.set_exception(std::current_exception());
        finished();
        throw;
    }
    finished();
}

bool MagpieTtsManager::installIfCurrent(uint64_t generation, const std::function<void()>& install)
{
    // The comparison and the install share one lock, so a clean-up falls wholly before or wholly
    // after them. The callback runs with the non-recursive mutex_ held and must not call a method
    // that locks it.
    std::lock_guard lock(mutex_);
    if (generation_ != generation)
        return false;
    install();
    return true;
}

void MagpieTtsManager::initializeOnce(uint64_t generation)
{
    logger_.warning("Magpie TTS is experimental / beta. Synthesis is below real-time.");
    auto store = std::make_shared<MagpieModelStore>(directory_, computeUnits_, preferredLanguages_, nanocodecPrecision_);
    store->load();
    // A clean-up during the load wins: what was loaded goes with it.
    const auto superseded = [&] {
        // cleanup() unloads only a store it finds in store_, so an attempt that lost the race
        // before installing has to unload its own.
        store->unload();
        return MagpieError::notInitialized();
    };
    // Installed ahead of the tokenizer and the synthesizer, so from here a clean-up can reach the
    // store and ensureTokenizer() can use it.
    if (!installIfCurrent(generation, [&] { store_ = store; }))
        throw superseded();
    const auto bundle = store->constants();
    const auto repository = store->repository();
    auto tokenizer = std::make_shared<MagpieTokenizer>(MagpieResourceDownloader::tokenizerDirectory(repository), bundle->textEosId);
    if (!installIfCurrent(generation, [&] { tokenizer_ = tokenizer; }))
        throw superseded();
    auto synthesizer = std::make_shared<MagpieSynthesizer>(store, tokenizer);
    const auto started = std::chrono::steady_clock::now();
    try {
        synthesizer->warmup();
        logger_.info("Magpie warmup took " + platform::fixedText(platform::secondsSince(started), 2) + "s");
    } catch (const platform::CancellationError&) {
        // Caught ahead of the general handler so that a cancelled warm-up fails the initialisation
        // instead of being logged and tolerated.
        throw;
    } catch (const std::exception& error) {
        logger_.warning(std::string("Magpie warmup failed (non-fatal): ") + error.what());
    }
    if (!installIfCurrent(generation, [&] { synthesizer_ = synthesizer; }))
        throw superseded();
    std::vector<std::string> codes;
    for (const auto language : preferredLanguages_)
        codes.emplace_back(rawValue(language));
    // The set is ordered by enum value; sorting the codes as text makes the log line independent
    // of that order. Codes a and b print as ["a", "b"], an empty set as [].
    std::sort(codes.begin(), codes.end());
    std::string list = "[";
    for (size_t i = 0; i < codes.size(); ++i)
        list += (i > 0 ? ", \"" : "\"") + codes[i] + "\"";
    logger_.info("Magpie TTS ready (languages: " + list + "])");
}

std::shared_ptr<MagpieSynthesizer> MagpieTtsManager::readySynthesizer() const
{
    std::lock_guard lock(mutex_);
    if (!synthesizer_)
        throw MagpieError::notInitialized();
    // The caller gets its own shared_ptr, so a synthesizer in use outlives a cleanup() that drops
    // the member.
    return synthesizer_;
}

void MagpieTtsManager::ensureTokenizer(MagpieLanguage language)
{
    std::shared_ptr<MagpieModelStore> store;
    {
        std::lock_guard lock(mutex_);
        // The pointer is copied under the lock and used after it, so fetching files does not block
        // other callers. Only the store is needed here, not a finished synthesizer.
        store = store_;
    }
    if (!store)
        throw MagpieError::notInitialized();
    MagpieResourceDownloader::ensureTokenizerFiles(language, store->repository());
}

MagpieSynthesisResult MagpieTtsManager::synthesize(std::string_view text, MagpieSpeaker speaker, MagpieLanguage language,
    const MagpieSynthesisOptions& options)
{
    return readySynthesizer()->synthesize(text, speaker, language, options);
}

MagpieSynthesisResult MagpieTtsManager::synthesize(const MagpiePhonemeTokens& phonemes, MagpieSpeaker speaker,
    const MagpieSynthesisOptions& options)
{
    return readySynthesizer()->synthesize(phonemes, speaker, options);
}

void MagpieTtsManager::warmup() { readySynthesizer()->warmup(); }

void MagpieTtsManager::cleanup()
{
    std::shared_ptr<MagpieModelStore> store;
    {
        std::lock_guard lock(mutex_);
        // An initialisation under way is superseded: it installs nothing, and
        // the next initialize() starts afresh instead of waiting for it.
        ++generation_;
        initializing_.reset();
        // Moving the store out leaves store_ null under the lock, and the unload below then runs
        // without holding the mutex. With nothing loaded it stays null and the unload is skipped.
        store = std::move(store_);
        tokenizer_.reset();
        synthesizer_.reset();
    }
    if (store)
        store->unload();
}

} // namespace zerrant

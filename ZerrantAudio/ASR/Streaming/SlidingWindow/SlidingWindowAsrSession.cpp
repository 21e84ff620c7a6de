/*
 * Keeps recognisers and engines by audio source and builds them on demand. A create call claims
 * its source in a set under mutex_, does the slow loading with no lock on mutex_, then stores the
 * result and gives up the claim in one locked step. Calls for the same source wait on created_
 * meanwhile. Streams and engines have separate maps and sets, so a claim on one kind does not hold
 * up the other. The models are loaded on first need and shared by the streams.
 */
#include "ZerrantAudio/ASR/Streaming/SlidingWindow/SlidingWindowAsrSession.h"

#include "ZerrantAudio/ASR/Parakeet/AsrModels.h"
#include "ZerrantAudio/ASR/Streaming/SlidingWindow/SlidingWindowAsrError.h"
#include "ZerrantAudio/ASR/Streaming/SlidingWindow/SlidingWindowAsrManager.h"
#include "ZerrantAudio/ASR/Streaming/StreamingAsrManager.h"

namespace zerrant {

namespace {

std::string nameOf(AudioSource source)
{
    return std::string(rawValue(source));
}

} // namespace

SlidingWindowAsrSession::SlidingWindowAsrSession()
{
    logger_.info("Created new SlidingWindowAsrSession");
}

SlidingWindowAsrSession::~SlidingWindowAsrSession() = default;

bool SlidingWindowAsrSession::hasLoadedModels() const
{
    std::lock_guard lock(mutex_);
    return loadedModels_ != nullptr;
}

void SlidingWindowAsrSession::initialize()
{
    // Held through the whole download and load, so a second caller waits here and then finds the
    // models in place. mutex_ is taken only for the short checks, which keeps the getters quick.
    std::lock_guard loading(loadingMutex_);
    if (hasLoadedModels()) {
        logger_.info("Models already loaded, skipping initialization");
        return;
    }
    logger_.info("Loading ASR models for session...");
    const auto folder = AsrModels::download(std::nullopt, false, AsrModelVersion::v3);
    auto models = std::make_shared<const AsrModels>(AsrModels::load(folder, std::nullopt, AsrModelVersion::v3));
    {
        std::lock_guard lock(mutex_);
        loadedModels_ = std::move(models);
    }
    logger_.info("ASR models loaded successfully");
}

std::shared_ptr<const AsrModels> SlidingWindowAsrSession::sharedModels()
{
    {
        std::lock_guard lock(mutex_);
        if (loadedModels_)
            return loadedModels_;
    }
    // Called with mutex_ free, because initialize locks it itself. A cleanup between this call and
    // the next lock can leave the result null, which createStream turns into modelsNotLoaded.
    initialize();
    std::lock_guard lock(mutex_);
    return loadedModels_;
}

// Expects mutex_ to be held through lock; the wait lets go of it while sleeping and holds it again
// on return. If the other creator succeeded, the entry exists and this returns false; if it failed
// there is no entry, so this caller claims the source and tries for itself.
template <typename Map>
bool SlidingWindowAsrSession::claim(std::unique_lock<std::mutex>& lock, std::set<AudioSource>& creating,
    const Map& entries, AudioSource source)
{
    created_.wait(lock, [&] { return !creating.contains(source); });
    if (entries.contains(source))
        return false;
    creating.insert(source);
    return true;
}

void SlidingWindowAsrSession::release(std::set<AudioSource>& creating, AudioSource source)
{
    {
        std::lock_guard lock(mutex_);
        creating.erase(source);
    }
    // One condition variable serves all sources and both kinds, so waking a single waiter could
    // pick one whose source is still claimed.
    created_.notify_all();
}

std::shared_ptr<SlidingWindowAsrManager> SlidingWindowAsrSession::createStream(AudioSource source,
    const SlidingWindowAsrConfig& config)
{
    {
        std::unique_lock lock(mutex_);
        if (const auto found = streams_.find(source); found != streams_.end() || !claim(lock, creatingStreams_, streams_, source)) {
            logger_.warning("Stream already exists for source: " + nameOf(source) + ". Returning existing stream.");
            // The lock has been held since the entry was seen, so at finds it.
            return streams_.at(source);
        }
    }
    try {
        const auto models = sharedModels();
        if (!models)
            throw SlidingWindowAsrError::modelsNotLoaded();
        logger_.info("Creating new stream for source: " + nameOf(source));
        auto stream = std::make_shared<SlidingWindowAsrManager>(config);
        stream->loadModels(*models);
        stream->start(source);
        {
            std::lock_guard lock(mutex_);
            // Storing and unclaiming under one lock leaves no moment in which a waiter sees
            // neither claim nor entry and builds a second stream.
            streams_[source] = stream;
            creatingStreams_.erase(source);
        }
        created_.notify_all();
        return stream;
    } catch (...) {
        release(creatingStreams_, source);
        throw;
    }
}

std::shared_ptr<SlidingWindowAsrManager> SlidingWindowAsrSession::getStream(AudioSource source) const
{
    std::lock_guard lock(mutex_);
    const auto found = streams_.find(source);
    return found == streams_.end() ? nullptr : found->second;
}

void SlidingWindowAsrSession::removeStream(AudioSource source)
{
    std::lock_guard lock(mutex_);
    if (streams_.erase(source))
        logger_.info("Removed stream for source: " + nameOf(source));
}

std::map<AudioSource, std::shared_ptr<SlidingWindowAsrManager>> SlidingWindowAsrSession::activeStreams() const
{
    std::lock_guard lock(mutex_);
    return streams_;
}

std::shared_ptr<StreamingAsrManager> SlidingWindowAsrSession::createEngine(StreamingModelVariant variant, AudioSource source)
{
    {
        std::unique_lock lock(mutex_);
        if (const auto found = engines_.find(source); found != engines_.end() || !claim(lock, creatingEngines_, engines_, source)) {
            logger_.warning("Engine already exists for source: " + nameOf(source) + ". Returning existing engine.");
            return engines_.at(source);
        }
    }
    try {
        logger_.info("Creating " + std::string(displayName(variant)) + " engine for source: " + nameOf(source));
        // The engine is made and loaded but not told its source, which serves here only as the map
        // key and in the log.
        std::shared_ptr<StreamingAsrManager> engine = createManager(variant);
        engine->loadModels();
        {
            std::lock_guard lock(mutex_);
            engines_[source] = engine;
            creatingEngines_.erase(source);
        }
        created_.notify_all();
        return engine;
    } catch (...) {
        release(creatingEngines_, source);
        throw;
    }
}

std::shared_ptr<StreamingAsrManager> SlidingWindowAsrSession::getEngine(AudioSource source) const
{
    std::lock_guard lock(mutex_);
    const auto found = engines_.find(source);
    return found == engines_.end() ? nullptr : found->second;
}

void SlidingWindowAsrSession::removeEngine(AudioSource source)
{
    std::lock_guard lock(mutex_);
    if (engines_.erase(source))
        logger_.info("Removed engine for source: " + nameOf(source));
}

void SlidingWindowAsrSession::cleanup()
{
    logger_.info("Cleaning up SlidingWindowAsrSession...");
    std::map<AudioSource, std::shared_ptr<SlidingWindowAsrManager>> streams;
    std::map<AudioSource, std::shared_ptr<StreamingAsrManager>> engines;
    {
        std::lock_guard lock(mutex_);
        // Emptying the maps first means that calls made during the slow stops below find no old
        // entries. With the models gone too, the next createStream loads them again.
        streams = std::exchange(streams_, {});
        engines = std::exchange(engines_, {});
        loadedModels_.reset();
    }
    // Stopped outside the lock: a recogniser or engine may take a while.
    for (const auto& [source, stream] : streams) {
        stream->cancel();
        logger_.info("Cancelled stream for source: " + nameOf(source));
    }
    for (const auto& [source, engine] : engines) {
        engine->reset();
        logger_.info("Reset engine for source: " + nameOf(source));
    }
    logger_.info("SlidingWindowAsrSession cleanup complete");
}

} // namespace zerrant

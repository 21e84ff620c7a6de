#pragma once

#include "ZerrantAudio/ASR/Streaming/SlidingWindow/SlidingWindowAsrConfig.h"
#include "ZerrantAudio/ASR/Streaming/StreamingModelVariant.h"
#include "ZerrantAudio/Audio/AudioSourceError.h"
#include "ZerrantAudio/Logging/AppLogger.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace zerrant {

class AsrModels;
class SlidingWindowAsrManager;
class StreamingAsrManager;

// Live recognisers for several audio sources at once: at most one
// sliding-window recogniser per source, all sharing one loaded Parakeet TDT
// model set, and, apart from them, at most one streaming engine per source.
// Thread-safe. Concurrent creation for one source makes one recogniser (or
// engine): the later call waits for the first and gets its result; after a
// failure the next call tries again from the start.
class SlidingWindowAsrSession {
public:
    SlidingWindowAsrSession();
    ~SlidingWindowAsrSession();

    // Downloads (when missing) and loads the v3 models once. Errors pass on
    // and leave no models.
    void initialize();

    // The source's recogniser, made, loaded with the shared models and
    // started when there is none (an existing one is returned and `config`
    // ignored). Throws the models' errors, SlidingWindowAsrError::
    // modelsNotLoaded, and the recogniser's start errors; nothing is stored then.
    std::shared_ptr<SlidingWindowAsrManager> createStream(AudioSource source, const SlidingWindowAsrConfig& config);
    std::shared_ptr<SlidingWindowAsrManager> getStream(AudioSource source) const;
    // Forgets the recogniser without stopping it.
    void removeStream(AudioSource source);
    std::map<AudioSource, std::shared_ptr<SlidingWindowAsrManager>> activeStreams() const;

    // The source's engine, made for the variant and loaded when there is
    // none (an existing one is returned whatever its variant).
    std::shared_ptr<StreamingAsrManager> createEngine(StreamingModelVariant variant, AudioSource source);
    std::shared_ptr<StreamingAsrManager> getEngine(AudioSource source) const;
    // Forgets the engine without resetting it.
    void removeEngine(AudioSource source);

    // Cancels every recogniser, resets every engine, forgets them and the models.
    void cleanup();

    bool hasLoadedModels() const;

private:
    // Waits while another call creates for `source`; claims the slot.
    // Returns false when the entry appeared meanwhile.
    template <typename Map>
    bool claim(std::unique_lock<std::mutex>& lock, std::set<AudioSource>& creating, const Map& entries, AudioSource source);
    void release(std::set<AudioSource>& creating, AudioSource source);
    std::shared_ptr<const AsrModels> sharedModels();

    const AppLogger logger_{"SlidingWindowSession"};
    mutable std::mutex mutex_;
    std::condition_variable created_;
    std::map<AudioSource, std::shared_ptr<SlidingWindowAsrManager>> streams_;
    std::map<AudioSource, std::shared_ptr<StreamingAsrManager>> engines_;
    std::set<AudioSource> creatingStreams_;
    std::set<AudioSource> creatingEngines_;
    std::shared_ptr<const AsrModels> loadedModels_;
    // Serialises model loading; never taken under mutex_.
    std::mutex loadingMutex_;
};

} // namespace zerrant

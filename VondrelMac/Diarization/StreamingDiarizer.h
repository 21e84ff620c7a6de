#pragma once

#include "ZerrantAudio/Downloads/DownloadTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zerrant {
class SortformerDiarizer;
struct SortformerModels;
struct DiarizerTimelineUpdate;
} // namespace zerrant

namespace vondrel {

// Live speaker detection: the speech library's Sortformer streaming diarizer,
// loaded on first need, told each captured buffer and answering with the
// slot that talks now. Every failure ends in "no speaker known": speaker
// detection never stops a recording. Safe to call from any thread; one lock
// guards the state and is never held while the model loads.
//
// Live buffers go through submit(), which queues them for one worker of the
// adapter's own, so they reach the model in the order they were captured;
// resetStream() takes its place in that queue. The queue holds at most
// `liveBacklogSeconds` of audio: when the model is slower than real time the
// oldest buffers are dropped (logged), so the speaker shown stays current.
class StreamingDiarizer {
public:
    // Loads the models, reporting progress on the loading thread.
    using Loader = std::function<zerrant::SortformerModels(const zerrant::DownloadUtils::ProgressHandler&)>;
    using SpeakerHandler = std::function<void(int64_t slot)>;

    static constexpr double defaultLiveBacklogSeconds = 2.0;

    // Without a loader: the default Sortformer from the library's models
    // folder (downloaded when missing) on every compute unit.
    explicit StreamingDiarizer(Loader loader = {}, double liveBacklogSeconds = defaultLiveBacklogSeconds);
    // Cancels a load in progress and the live worker, and waits for both.
    virtual ~StreamingDiarizer();
    StreamingDiarizer(const StreamingDiarizer&) = delete;
    StreamingDiarizer& operator=(const StreamingDiarizer&) = delete;

    // Starts loading the model in the background and returns at once;
    // nothing when it is loaded or loading. A failed load is logged and
    // leaves the adapter idle, so the next call tries again.
    void prepare();

    // Adds the samples (mono, at `sampleRate`, resampled as needed) and runs
    // the model on what is buffered. The slot of the last finalized segment
    // of the update, else of the last tentative one; none without an update,
    // before the model is ready (the samples are dropped) or after a failure
    // (logged).
    // The live worker calls it for each buffer (tests replace it).
    virtual std::optional<int64_t> process(std::span<const float> samples, double sampleRate);

    bool isAvailable() const;
    bool isDownloading() const;
    // "Preparing live speaker detection…", then the download and compile
    // steps while loading; none otherwise.
    std::optional<std::string> statusMessage() const;
    // The loaded diarizer; none until then.
    std::shared_ptr<zerrant::SortformerDiarizer> diarizer() const;

    // Queues a live buffer; the worker processes it and hands a slot it
    // finds to `onSpeaker` on the worker thread.
    void submit(std::vector<float> samples, double sampleRate, SpeakerHandler onSpeaker);
    // Drops the buffers still queued, then (in queue order) resets the loaded
    // diarizer, so the next recording starts at frame 0 with fresh slots.
    void resetStream();
    // Blocks until everything queued so far has been handled.
    void waitUntilIdle();

    // The slot an update reports (see process()).
    static std::optional<int64_t> speakerSlot(const zerrant::DiarizerTimelineUpdate& update);

protected:
    // Stops the live worker, dropping what is queued. A class that replaces
    // process() calls it in its own destructor, before its members go.
    void endLiveWork();

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace vondrel

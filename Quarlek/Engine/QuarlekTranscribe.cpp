/*
 * Transcribes one recording, given as a path or as samples. A path is loaded whole when voice
 * activity chunking is asked for and is otherwise read through a sample source. Samples longer
 * than one window are, with that strategy, cut into chunks that go through transcribeWithOptions
 * and come back to transcribe one by one. Each route ends in runTranscribeTask, which makes sure
 * the models are loaded and runs a single TranscribeTask. Here loadMutex_ covers model loading and
 * timings, and progressMutex_ the shared progress object.
 */
#include "Quarlek/Engine/Quarlek.h"

#include "Quarlek/Audio/AudioProcessor.h"
#include "Quarlek/Chunking/VADAudioChunker.h"
#include "Quarlek/Encoding/FeatureExtracting.h"
#include "Quarlek/Engine/TranscribeTask.h"
#include "Quarlek/Models/Constants.h"
#include "Quarlek/Support/Logging.h"
#include "Quarlek/Support/WhisperError.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"

#include <algorithm>
#include <chrono>

namespace quarlek {

// The handle can go out of date: a finished or cancelled run puts a new object in the engine, and
// a caller who kept the old one must ask again.
std::shared_ptr<Progress> Quarlek::progress() const
{
    const std::lock_guard lock(progressMutex_);
    return progress_;
}

void Quarlek::replaceProgress()
{
    const std::lock_guard lock(progressMutex_);
    progress_ = Progress::make();
}

void Quarlek::reportTranscriptionState(TranscriptionState state) const
{
    if (transcriptionStateCallback_)
        transcriptionStateCallback_(state);
}

TranscriptionResults Quarlek::transcribe(const std::string& audioPath, const std::optional<DecodingOptions>& decodeOptions,
    const TranscriptionCallback& callback)
{
    reportTranscriptionState(TranscriptionState::convertingAudio);
    const auto start = std::chrono::steady_clock::now();
    const auto& mode = audioInputConfig_.channelMode;
    // The chunker cuts the whole array; anything else reads the samples
    // from disk a window at a time.
    const bool wholeArray = decodeOptions && decodeOptions->chunkingStrategy == ChunkingStrategy::vad;
    std::vector<float> samples;
    // After a successful load exactly one of the two is in use, and whether source has a value
    // later decides the route.
    std::optional<platform::DiskBackedAudioSampleSource> source;
    // The exception is held back so that the loading time is stored and logged for a failed load
    // as well, and is thrown again after that.
    std::exception_ptr failure;
    try {
        // Without room on disk the store holds the samples in memory and
        // says so; the file is converted once either way.
        if (wholeArray)
            samples = AudioProcessor::loadAudioAsFloatArray(audioPath, mode, 0.0, std::nullopt);
        else
            source.emplace(AudioProcessor::loadAudioAsSampleSource(audioPath, mode, 0.0, std::nullopt));
    } catch (...) {
        failure = std::current_exception();
    }
    const double loadingTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    {
        // runTranscribeTask copies currentTimings_ under the same mutex, so the time has to be in
        // place before the run starts.
        const std::lock_guard lock(loadMutex_);
        currentTimings_.audioLoading = loadingTime;
    }
    Logging::debug("Audio loading and convert time: ", loadingTime);
    Logging::debugMemoryUsage("Audio Loading and Convert");
    if (failure)
        std::rethrow_exception(failure);

    reportTranscriptionState(TranscriptionState::transcribing);
    try {
        TranscriptionResults results;
        if (source) {
            // Goes straight to the task, since this route never chunks. The results are logged
            // here because the array overload, which does its own logging, is bypassed.
            results = runTranscribeTask(*source, decodeOptions, callback, segmentDiscoveryCallback_);
            logResults(results, decodeOptions);
        } else {
            results = transcribe(samples, decodeOptions, callback);
        }
        reportTranscriptionState(TranscriptionState::finished);
        return results;
    } catch (...) {
        // Listeners hear finished on both ways out of the transcription, also when it throws.
        reportTranscriptionState(TranscriptionState::finished);
        throw;
    }
}

int64_t Quarlek::windowSamples() const
{
    // Another run may be loading the feature extractor's model right now.
    const std::lock_guard lock(loadMutex_);
    // An extractor that names no window size gets the default one.
    return featureExtractor_->windowSamples().value_or(Constants::defaultWindowSamples);
}

// With a window of 480000 samples, 480000 are decoded whole and 480001 are chunked. Without
// options the answer is always false.
bool Quarlek::chunksByVoiceActivity(int64_t sampleCount, const std::optional<DecodingOptions>& decodeOptions) const
{
    // Exactly one window is decoded whole.
    return sampleCount > windowSamples() && decodeOptions && decodeOptions->chunkingStrategy == ChunkingStrategy::vad;
}

void Quarlek::logResults(const TranscriptionResults& results, const std::optional<DecodingOptions>& decodeOptions) const
{
    // Results are logged only when the run's own options ask for it; the engine's log level
    // doesn't count here.
    if (!decodeOptions || !decodeOptions->verbose)
        return;
    Logging::info("Total Transcription Results: ", results.size());
    for (size_t i = 0; i < results.size(); ++i) {
        Logging::debug("[Result ", i, "]");
        results[i]->logSegments();
    }
}

TranscriptionResults Quarlek::transcribe(const std::vector<float>& audioArray, const std::optional<DecodingOptions>& decodeOptions,
    const TranscriptionCallback& callback, const SegmentDiscoveryCallback& segmentCallback)
{
    TranscriptionResults results;
    if (!chunksByVoiceActivity(int64_t(audioArray.size()), decodeOptions)) {
        // Chunks and batch items bring their own observer, which may shift the seeks. Without one,
        // the engine's observer is told directly.
        results = runTranscribeTask(audioArray, decodeOptions, callback, segmentCallback ? segmentCallback : segmentDiscoveryCallback_);
    } else {
        // This branch is reached only with options present, as chunksByVoiceActivity is false
        // without them, so dereferencing decodeOptions below is valid.
        const VADAudioChunker chunker(16000, voiceActivityDetector_);
        auto chunks = chunker.chunkAll(audioArray, windowSamples(), decodeOptions);
        Logging::debug("Found ", chunks.size(), " VAD chunks");
        {
            const std::lock_guard lock(progressMutex_);
            // The total only grows, so a larger one set by another run is kept. Four chunks raise
            // a total of 1 to 4, and each chunk's run then adds itself as a child worth one unit.
            progress_->setTotalUnitCount(std::max(int64_t(chunks.size()), progress_->totalUnitCount()));
        }
        // The clips were applied by the chunker; a chunk is transcribed whole.
        // A chunk may run past one window (the chunker joins a short last
        // stretch to it), and chunking it again could find the same chunk
        // for ever.
        DecodingOptions chunkOptions = *decodeOptions;
        // Clip times refer to the whole recording and would cut at the wrong places within a
        // chunk.
        chunkOptions.clipTimestamps.clear();
        chunkOptions.chunkingStrategy = ChunkingStrategy::none;
        std::vector<std::vector<float>> chunkSamples;
        std::vector<int64_t> seekOffsets;
        for (auto& chunk : chunks) {
            // Only the samples are moved out. The chunks themselves are still needed below, where
            // the results are matched with them.
            chunkSamples.push_back(std::move(chunk.audioSamples));
            seekOffsets.push_back(chunk.seekOffsetIndex);
        }
        // Both lists are built from chunks, so the size checks pass and outcome i belongs to chunk
        // i. The offsets given here reach only the segment observer; the results are moved in the
        // next step.
        const auto outcomes = transcribeWithOptions(chunkSamples,
            std::vector<std::optional<DecodingOptions>>(chunks.size(), chunkOptions), seekOffsets, callback);
        results = AudioChunking::updateSeekOffsetsForResults(outcomes, chunks);
    }
    logResults(results, decodeOptions);
    return results;
}

void Quarlek::ensureModelsLoaded()
{
    // Runs and detections started together on a fresh engine: the first
    // loads, the others wait and find the models loaded, so nothing reloads
    // a model another run is predicting on.
    const std::lock_guard lock(loadMutex_);
    // The state is tested under the lock. Tested outside, two runs could both find the models
    // missing and load them twice.
    if (modelState_ != ModelState::loaded)
        loadModels(false);
}

// The handles are taken by value, so the task shares ownership of its stages. unloadModels or a
// new load can replace the engine's stages without destroying those that a running task still
// uses.
std::unique_ptr<TranscribeTask> Quarlek::setupTranscribeTask(TranscriptionTimings currentTimings,
    std::shared_ptr<Progress> progress, std::shared_ptr<AudioProcessing> audioProcessor,
    std::shared_ptr<AudioEncoding> audioEncoder, std::shared_ptr<FeatureExtracting> featureExtractor,
    std::shared_ptr<SegmentSeeking> segmentSeeker, std::shared_ptr<TextDecoding> textDecoder,
    std::shared_ptr<const WhisperTokenizer> tokenizer) const
{
    return std::make_unique<TranscribeTask>(currentTimings, std::move(progress), std::move(audioProcessor),
        std::move(audioEncoder), std::move(featureExtractor), std::move(segmentSeeker), std::move(textDecoder),
        std::move(tokenizer));
}

TranscriptionResults Quarlek::runTranscribeTask(const std::vector<float>& audioArray,
    const std::optional<DecodingOptions>& decodeOptions, const TranscriptionCallback& callback,
    const SegmentDiscoveryCallback& segmentCallback)
{
    // The temporary source lives until the call returns, and the task has finished by then.
    return runTranscribeTask(platform::SampleSpanSource(audioArray), decodeOptions, callback, segmentCallback);
}

TranscriptionResults Quarlek::runTranscribeTask(const platform::AudioSampleSource& audio,
    const std::optional<DecodingOptions>& decodeOptions, const TranscriptionCallback& callback,
    const SegmentDiscoveryCallback& segmentCallback)
{
    std::shared_ptr<const WhisperTokenizer> tokenizer;
    TranscriptionTimings timings;
    {
        // One lock spans the load, the tokenizer and the copy of the timings, so no unload can
        // come between them. It is released before the task runs; held longer, it would make
        // parallel runs wait for each other.
        const std::lock_guard lock(loadMutex_);
        ensureModelsLoaded();
        tokenizer = this->tokenizer();
        // The file's audio loading time flows into the run's timings.
        timings = currentTimings_;
    }
    if (!tokenizer)
        throw WhisperError::tokenizerUnavailable("Tokenizer is unavailable");

    try {
        // A run cancelled before it starts stops here, before it adds a child to the shared
        // progress.
        platform::checkCancellation();
        const auto runProgress = Progress::make();
        {
            const std::lock_guard lock(progressMutex_);
            // A fresh progress needs at least one unit for this run. When the run is one of
            // several chunks, the larger total set for them stays.
            progress_->setTotalUnitCount(std::max<int64_t>(progress_->totalUnitCount(), 1));
            progress_->addChild(runProgress, 1);
        }
        const auto task = setupTranscribeTask(timings, runProgress, audioProcessor_, audioEncoder_, featureExtractor_,
            segmentSeeker_, textDecoder_, tokenizer);
        task->segmentDiscoveryCallback = segmentCallback;
        const auto result = task->run(audio, decodeOptions, callback);
        if (decodeOptions && decodeOptions->verbose)
            result->logTimings();
        {
            const std::lock_guard lock(progressMutex_);
            // A finished progress is exchanged so that the next run starts from zero. While other
            // chunks still have units open it isn't finished, and the object stays.
            if (progress_->isFinished())
                progress_ = Progress::make();
        }
        return {result};
    } catch (const platform::CancellationError&) {
        // A cancelled run never completes its unit, so the shared progress is dropped; kept, it
        // would carry that open unit into later runs.
        replaceProgress();
        throw;
    }
}

} // namespace quarlek

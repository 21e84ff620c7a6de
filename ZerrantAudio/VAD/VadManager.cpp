/*
 * Runs the recurrent voice detector over audio and turns its probabilities into per-chunk results,
 * speech segments or stream events. Files and buffers are resampled first and then take the same
 * path as raw samples: cut into chunks, each predicted from the state the one before it returned.
 * The mutex is taken once per call, in processAudioSamples, processChunk or segmentSpeech, and the
 * helpers below them run with it held. Whole recordings go on to speechRanges, live chunks to
 * decideStreamingChunk.
 */
#include "ZerrantAudio/VAD/VadManager.h"

#include "ZerrantAudio/Downloads/DownloadUtils.h"
#include "ZerrantAudio/Models/ModelNames.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/ElapsedSeconds.h"
#include "Platform/Files/Folders.h"
#include "Platform/ML/DictionaryFeatureProvider.h"

#include <cstdio>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace zerrant {

using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

std::string lowered(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The output of exactly that name, else the first (in the runtime's order)
// whose lower-cased name contains the lower-cased candidate.
std::optional<MultiArray> findOutput(const platform::FeatureProvider& outputs, const std::string& candidate)
{
    if (auto exact = outputs.multiArray(candidate))
        return exact;
    const std::string wanted = lowered(candidate);
    // With the candidate "vad_output", an output named "Main_VAD_Output_1" matches here, since
    // both sides are lower-cased before the search.
    for (const auto& name : outputs.featureNames())
        if (lowered(name).find(wanted) != std::string::npos)
            return outputs.multiArray(name);
    return std::nullopt;
}

// The first `count` values, or modelProcessingFailed when the output is shorter.
std::vector<float> leadingValues(const MultiArray& array, int64_t count, const char* what)
{
    // Checked before the loop so that no index past the array's end is read. A longer array
    // passes, and its extra values are ignored.
    if (array.count() < count)
        throw VadError::modelProcessingFailed(std::string(what) + " holds " + std::to_string(array.count())
            + " values, fewer than " + std::to_string(count));
    std::vector<float> values(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
        values[static_cast<size_t>(i)] = static_cast<float>(array.value(i));
    return values;
}

} // namespace

// Delegates with provided = true, which only adds the log line; load passes false and logs its own
// messages instead.
VadManager::VadManager(VadConfig config, platform::CompiledModel model)
    : VadManager(config, std::move(model), true)
{
}

VadManager::VadManager(VadConfig config, platform::CompiledModel model, bool provided)
    : config_(config)
    , vadModel_(std::move(model))
{
    if (provided)
        logger_.info("VAD initialized with provided model");
}

VadManager VadManager::load(VadConfig config, std::optional<std::filesystem::path> modelDirectory,
    const std::function<void(const DownloadUtils::DownloadProgress&)>& progress)
{
    // Taken before the model is fetched, so the logged time includes any download. The steady
    // clock keeps it right when the wall clock is adjusted.
    const auto started = std::chrono::steady_clock::now();
    const auto base = modelDirectory.value_or(platform::applicationSupportDirectory() / "ZerrantAudio");
    const std::string name(ModelNames::VAD::sileroVadFile);
    auto models = DownloadUtils::loadModelsWithAutoRecovery(Repo::vad, {name}, base / "Models", config.computeUnits,
        std::nullopt, progress);
    const auto found = models.find(name);
    if (found == models.end()) {
        // No manager exists yet at this point, so a temporary logger of the same name reports the
        // failure.
        AppLogger("VadManager").error("Failed to load VAD model from downloaded models");
        throw VadError::modelLoadingFailed();
    }
    // The model is moved out of the map, whose entry must not be used afterwards.
    VadManager manager(config, std::move(found->second), false);
    manager.logger_.info("VAD model loaded successfully");
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%.2f", platform::secondsSince(started));
    manager.logger_.info(std::string("VAD system initialized in ") + elapsed + "s");
    // A std::mutex can't be moved, so returning by value relies on the hand-written move
    // constructor in the header. That one carries over logger, config and model, and gives the new
    // manager its own mutex, converter and buffer pool.
    return manager;
}

bool VadManager::isAvailable() const { return vadModel_.has_value(); }

std::vector<VadResult> VadManager::processAudioFile(const std::filesystem::path& file)
{
    return processAudioSamples(audioConverter_.resampleAudioFile(file));
}

std::vector<VadResult> VadManager::processAudioBuffer(const platform::AudioBuffer& buffer)
{
    return processAudioSamples(audioConverter_.resampleBuffer(buffer));
}

std::vector<VadResult> VadManager::processAudioSamples(std::span<const float> samples)
{
    // The mutex isn't recursive: calling the public processChunk while it is held would lock it
    // twice. That is why the work below goes through processSamplesInChunks and
    // processChunkLocked.
    std::lock_guard lock(mutex_);
    return processSamplesInChunks(samples);
}

// Needs mutex_ held. For 10000 samples the chunks start at 0, 4096 and 8192; the last has 1808
// samples and is extended in processChunkLocked, giving three results.
std::vector<VadResult> VadManager::processSamplesInChunks(std::span<const float> samples)
{
    std::vector<VadResult> results;
    if (samples.empty())
        return results;
    // Empty for the first chunk, which therefore starts from the initial state.
    std::optional<VadState> state;
    for (size_t start = 0; start < samples.size(); start += chunkSize) {
        const size_t length = std::min<size_t>(chunkSize, samples.size() - start);
        results.push_back(processChunkLocked(samples.subspan(start, length), state));
        // Carries the recurrent state and the 64 context samples into the next chunk, so the
        // chunks must run in order. An exception drops the results gathered so far.
        state = results.back().outputState;
    }
    return results;
}

VadResult VadManager::processChunk(std::span<const float> chunk, const std::optional<VadState>& inputState)
{
    std::lock_guard lock(mutex_);
    return processChunkLocked(chunk, inputState);
}

// Needs mutex_ held. Brings the chunk to exactly 4096 samples, runs the model, then fills in the
// fields that runModel leaves at their defaults.
VadResult VadManager::processChunkLocked(std::span<const float> chunk, const std::optional<VadState>& inputState)
{
    if (!vadModel_)
        throw VadError::notInitialized();
    const auto started = std::chrono::steady_clock::now();
    const VadState state = inputState.value_or(VadState{});

    std::vector<float> samples(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(chunk.size(), chunkSize)));
    // A chunk of 1000 samples gets 3096 copies of its last one. An empty chunk becomes all zeros,
    // because back() on an empty vector is undefined.
    samples.resize(chunkSize, chunk.empty() ? 0.0f : samples.back());

    VadResult result = runModel(samples, state);
    result.isVoiceActive = result.probability >= config_.defaultThreshold;
    // runModel returns a zeroed context, so it is set here from the extended chunk. After a short
    // chunk the next one may therefore see repeated samples as its context.
    result.outputState.context.assign(samples.end() - contextSize, samples.end());
    result.processingTime = platform::secondsSince(started);
    return result;
}

// Expects a chunk of exactly chunkSize samples, mutex_ held and vadModel_ present;
// processChunkLocked ensures all three. The audio input is one row of 4160 values: 64 of context,
// then the 4096 of the chunk.
VadResult VadManager::runModel(const std::vector<float>& chunk, const VadState& state)
{
    try {
        auto audio = memoryOptimizer_.getPooledBuffer("vad_audio_input", {1, contextSize + chunkSize}, MultiArrayDataType::float32);
        auto hidden = memoryOptimizer_.getPooledBuffer("vad_hidden_state", {1, 128}, MultiArrayDataType::float32);
        auto cell = memoryOptimizer_.getPooledBuffer("vad_cell_state", {1, 128}, MultiArrayDataType::float32);
        // The state comes from the caller and its vectors can have any length, so each is capped
        // to its buffer's size. A longer one contributes its first values, not its last.
        const auto context = std::span(state.context).first(std::min<size_t>(state.context.size(), contextSize));
        ANEMemoryOptimizer::copy({}, audio, 0, true);
        ANEMemoryOptimizer::copy(context, audio, 0, false);
        ANEMemoryOptimizer::copy(chunk, audio, contextSize, false);
        ANEMemoryOptimizer::copy({}, hidden, 0, true);
        ANEMemoryOptimizer::copy(std::span(state.hiddenState).first(std::min<size_t>(state.hiddenState.size(), 128)), hidden, 0, false);
        ANEMemoryOptimizer::copy({}, cell, 0, true);
        ANEMemoryOptimizer::copy(std::span(state.cellState).first(std::min<size_t>(state.cellState.size(), 128)), cell, 0, false);

        const platform::DictionaryFeatureProvider inputs{{"audio_input", audio}, {"hidden_state", hidden}, {"cell_state", cell}};
        const auto outputs = vadModel_->prediction(inputs);

        const auto probability = findOutput(outputs, "vad_output");
        if (!probability) {
            logger_.error("No vad output found");
            throw VadError::modelProcessingFailed("No VAD output");
        }
        // The network's memory must come back with every prediction. Without it the next chunk
        // couldn't continue the stream, so a missing state fails the call even though a
        // probability was found.
        const auto newHidden = findOutput(outputs, "new_hidden_state");
        if (!newHidden) {
            logger_.error("No new hidden state output found");
            throw VadError::modelProcessingFailed("No new hidden state output");
        }
        const auto newCell = findOutput(outputs, "new_cell_state");
        if (!newCell) {
            logger_.error("No new cell state output found");
            throw VadError::modelProcessingFailed("No new cell state output");
        }
        VadResult result;
        result.probability = leadingValues(*probability, 1, "The VAD output")[0];
        result.outputState.hiddenState = leadingValues(*newHidden, 128, "The new hidden state");
        result.outputState.cellState = leadingValues(*newCell, 128, "The new cell state");
        return result;
    } catch (const platform::CancellationError&) {
        // Passed on unchanged, so that callers can tell a cancelled call from a failed one. This
        // handler has to stay ahead of the general one.
        throw;
    } catch (const std::exception& error) {
        logger_.error(std::string("Model processing failed: ") + error.what());
        throw VadError::modelProcessingFailed(error.what());
    }
}

std::vector<VadSegment> VadManager::segmentSpeech(std::span<const float> samples, const VadSegmentationConfig& config)
{
    // Done before locking and before any prediction, so a bad configuration fails without running
    // the model. It also makes the conversions to sample counts in speechRanges valid.
    config.validate();
    std::lock_guard lock(mutex_);
    const auto results = processSamplesInChunks(samples);
    if (results.empty() || samples.empty())
        return {};
    std::vector<float> probabilities;
    probabilities.reserve(results.size());
    for (const auto& result : results)
        probabilities.push_back(result.probability);
    const auto total = static_cast<int64_t>(samples.size());
    // Only the speech threshold is passed on. speechRanges derives the silence threshold from it
    // with the same configuration and arrives at the second value of this pair.
    const float threshold = config.thresholds(config_.defaultThreshold).first;
    std::vector<VadSegment> segments;
    for (auto range : speechRanges(probabilities, total, config, threshold)) {
        const int64_t start = std::clamp<int64_t>(range.start, 0, total);
        const int64_t end = std::clamp<int64_t>(range.end, start, total);
        segments.push_back({static_cast<double>(start) / sampleRate, static_cast<double>(end) / sampleRate});
    }
    return segments;
}

// Takes no lock itself, since segmentSpeech does. The returned pieces are copies and stay valid
// after the caller's samples are gone.
std::vector<std::vector<float>> VadManager::segmentSpeechAudio(std::span<const float> samples,
    const VadSegmentationConfig& config)
{
    const auto total = static_cast<int64_t>(samples.size());
    std::vector<std::vector<float>> pieces;
    for (const auto& segment : segmentSpeech(samples, config)) {
        // Segments are in seconds and are converted back by truncation. The clamps keep both
        // iterators inside the samples, with the end never before the start.
        const int64_t start = std::clamp<int64_t>(segment.startSample(sampleRate), 0, total);
        const int64_t end = std::clamp<int64_t>(segment.endSample(sampleRate), start, total);
        pieces.emplace_back(samples.begin() + start, samples.begin() + end);
    }
    return pieces;
}

VadStreamResult VadManager::processStreamingChunk(std::span<const float> chunk, const VadStreamState& state,
    const VadSegmentationConfig& config, bool returnSeconds, int timeResolution)
{
    // Runs before any new state is built, so an exception leaves nothing half updated. The lock is
    // released when it returns; the decision below works on its arguments alone.
    const VadResult model = processChunk(chunk, state.modelState);
    const auto [speech, silence] = config.thresholds(config_.defaultThreshold);
    // The real chunk length is passed, not the extended 4096, so stream positions count only
    // samples the caller supplied.
    auto result = decideStreamingChunk(state, model.probability, static_cast<int64_t>(chunk.size()), speech, silence,
        static_cast<int64_t>(config.speechPadding * sampleRate), static_cast<int64_t>(config.minSilenceDuration * sampleRate),
        returnSeconds, timeResolution);
    // The decision copies the old model state along with the rest. Without this line the next
    // chunk would be predicted from stale memory.
    result.state.modelState = model.outputState;
    return result;
}

} // namespace zerrant

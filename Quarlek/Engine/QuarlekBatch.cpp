/*
 * Transcribes several files or sample arrays and gathers what became of each one, in input order.
 * Paths are first loaded into arrays, and every route then meets in transcribeWithOptions, which
 * runs one child task per item and joins a whole batch before it starts the next. An exception
 * thrown for one item is kept in that item's outcome, so the others still run. The transcribe
 * overloads reduce those outcomes to optionals and lose the reason for a failure.
 */
#include "Quarlek/Engine/Quarlek.h"

#include "Quarlek/Audio/AudioProcessor.h"
#include "Quarlek/Support/Logging.h"
#include "Quarlek/Support/WhisperError.h"

#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Concurrency/Task.h"

#include <algorithm>
#include <chrono>

namespace quarlek {
namespace {

// The list has one element whatever the number of inputs, so after a size mismatch the outcomes
// can't be matched to the inputs by index.
std::vector<TranscriptionOutcome> singleFailure(std::string message)
{
    return {TranscriptionOutcome{.results = {}, .error = std::make_exception_ptr(WhisperError::transcriptionFailed(std::move(message)))}};
}

// Positions are kept: a failed item becomes nullopt at its own index, while an item that succeeded
// with no results stays a present, empty value.
std::vector<std::optional<TranscriptionResults>> withoutFailures(const std::vector<TranscriptionOutcome>& outcomes)
{
    std::vector<std::optional<TranscriptionResults>> results;
    for (const auto& outcome : outcomes)
        results.push_back(outcome.error ? std::nullopt : std::optional(outcome.results));
    return results;
}

// The item's place in the whole input as the window id of its progress reports.
TranscriptionCallback reportingAs(int64_t index, const TranscriptionCallback& callback)
{
    // An empty callback has to stay empty. Wrapped in the lambda it would look callable, and the
    // first report would throw std::bad_function_call.
    if (!callback)
        return {};
    return [index, callback](const TranscriptionProgress& progress) {
        // The report arrives const, so the window id is changed on a copy. The callback's return
        // value goes back to the decoder unchanged.
        TranscriptionProgress report = progress;
        report.windowId = index;
        return callback(report);
    };
}

// The engine's segment observer, told seeks on the timeline of the whole audio.
Quarlek::SegmentDiscoveryCallback movedBy(std::optional<int64_t> seekOffset, Quarlek::SegmentDiscoveryCallback callback)
{
    if (!callback || !seekOffset)
        return callback;
    // A segment with seek 1000 in a chunk whose offset is 480000 is told as 481000. The engine's
    // own segments keep their chunk-relative seek, since only the copy is moved.
    return [offset = *seekOffset, callback = std::move(callback)](const std::vector<TranscriptionSegment>& segments) {
        auto moved = segments;
        for (auto& segment : moved)
            segment.seek += offset;
        callback(moved);
    };
}

} // namespace

std::vector<std::optional<TranscriptionResults>> Quarlek::transcribe(const std::vector<std::string>& audioPaths,
    const std::optional<DecodingOptions>& decodeOptions, const TranscriptionCallback& callback)
{
    return withoutFailures(transcribeWithResults(audioPaths, decodeOptions, callback));
}

std::vector<TranscriptionOutcome> Quarlek::transcribeWithResults(const std::vector<std::string>& audioPaths,
    const std::optional<DecodingOptions>& decodeOptions, const TranscriptionCallback& callback)
{
    reportTranscriptionState(TranscriptionState::convertingAudio);
    const auto start = std::chrono::steady_clock::now();
    auto loads = AudioProcessor::loadAudio(std::vector<std::filesystem::path>(audioPaths.begin(), audioPaths.end()),
        audioInputConfig_.channelMode);
    std::vector<std::vector<float>> arrays;
    // Failed loads are left out here, so arrays can be shorter than loads. The errors stay in
    // loads for the merge below.
    for (auto& load : loads)
        if (!load.error)
            arrays.push_back(std::move(load.samples));
    const double loadingTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    {
        // The runs started below copy currentTimings_ under this mutex, so the time is stored
        // before they start and the lock is released before this thread waits for them.
        const std::lock_guard lock(loadMutex_);
        currentTimings_.audioLoading = loadingTime;
    }
    Logging::debug("Total Audio Loading and Converting Time: ", loadingTime);

    reportTranscriptionState(TranscriptionState::transcribing);
    auto transcribed = transcribeWithResults(arrays, decodeOptions, callback);
    std::vector<TranscriptionOutcome> outcomes;
    auto next = transcribed.begin();
    // Puts the two lists back together: next moves on only for a file that loaded. With loads of
    // good, failed, good, the outcomes are transcribed[0], the load error, transcribed[1]. This
    // needs one transcribed outcome per array, which holds because the overload called above makes
    // its options list as long as the arrays.
    for (const auto& load : loads)
        outcomes.push_back(load.error ? TranscriptionOutcome{.results = {}, .error = load.error} : std::move(*next++));
    reportTranscriptionState(TranscriptionState::finished);
    return outcomes;
}

std::vector<std::optional<TranscriptionResults>> Quarlek::transcribe(const std::vector<std::vector<float>>& audioArrays,
    const std::optional<DecodingOptions>& decodeOptions, const TranscriptionCallback& callback)
{
    return withoutFailures(transcribeWithResults(audioArrays, decodeOptions, callback));
}

std::vector<TranscriptionOutcome> Quarlek::transcribeWithResults(const std::vector<std::vector<float>>& audioArrays,
    const std::optional<DecodingOptions>& decodeOptions, const TranscriptionCallback& callback)
{
    // Every array gets the same options. Without seek offsets the segment observer is passed on
    // unwrapped.
    return transcribeWithOptions(audioArrays, std::vector<std::optional<DecodingOptions>>(audioArrays.size(), decodeOptions),
        std::nullopt, callback);
}

std::vector<TranscriptionOutcome> Quarlek::transcribeWithOptions(const std::vector<std::vector<float>>& audioArrays,
    const std::vector<std::optional<DecodingOptions>>& decodeOptionsArray, const std::optional<std::vector<int64_t>>& seekOffsets,
    const TranscriptionCallback& callback)
{
    // A mismatch is returned as an outcome, not thrown, so callers find it where they look for
    // item failures.
    if (decodeOptionsArray.size() != audioArrays.size())
        return singleFailure("The number of audio arrays and decoding options must be balanced.");
    if (seekOffsets && seekOffsets->size() != audioArrays.size())
        return singleFailure("The number of audio arrays and seek offset indexes must be balanced.");

    const auto count = int64_t(audioArrays.size());
    int64_t batchSize = 0;
    // The largest worker count among the items sets the batch size, and an item without options
    // counts as 0. Counts of 2, none and 4 give batches of 4.
    for (const auto& options : decodeOptionsArray)
        batchSize = std::max(batchSize, options ? options->concurrentWorkerCount : int64_t(0));
    // With no positive count there is no limit: five items run as one batch of five.
    if (batchSize <= 0)
        batchSize = std::max<int64_t>(count, 1);

    // Sized before any child starts, so each child writes its own element without a lock and no
    // growth can move the elements under it.
    std::vector<TranscriptionOutcome> outcomes(audioArrays.size());
    for (int64_t batchStart = 0; batchStart < count; batchStart += batchSize) {
        // Five items in batches of two run as 0 and 1, then 2 and 3, then 4 alone.
        const int64_t batchEnd = std::min(count, batchStart + batchSize);
        std::vector<platform::Task> children;
        for (int64_t index = batchStart; index < batchEnd; ++index) {
            // This call blocks until its children end, so they may use the engine.
            auto segmentCallback = movedBy(seekOffsets ? std::optional((*seekOffsets)[size_t(index)]) : std::nullopt,
                segmentDiscoveryCallback_);
            // The vectors are captured by reference, which holds only because the children are
            // joined before this call returns. The index is copied, as the loop variable changes
            // while children run.
            children.emplace_back([this, &audioArrays, &decodeOptionsArray, &outcomes, index,
                                      progressCallback = reportingAs(index, callback),
                                      segmentCallback = std::move(segmentCallback)] {
                auto& outcome = outcomes[size_t(index)];
                // Nothing may leave the child's body. A cancelled item also ends here, as a
                // CancellationError in its outcome.
                try {
                    outcome.results = transcribe(audioArrays[size_t(index)], decodeOptionsArray[size_t(index)],
                        progressCallback, segmentCallback);
                } catch (...) {
                    outcome.error = std::current_exception();
                }
            },
                "Transcribe item " + std::to_string(index));
        }
        // Cancelling the caller cancels the batch's children.
        const auto cancellation = platform::currentCancellationToken().onCancel([&children] {
            // The handler walks the vector, so it is registered only once all children of the
            // batch are in it. Its handle is declared after children and is therefore destroyed
            // first.
            for (auto& child : children)
                child.cancel();
        });
        // The slowest item of a batch holds back the next batch.
        for (auto& child : children)
            child.join();
    }
    return outcomes;
}

} // namespace quarlek

/*
 * Takes one window from audio to published text in three locked steps, with the slow work between
 * them. The first copies the decoder state and the latest tokens, and the model runs on those
 * copies. The second stores the new state and tokens; the third, after any vocabulary rescoring,
 * updates the transcripts and publishes. Each step compares the window's generation with the
 * current one, so a reset or cancel in between stops the window there.
 */
#include "ZerrantAudio/ASR/Streaming/SlidingWindow/SlidingWindowAsrInternals.h"

#include "ZerrantAudio/ASR/Parakeet/AsrManager.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Values/NumberText.h"

#include <algorithm>
#include <utility>

namespace zerrant {

void SlidingWindowAsrManager::processWindow(const Window& window)
{
    const auto started = std::chrono::steady_clock::now();
    std::shared_ptr<AsrManager> manager;
    std::optional<TdtDecoderState> state;
    std::vector<int> previous;
    ModelPass pass;
    int64_t boundarySearchFrames = 0;
    {
        std::lock_guard lock(mutex_);
        if (window.generation != generation_)
            return;
        if (!decoderState_) {
            logger_.error("Decoder state not initialized");
            return;
        }
        if (!asrManager_)
            return;
        manager = asrManager_;
        // The model gets this copy, so a failed or outdated pass leaves no half-changed state in
        // decoderState_.
        state = decoderState_;
        // The merge looks at no more than the last 15 accepted tokens.
        const size_t tail = std::min<size_t>(accumulatedTokens_.size(), 32);
        previous.assign(accumulatedTokens_.end() - static_cast<std::ptrdiff_t>(tail), accumulatedTokens_.end());
        pass = modelPass_;
        boundarySearchFrames = manager->config().tdtConfig.boundarySearchFrames;
    }

    auto [samples, actualLength] = AsrManager::padAudio(window.samples, previous.empty());
    // The zero fill does not touch actualLength, which still holds the length padAudio reported.
    if (static_cast<int64_t>(samples.size()) < minimumModelSamples)
        samples.resize(static_cast<size_t>(minimumModelSamples), 0.0f);

    TdtHypothesis hypothesis;
    std::exception_ptr failure;
    try {
        if (platform::isCancelled())
            return;
        if (pass)
            hypothesis = pass(*manager, samples, actualLength, *state, window.isLastChunk);
        else
            hypothesis = manager->runInference(samples, actualLength, std::nullopt, *state, 0, window.isLastChunk, 0)
                             .hypothesis;
    } catch (const platform::CancellationError&) {
        return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The window is not tried again, as takeWindow has already moved past it. Recovery replaces
    // the decoder state, while the accepted tokens stay for the next merge.
    if (failure) {
        if (platform::isCancelled())
            return;
        const auto wrapped = SlidingWindowAsrError::modelProcessingFailed(failure);
        logger_.error(std::string("Model processing error: ") + wrapped.what());
        attemptErrorRecovery(std::make_exception_ptr(wrapped));
        return;
    }

    std::vector<int> ids(hypothesis.ySequence.begin(), hypothesis.ySequence.end());
    std::vector<int> frames(hypothesis.timestamps.begin(), hypothesis.timestamps.end());
    std::vector<float> confidences = hypothesis.tokenConfidences;
    if (!previous.empty() && !ids.empty()) {
        auto [remaining, removed] = AsrManager::mergeChunkTokens(previous, ids, 12, boundarySearchFrames);
        ids = std::move(remaining);
        // Frames and confidences must lose as many leading values as ids did to stay paired. With
        // 2 removed, five frames become three; the min covers a list shorter than the count.
        const auto cut = [removed = removed](auto& values) {
            values.erase(values.begin(), values.begin() + std::min<int64_t>(removed, static_cast<int64_t>(values.size())));
        };
        cut(frames);
        cut(confidences);
    }
    // The model's frames count from the start of the window, and adding this offset makes them
    // count from the start of the stream. The division drops a part frame.
    const int64_t frameOffset = window.startSample / frameSamples;
    for (auto& frame : frames)
        frame += static_cast<int>(frameOffset);

    const std::vector<int64_t> wideIds(ids.begin(), ids.end());
    const std::string text = manager->tokensToText(wideIds);
    const auto vocabulary = manager->vocabulary();
    const auto timings = AsrManager::createTokenTimings(ids, frames, confidences, {}, *vocabulary);
    const float confidence = AsrManager::calculateConfidence(static_cast<int64_t>(ids.size()),
        platform::trimmingWhitespace(text).empty(), confidences);
    const double processingTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    bool confirmable = false;
    double received = 0;
    std::optional<Boosting> boosting;
    {
        std::lock_guard lock(mutex_);
        if (window.generation != generation_)
            return;
        decoderState_ = std::move(state);
        accumulatedTokens_.insert(accumulatedTokens_.end(), ids.begin(), ids.end());
        if (!frames.empty())
            lastProcessedFrame_ = std::max<int64_t>(lastProcessedFrame_, *std::max_element(frames.begin(), frames.end()));
        ++segmentIndex_;
        ++processedChunks_;
        logger_.debug("Processed chunk " + std::to_string(processedChunks_) + ": '" + text + "' in "
            + platform::fixedText(processingTime, 3) + "s");
        // Counts every sample converted so far, dropped ones included: with 8 dropped and 5 held
        // it is 13 samples, whatever the window's own length.
        received = static_cast<double>(bufferStartIndex_ + static_cast<int64_t>(sampleBuffer_.size()))
            / static_cast<double>(sampleRate);
        confirmable = confidence >= static_cast<float>(config_.confirmationThreshold)
            && received >= config_.minContextForConfirmation;
        // Copied under the lock, so a vocabulary configured during rescoring does not change what
        // this window uses.
        if (confirmable && customVocabulary_ && vocabularyRescorer_ && asrManager_)
            boosting = Boosting{ctcSpotter_, vocabularyRescorer_, *customVocabulary_, vocabSizeConfig_, keywordPass_};
    }

    std::string windowText = text;
    if (boosting) {
        const double timeOffset = static_cast<double>(frameOffset) * static_cast<double>(frameSamples)
            / static_cast<double>(sampleRate);
        if (auto output = applyVocabularyRescoring(*boosting, text, timings, window.samples, timeOffset))
            windowText = output->text;
    }

    // publish takes the route's mutex while mutex_ is held, so no code may take the two in the
    // reverse order.
    std::lock_guard lock(mutex_);
    if (window.generation != generation_)
        return;
    updateTranscripts(windowText, confidence, confirmable, received);
    publish({windowText, confirmable, confidence, std::chrono::system_clock::now(), ids, timings});
}

} // namespace zerrant

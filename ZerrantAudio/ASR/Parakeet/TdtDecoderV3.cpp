/*
 * Turns encoder frames into tokens by alternating two networks: the joint network proposes a token
 * and a duration at a frame, and the prediction network advances once a token is accepted. Blanks
 * move the frame position without touching the recurrent state, so runs of them cost joint calls
 * alone. The position past the window's end, the last token and the cached projection are stored
 * in the decoder state, which makes windows sharing a state order-dependent. The last window adds
 * a short flush and stores no position.
 */
#include "ZerrantAudio/ASR/Parakeet/TdtDecoderV3.h"

#include "ZerrantAudio/ASR/EncoderFrameView.h"
#include "ZerrantAudio/ASR/Parakeet/ReusableJointInputProvider.h"
#include "ZerrantAudio/ASR/Parakeet/TdtModelInference.h"
#include "ZerrantAudio/ASR/Parakeet/TokenLanguageFilter.h"
#include "ZerrantAudio/ML/ANEMemoryUtils.h"
#include "ZerrantAudio/Shared/ASRError.h"

#include "Platform/Concurrency/CancellationToken.h"

#include <algorithm>
#include <string>

namespace zerrant {

namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;

// One joint network answer, with the duration already mapped from its bin to frames. A duration of
// 0 means the next symbol may come from the same frame.
struct Evaluation {
    int64_t token = 0;
    float confidence = 0;
    int64_t duration = 0;
};

// The buffers of one decoding call, allocated once and reused by every step.
class DecodingCall {
public:
    // Keeps references to its arguments, so it must not outlive the decode call that builds it.
    // The encoder destination pointer and stride are read from the provider's tensor, so provider_
    // has to stay declared before them: members are initialised in declaration order.
    DecodingCall(const TdtDecoderV3& decoder, const EncoderFrameView& frames, const platform::CompiledModel& decoderModel,
        const platform::CompiledModel& jointModel, TdtDecoderState& state, std::optional<Language> language,
        const TdtDecoderV3::Vocabulary* vocabulary)
        : decoder_(decoder)
        , frames_(frames)
        , decoderModel_(decoderModel)
        , jointModel_(jointModel)
        , state_(state)
        , language_(language)
        , vocabulary_(vocabulary)
        , targets_({1, 1}, MultiArrayDataType::int32)
        , targetLength_({1}, MultiArrayDataType::int32)
        , provider_(ANEMemoryUtils::createAlignedArray({1, decoder.encoderHiddenSize(), 1}, MultiArrayDataType::float32, true),
              ANEMemoryUtils::createAlignedArray({1, TdtModelInference::decoderHiddenSize, 1}, MultiArrayDataType::float32, true))
        , tokenIdBacking_({1, 1, 1}, MultiArrayDataType::int32)
        , probabilityBacking_({1, 1, 1}, MultiArrayDataType::float32)
        , durationBacking_({1, 1, 1}, MultiArrayDataType::int32)
        , encoderDestination_(provider_.encoderStep().data<float>())
        , encoderDestinationStride_(provider_.encoderStep().strides()[1])
    {
        // Each prediction step feeds exactly one token.
        targetLength_.setValue(0, 1);
    }

    // Feeds a token to the prediction network and caches its projection.
    void feed(int64_t token)
    {
        // Advances the recurrent state as a side effect, so an extra call for the same token would
        // change what is decoded afterwards.
        state_.predictorOutput = TdtDecoderV3::runDecoderStep(token, state_, decoderModel_, targets_, targetLength_);
    }

    // Puts the projection of `token` into the decoder step, running the
    // prediction network only when no projection is cached.
    void prepareProjection(int64_t token)
    {
        // The token matters only when the cache is empty, for example when the preceding window
        // dropped its projection.
        if (!state_.predictorOutput)
            feed(token);
        // During a run of blanks the projection stays the same array, so copying it again is
        // skipped.
        if (prepared_ && prepared_->isSameArray(*state_.predictorOutput))
            return;
        TdtModelInference::prepareDecoderProjection(*state_.predictorOutput, provider_.decoderStep());
        prepared_ = state_.predictorOutput;
    }

    Evaluation evaluate(int64_t frame, bool filtered)
    {
        const auto& config = decoder_.config();
        auto joint = TdtModelInference::runJointPrepared(frames_, frame, jointModel_, provider_, encoderDestination_,
            encoderDestinationStride_, tokenIdBacking_, probabilityBacking_, durationBacking_, language_.has_value());
        Evaluation result{joint.tokenId, TokenLanguageFilter::clampedConfidence(joint.probability), 0};
        // Filtering is left out for blanks and whenever the language, the vocabulary or the top-K
        // output is absent. It works on token and confidence; the duration below still comes from
        // the joint network's own bin.
        if (filtered && result.token != config.blankId && language_ && vocabulary_ && joint.topKIds)
            TokenLanguageFilter::refine(result.token, result.confidence, *joint.topKIds, *joint.topKLogits, *language_, *vocabulary_,
                config.blankId);
        result.duration = TdtDecoderV3::mapDurationBin(joint.durationBin, config.durationBins);
        return result;
    }

private:
    const TdtDecoderV3& decoder_;
    const EncoderFrameView& frames_;
    const platform::CompiledModel& decoderModel_;
    const platform::CompiledModel& jointModel_;
    TdtDecoderState& state_;
    std::optional<Language> language_;
    const TdtDecoderV3::Vocabulary* vocabulary_;
    MultiArray targets_;
    MultiArray targetLength_;
    ReusableJointInputProvider provider_;
    MultiArray tokenIdBacking_;
    MultiArray probabilityBacking_;
    MultiArray durationBacking_;
    float* encoderDestination_;
    int64_t encoderDestinationStride_;
    std::optional<MultiArray> prepared_;
};

} // namespace

TdtDecoderV3::TdtDecoderV3(TdtConfig config, int64_t encoderHiddenSize)
    : config_(std::move(config))
    , encoderHiddenSize_(encoderHiddenSize)
{
}

MultiArray TdtDecoderV3::requireMultiArray(const platform::FeatureProvider& provider, const std::string& name, const std::string& message)
{
    auto array = provider.multiArray(name);
    if (!array)
        throw ASRError::processingFailed(message);
    return *array;
}

int64_t TdtDecoderV3::mapDurationBin(int64_t index, const std::vector<int>& bins)
{
    // Rejects negative values before the cast to size_t would turn them into huge indices. With
    // bins {0, 1, 2, 4}, index 3 means 4 frames and index 4 throws.
    if (index < 0 || index >= static_cast<int64_t>(bins.size()))
        throw ASRError::processingFailed("Duration bin index out of range: " + std::to_string(index));
    return bins[static_cast<size_t>(index)];
}

MultiArray TdtDecoderV3::runDecoderStep(int64_t token, TdtDecoderState& state, const platform::CompiledModel& decoderModel,
    MultiArray targets, const MultiArray& targetLength)
{
    targets.setValue(0, static_cast<double>(token));
    const platform::DictionaryFeatureProvider inputs{
        {"targets", targets}, {"target_length", targetLength}, {"h_in", state.hiddenState}, {"c_in", state.cellState}};
    platform::PredictionOptions options;
    // A backed tensor is both input and output of the same prediction, so the step overwrites the
    // state without a new allocation. Unbacked outputs reach the state through update below.
    if (TdtModelInference::canBack(decoderModel, "h_out", state.hiddenState))
        options.outputBackings.emplace("h_out", state.hiddenState);
    if (TdtModelInference::canBack(decoderModel, "c_out", state.cellState))
        options.outputBackings.emplace("c_out", state.cellState);
    const auto outputs = decoderModel.prediction(inputs, options);
    state.update(outputs);
    return requireMultiArray(outputs, "decoder", "Invalid decoder output");
}

TdtHypothesis TdtDecoderV3::decode(const MultiArray& encoderOutput, int64_t encoderSequenceLength, int64_t actualAudioFrames,
    const platform::CompiledModel& decoderModel, const platform::CompiledModel& jointModel, TdtDecoderState& decoderState,
    int64_t contextFrameAdjustment, bool isLastChunk, int64_t globalFrameOffset, std::optional<Language> language,
    const Vocabulary* vocabulary, std::optional<int64_t> minEmitGlobalFrame, std::optional<int64_t> startFrameOverride) const
{
    TdtHypothesis hypothesis;
    // Copied before anything else, so the early returns carry the incoming state too.
    hypothesis.decState = decoderState;
    if (encoderSequenceLength < 2)
        return hypothesis;
    const EncoderFrameView frames(encoderOutput, encoderSequenceLength, encoderHiddenSize_);
    // Frames beyond the real audio are padding and are kept out of the main loop.
    const int64_t usable = std::min(actualAudioFrames, encoderSequenceLength);
    const int64_t lastFrame = usable - 1;

    // The start is chosen in order of precedence: the override, then the adjustment alone for a
    // first window, then the restart frame, then the carried jump plus the adjustment. A jump of 3
    // with an adjustment of 0 starts at frame 3; a jump of 0 with an adjustment of 0 starts at
    // frame 25.
    int64_t t = 0;
    if (startFrameOverride)
        t = *startFrameOverride;
    else if (!decoderState.timeJump)
        t = contextFrameAdjustment;
    else if (*decoderState.timeJump == 0 && contextFrameAdjustment == 0)
        t = restartFrame;
    else
        t = *decoderState.timeJump + contextFrameAdjustment;
    // There is no frame before 0: a negative override or adjustment starts
    // there instead of failing on a frame that does not exist.
    t = std::max<int64_t>(t, 0);
    // Nothing is left to decode here, and the decoder state stays as the call found it.
    if (t >= usable)
        return hypothesis;

    DecodingCall call(*this, frames, decoderModel, jointModel, decoderState, language, vocabulary);
    std::optional<int64_t> lastToken = decoderState.lastToken;
    // A state without history is primed with a blank on zeroed tensors, so that the first joint
    // call has a projection to work with.
    if (!lastToken && !decoderState.predictorOutput) {
        decoderState.hiddenState.fill(0);
        decoderState.cellState.fill(0);
        call.feed(config_.blankId);
    }

    // Filters on the global frame and appends to the four arrays together, which keeps their
    // lengths equal. With an offset of 93 and a minimum of 100, frame 5 (global 98) is dropped and
    // frame 7 (global 100) is kept. Dropped tokens add nothing to the score.
    const auto keep = [&](int64_t token, float confidence, int64_t frame, int64_t duration) {
        const int64_t global = frame + globalFrameOffset;
        if (minEmitGlobalFrame && global < *minEmitGlobalFrame)
            return;
        hypothesis.ySequence.push_back(token);
        hypothesis.score += confidence;
        hypothesis.timestamps.push_back(global);
        hypothesis.tokenConfidences.push_back(confidence);
        hypothesis.tokenDurations.push_back(duration);
    };
    // A blank moves at least one frame, otherwise a blank of duration 0 would keep the loop below
    // on one frame. A real token may keep its 0.
    const auto skipOf = [&](const Evaluation& e) { return e.token == config_.blankId && e.duration <= 1 ? int64_t{1} : e.duration; };

    int64_t lastEmitFrame = -1;
    int64_t symbolsAtFrame = 0;
    int64_t processedTokens = 0;
    while (t < usable) {
        platform::checkCancellation();
        call.prepareProjection(lastToken.value_or(config_.blankId));
        auto e = call.evaluate(std::min(lastFrame, t), true);
        // A second zero-duration token on one frame is forced to move on. If frame 40 emits twice
        // with duration 0, the first leaves t at 40 and the second is kept with duration 1 and
        // moves t to 41.
        if (e.token != config_.blankId && e.duration == 0 && t == lastEmitFrame && symbolsAtFrame > 0)
            e.duration = 1;
        int64_t skip = skipOf(e);
        int64_t newT = t + skip;
        // Skips through blanks with joint calls alone; nothing is fed, so the prepared projection
        // remains valid.
        while (newT < usable && e.token == config_.blankId) {
            t = newT;
            platform::checkCancellation();
            e = call.evaluate(std::min(lastFrame, t), true);
            skip = skipOf(e);
            newT = t + skip;
        }
        // A token that reaches the end of the usable frames is neither kept nor fed here, but its
        // position is carried on: with 187 usable frames, duration 4 at frame 185 gives 189, a
        // time jump of 2.
        if (newT >= usable || e.token == config_.blankId) {
            t = newT;
            break;
        }
        // The token that exceeds the limit is not kept; it only moves the position.
        if (++processedTokens > config_.maxTokensPerChunk) {
            t = newT;
            break;
        }
        keep(e.token, e.confidence, t, skip);
        // Done whether or not keep stored the token, so tokens from warm-up audio still condition
        // those that follow.
        lastToken = e.token;
        hypothesis.lastToken = e.token;
        call.feed(e.token);
        if (t == lastEmitFrame) {
            // While the frame's symbol budget lasts, decoding continues at the token's own target,
            // which may be another frame.
            if (++symbolsAtFrame < config_.maxSymbolsPerStep) {
                t = newT;
                continue;
            }
        } else if (config_.maxSymbolsPerStep > 1) {
            symbolsAtFrame = 1;
            lastEmitFrame = t;
            t = newT;
            continue;
        }
        // Reached when the symbol budget is used up, or after each token if that budget is 1. One
        // extra frame is skipped, without passing the last usable one.
        t = std::min(lastFrame, newT + 1);
        symbolsAtFrame = 0;
        lastEmitFrame = -1;
    }

    if (isLastChunk) {
        // The flush counts its budget down to exactly 0, so it needs to start from at least 1.
        if (config_.maxSymbolsPerStep >= 1) {
            const int64_t n = frames.count();
            int64_t token = lastToken.value_or(config_.blankId);
            int64_t tf = t;
            int64_t blanks = 0;
            int64_t remaining = config_.maxSymbolsPerStep;
            // Ends after enough blanks in a row or once the evaluation budget is spent, whichever
            // comes first. Blanks use up the budget as well.
            for (int64_t attempt = 0; blanks < config_.consecutiveBlankLimit; ++attempt) {
                platform::checkCancellation();
                call.prepareProjection(token);
                // Successive attempts rotate over the running position, the last usable frame and
                // the one before it. With 188 frames, 187 of them usable, and tf at 187, they look
                // at frames 187, 186 and 185.
                const int64_t candidates[3] = {
                    std::min(n - 1, tf), std::min(n - 1, usable - 1), std::min(n - 1, std::max<int64_t>(usable - 2, 0))};
                const auto e = call.evaluate(candidates[attempt % 3], false);
                if (e.token == config_.blankId) {
                    ++blanks;
                } else {
                    // The timestamp follows the running position, limited to the usable frames,
                    // and not the candidate frame that was evaluated.
                    keep(e.token, e.confidence, std::min(usable - 1, tf), e.duration);
                    token = e.token;
                    lastToken = e.token;
                    hypothesis.lastToken = e.token;
                    call.feed(e.token);
                    blanks = 0;
                }
                // Moves at least one frame per attempt and stops at the usable count.
                tf = std::min(usable, tf + std::max<int64_t>(e.duration, 1));
                if (--remaining == 0)
                    break;
            }
        }
        decoderState.predictorOutput.reset();
    }

    decoderState.lastToken = lastToken;
    // After one of these tokens the next window finds no cached projection, so its first
    // prepareProjection feeds the token to the prediction network again.
    if (lastToken && std::ranges::find(projectionResetTokens, *lastToken) != std::end(projectionResetTokens))
        decoderState.predictorOutput.reset();
    // Stores how far decoding went beyond this window, for the next one to start from. It can be
    // negative when the token limit stopped the loop early.
    decoderState.timeJump = isLastChunk ? std::nullopt : std::optional<int64_t>(t - usable);
    return hypothesis;
}

} // namespace zerrant

// The decoding loop of one window.
#include "Quarlek/LogitsFilters/LogitsAccess.h"
#include "Quarlek/LogitsFilters/SuppressBlankFilter.h"
#include "Quarlek/LogitsFilters/SuppressTokensFilter.h"
#include "Quarlek/LogitsFilters/TimestampRulesFilter.h"
#include "Quarlek/Models/Constants.h"
#include "Quarlek/Results/TextUtilities.h"
#include "Quarlek/Support/Logging.h"
#include "Quarlek/Support/WhisperError.h"
#include "Quarlek/TextDecoder/ProgressReporter.h"
#include "Quarlek/TextDecoder/TextDecoder.h"
#include "Quarlek/TokenSampler/GreedyTokenSampler.h"

#include "Platform/Concurrency/ElapsedSeconds.h"
#include "Platform/DSP/Softmax.h"
#include "Platform/Values/Date.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>

namespace quarlek {
namespace {

using Clock = std::chrono::steady_clock;

// The softmax probability of one token among the position's scores; 0 for
// a token outside them.
float probabilityOf(const platform::MultiArray& logits, int64_t token)
{
    // The largest score is subtracted before the exponential, which keeps the exponent at or below
    // 0. A score of 1000 that is also the largest gives exp(0) = 1, where exp(1000) would overflow
    // a double.
    const LogitsAccess access(logits);
    if (token < 0 || token >= access.size())
        return 0.0f;
    std::vector<float> scores;
    access.copyTo(scores);
    const float largest = LogitsAccess::largest(scores.data(), access.size());
    // If the largest score is infinite or not a number, the difference below would be meaningless.
    if (!std::isfinite(largest))
        return 0.0f;
    return float(std::exp(double(scores[size_t(token)] - largest))
        / platform::sumOfExponentials(scores.data(), access.size(), largest));
}

// The token list may hold one token less than the model's context.
constexpr int64_t kStepLimit = Constants::maxTokenContext - 1;

// Sums of seconds and counts over the steps of one call. The spans overlap: nonPrediction runs
// from the end of a prediction to the end of the step and so contains filtering, sampling and
// cache time. They must not be added up to get the loop time.
struct StepTimings {
    double predictions = 0;
    double filtering = 0;
    double sampling = 0;
    double kvCaching = 0;
    double nonPrediction = 0;
    double loop = 0;
    double steps = 0;
    double kvUpdates = 0;
    // Starts from the record's own default, so a call that never gets past its first step reports
    // the same value as an untouched record.
    double firstTokenTime = TranscriptionTimings{}.firstTokenTime;

    TranscriptionTimings record() const
    {
        TranscriptionTimings timings;
        timings.firstTokenTime = firstTokenTime;
        timings.decodingLoop = loop;
        timings.decodingPredictions = predictions;
        timings.decodingFiltering = filtering;
        timings.decodingSampling = sampling;
        timings.decodingKvCaching = kvCaching;
        timings.decodingNonPrediction = nonPrediction;
        timings.totalDecodingLoops = steps;
        timings.totalKVUpdateRuns = kvUpdates;
        return timings;
    }
};

// The limit itself is excluded and the order is kept. Called with specialTokenBegin, this leaves
// the tokens below the special range.
std::vector<int64_t> tokensBelow(const std::vector<int64_t>& tokens, int64_t limit)
{
    std::vector<int64_t> kept;
    std::copy_if(tokens.begin(), tokens.end(), std::back_inserter(kept), [&](int64_t t) { return t < limit; });
    return kept;
}

float mean(const std::vector<float>& values)
{
    return values.empty() ? 0.0f : std::accumulate(values.begin(), values.end(), 0.0f) / float(values.size());
}

// Composed only when debug lines are written: it decodes the token.
void logToken(const char* label, int64_t index, int64_t token, const WhisperTokenizer& tokenizer)
{
    if (Logging::isEnabled(Logging::Level::debug))
        Logging::debug(label, index, ", token: ", token, ", text: ", tokenizer.decode({token}));
}

// Timestamps count in steps of 0.02 s and the fraction is cut off: 1.0 s gives 50. Values that are
// not finite, or too large for the conversion to int64_t to be defined, give no index, which the
// callers treat as no limit.
std::optional<int64_t> timestampIndex(const std::optional<float>& seconds)
{
    if (!seconds)
        return std::nullopt;
    const float index = *seconds / 0.02f;
    if (!std::isfinite(index) || std::abs(index) >= 9.0e18f)
        return std::nullopt;
    return int64_t(index);
}

// Removes the call's stop flag however the call ends.
class StopFlag {
public:
    // Registers the flag as not set, so it exists before the first step asks for it.
    StopFlag(EarlyStopRegistry& registry, platform::Uuid id)
        : registry_(registry)
        , id_(id)
    {
        registry_.set(id_, false);
    }
    // Covers the exits by exception; after an explicit remove() there is nothing left to do.
    ~StopFlag()
    {
        if (!removed_)
            registry_.remove(id_);
    }
    bool isSet() const { return registry_.get(id_); }
    void remove()
    {
        // Marked first, so the destructor does not try a second removal even when the entry was
        // already gone.
        removed_ = true;
        if (!registry_.remove(id_))
            Logging::error("Early stop flag not found for window: ", id_.toString());
    }

private:
    EarlyStopRegistry& registry_;
    platform::Uuid id_;
    bool removed_ = false;
};

} // namespace

LogitsFilterList TextDecoder::makeLogitsFilters(const DecodingOptions& options, int64_t prefilledIndex,
    int64_t initialPromptIndex, const WhisperTokenizer& tokenizer) const
{
    // value_or copies the list, so the filters added below belong to this call and the member
    // stays unchanged. The order matters because decodeText applies them one after another to the
    // same scores, the extra ones first.
    auto filters = logitsFilters_.value_or(LogitsFilterList{});
    const auto& special = tokenizer.specialTokens();
    if (options.suppressBlank)
        filters.push_back(std::make_shared<SuppressBlankFilter>(special, prefilledIndex));
    // Ids from specialTokenBegin up are dropped from the option, so it cannot suppress special
    // tokens.
    if (!options.suppressTokens.empty())
        filters.push_back(
            std::make_shared<SuppressTokensFilter>(tokensBelow(options.suppressTokens, special.specialTokenBegin)));
    if (!options.withoutTimestamps)
        filters.push_back(std::make_shared<TimestampRulesFilter>(special, initialPromptIndex,
            timestampIndex(options.maxInitialTimestamp), isModelMultilingual_));
    return filters;
}

DecodingResult TextDecoder::decodeText(const platform::MultiArray& encoderOutput, DecodingInputs& inputs,
    TokenSampling& sampler, const DecodingOptions& options, const TranscriptionCallback& callback)
{
    // The local pointer keeps the tokenizer, and the special tokens referred to below, alive for
    // the whole call.
    const auto tokenizer = tokenizer_;
    if (!tokenizer)
        throw WhisperError::tokenizerUnavailable("Tokenizer is unavailable");
    const auto& special = tokenizer->specialTokens();

    // The loop begins at the position the cache length names; prompt tokens before it are not fed
    // again.
    const auto startIndex = int64_t(inputs.cacheLength.value(0));
    std::vector<int64_t> currentTokens = inputs.initialPrompt;
    if (currentTokens.empty())
        currentTokens.push_back(special.startOfTranscriptToken);
    const auto promptLength = int64_t(currentTokens.size());
    currentTokens.reserve(size_t(std::max(promptLength, kStepLimit) + 2));
    // One log probability per token, 0 for the prompt. Both lists must stay the same length, as
    // they go through the sampler together and are cut with the same indices at the end.
    std::vector<float> logProbs(currentTokens.size(), 0.0f);
    logProbs.reserve(currentTokens.capacity());
    // Fed first when the loop starts at or past the last prompt position, where no earlier
    // prediction exists.
    int64_t nextToken = currentTokens.back();
    const auto filters = makeLogitsFilters(options, startIndex, promptLength, *tokenizer);
    const auto latestFirstTimestamp = timestampIndex(options.maxInitialTimestamp);
    // The window's own first prediction is the one after its start of
    // transcript: what the model guesses after <|startofprev|> is the
    // previous text, which no threshold can judge.
    const auto promptStart = std::find(currentTokens.begin(), currentTokens.end(), special.startOfTranscriptToken);
    // With the start of transcript at index 5 and startIndex 0, the threshold is applied at step
    // 5; with startIndex 7 it is applied at step 7.
    const auto firstCheckedIndex = std::max(startIndex,
        promptStart == currentTokens.end() ? int64_t(0) : int64_t(promptStart - currentTokens.begin()));

    // A step at position p writes mask position p + 1 and cache position p:
    // both must lie inside every buffer.
    const int64_t positions = std::min({inputs.kvCacheUpdateMask.count(), inputs.decoderKeyPaddingMask.count(),
        inputs.keyCache.rank() == 4 ? inputs.keyCache.shape()[3] : 0});
    const auto loopBound = std::max<int64_t>(0, std::min({options.sampleLength, kStepLimit, positions - 1}));
    Logging::debug("Running main loop for a maximum of ", loopBound, " iterations, starting at index ", startIndex);

    const auto windowId = platform::Uuid::random();
    ProgressReporter reporter(callback, earlyStopActor_, windowId);
    StopFlag stopFlag(earlyStopActor_, windowId);

    StepTimings timings;
    bool alignmentSeen = false;
    // Read where the model sees the start of the transcript, before any
    // filter: how sure it is the window holds no speech.
    float noSpeechProb = 0.0f;
    bool isFirstTokenLogProbTooLow = false;
    for (int64_t p = startIndex; p < loopBound; ++p) {
        const auto stepStart = Clock::now();
        if (p < promptLength) {
            // With a limit of 1.0 s, or 50 steps, a predicted timeTokenBegin + 30 replaces time
            // zero, while timeTokenBegin + 60 leaves it in place. This works only at the last
            // prompt position, where nextToken still holds the prediction of the step before.
            if (p == promptLength - 1 && currentTokens[size_t(p)] >= special.timeTokenBegin
                && nextToken >= special.timeTokenBegin
                && (!latestFirstTimestamp || nextToken - special.timeTokenBegin <= *latestFirstTimestamp)) {
                // The model's own first timestamp takes the place of time zero,
                // unless it would pass over the window's first words: one
                // later than the initial limit stays time zero.
                currentTokens[size_t(p)] = nextToken;
                logToken("Skipping prompt tokenIndex: ", p, nextToken, *tokenizer);
            } else {
                nextToken = currentTokens[size_t(p)];
                logToken("Forcing prompt tokenIndex: ", p, nextToken, *tokenizer);
            }
        }
        inputs.inputIds.setValue(0, double(nextToken));
        inputs.cacheLength.setValue(0, double(p));
        if (p <= startIndex + 3)
            logDecoderInputs(inputs, startIndex);

        const auto predictionStart = Clock::now();
        const auto output = predictLogits({inputs.inputIds, inputs.cacheLength, inputs.keyCache, inputs.valueCache,
            inputs.kvCacheUpdateMask, encoderOutput, inputs.decoderKeyPaddingMask});
        if (!output.logits)
            throw WhisperError::decodingLogitsFailed("Unable to decode logits");
        const auto predictionEnd = Clock::now();
        timings.predictions += platform::secondsBetween(predictionStart, predictionEnd);

        // Has to come before the filters, which change the scores in place. It stays 0 if the loop
        // starts after the start of transcript.
        if (p < promptLength && nextToken == special.startOfTranscriptToken)
            noSpeechProb = probabilityOf(*output.logits, special.noSpeechToken);
        for (const auto& filter : filters)
            filter->filterLogits(*output.logits, currentTokens);
        const auto samplingStart = Clock::now();
        timings.filtering += platform::secondsBetween(predictionEnd, samplingStart);

        // The sampler's last entry is the new token. It is taken off again at once, because
        // whether it joins the lists depends on the checks below.
        auto sampled = sampler.update(std::move(currentTokens), *output.logits, std::move(logProbs));
        const auto token = sampled.tokens.back();
        const auto logProb = sampled.logProbs.back();
        sampled.tokens.pop_back();
        sampled.logProbs.pop_back();
        currentTokens = std::move(sampled.tokens);
        logProbs = std::move(sampled.logProbs);
        logToken("Predicted next tokenIndex: ", p + 1, token, *tokenizer);
        timings.sampling += platform::secondsBetween(samplingStart, Clock::now());

        // Set anew in every step, but a true value ends the loop at once, so after the loop it
        // tells whether the last step run had a too unlikely first token.
        isFirstTokenLogProbTooLow = p == firstCheckedIndex && options.firstTokenLogProbThreshold
            && logProb < *options.firstTokenLogProbThreshold;
        // Inside the prompt the prediction is dropped for the next prompt
        // token: an end of text the model expects after the previous text
        // (a glossary's final full stop) does not end the window unheard.
        const bool promptFollows = p < promptLength - 1;
        // Leaving here drops the sampled token and skips the cache update, since no further step
        // will read it. The timings of this step must therefore be added here as well.
        if ((sampled.completed && !promptFollows) || int64_t(currentTokens.size()) >= kStepLimit
            || isFirstTokenLogProbTooLow) {
            timings.loop += platform::secondsBetween(stepStart, Clock::now());
            timings.steps += 1;
            break;
        }
        // For a prompt of 4 tokens, the predictions of steps 0 to 2 are dropped and that of step 3
        // becomes token 4.
        if (p >= promptLength - 1) {
            currentTokens.push_back(token);
            logProbs.push_back(logProb);
        }
        // Set inside the prompt too: the check for the model's own first timestamp reads it at the
        // next step.
        nextToken = token;

        const auto cachingStart = Clock::now();
        // Checked before any write, so a failed step leaves the caches and masks as the previous
        // step left them.
        if (!output.cache || !output.cache->keyCache || !output.cache->valueCache)
            throw WhisperError::decodingFailed("Invalid model output");
        updateKVCache(inputs.keyCache, *output.cache->keyCache, inputs.valueCache, *output.cache->valueCache, p);
        // Position p + 1 is opened for the next step, and the single 1 of the update mask moves
        // along with it: after step 3, entry 3 is 0 and entry 4 is 1. Both masks must advance with
        // the cache, or the next prediction would be given a mask for the wrong position.
        inputs.decoderKeyPaddingMask.setValue(p + 1, 0);
        inputs.kvCacheUpdateMask.setValue(p, 0);
        inputs.kvCacheUpdateMask.setValue(p + 1, 1);
        if (output.cache->alignmentWeights) {
            updateAlignmentWeights(inputs.alignmentWeights, *output.cache->alignmentWeights, p);
            alignmentSeen = true;
        }
        timings.kvCaching += platform::secondsBetween(cachingStart, Clock::now());
        timings.kvUpdates += 1;

        // Text and compression ratio are worked out from the whole list at each step, so this is
        // done only when someone is listening.
        if (reporter.isActive()) {
            TranscriptionProgress progress;
            progress.timings = timings.record();
            progress.text = tokenizer->decode(
                options.skipSpecialTokens ? tokensBelow(currentTokens, special.specialTokenBegin) : currentTokens);
            progress.tokens = currentTokens;
            progress.avgLogprob = mean(logProbs);
            progress.compressionRatio = TextUtilities::compressionRatio(currentTokens);
            // The flag tells whether this step's token was kept, which is false while prompt
            // tokens are still being forced.
            reporter.report(std::move(progress), p >= promptLength - 1);
        }

        const auto stepEnd = Clock::now();
        timings.nonPrediction += platform::secondsBetween(predictionEnd, stepEnd);
        timings.loop += platform::secondsBetween(stepStart, stepEnd);
        timings.steps += 1;
        // This is a point in time, not a span, hence the system clock instead of the steady one.
        if (p == startIndex) {
            const auto now = std::chrono::system_clock::now();
            if (Logging::isEnabled(Logging::Level::debug))
                Logging::debug("Found first token at: ", platform::formatIso8601(now));
            timings.firstTokenTime = platform::secondsSinceReferenceDate(now);
        }
        // Asked only after the step is complete, so tokens, log probabilities and cache agree when
        // the loop ends.
        if (stopFlag.isSet())
            break;
    }

    // Removed explicitly on the normal path so that a lost entry gets logged; the destructor stays
    // silent.
    stopFlag.remove();
    DecodingResult result;
    // Alignment weights are returned only if at least one step wrote some.
    result.cache = DecodingCache{inputs.keyCache, inputs.valueCache,
        alignmentSeen ? std::optional(inputs.alignmentWeights) : std::nullopt};

    auto finalized = sampler.finalize(std::move(currentTokens), std::move(logProbs));
    const auto& tokens = finalized.tokens;
    const auto startOfTranscript = std::find(tokens.begin(), tokens.end(), special.startOfTranscriptToken);
    // Everything before the start of transcript is earlier text given as context and is left out
    // of the result.
    const auto first = startOfTranscript == tokens.end() ? size_t(0) : size_t(startOfTranscript - tokens.begin());
    const auto end = std::find(tokens.begin() + first, tokens.end(), special.endToken);
    // The end token is kept when there is one. For [previous, a, start, x, end, y], first is 2 and
    // last is 4, so keptEnd is 5 and [start, x, end] remains. Without an end token the list is
    // kept to its last entry.
    const auto last = std::min(size_t(end - tokens.begin()), tokens.size() - 1);
    const auto keptEnd = std::min(last + 1, finalized.logProbs.size());
    result.tokens.assign(tokens.begin() + first, tokens.begin() + keptEnd);
    const std::vector<float> keptLogProbs(finalized.logProbs.begin() + first, finalized.logProbs.begin() + keptEnd);

    result.avgLogProb = mean(keptLogProbs);
    for (size_t i = 0; i < result.tokens.size(); ++i)
        result.tokenLogProbs.push_back({{result.tokens[i], keptLogProbs[i]}});
    // Only ordinary tokens count here, so timestamps and other special tokens do not affect the
    // ratio.
    result.compressionRatio = TextUtilities::compressionRatio(tokensBelow(result.tokens, special.specialTokenBegin));
    // A greedy sampler carries the temperature really used. Rounding to three decimals removes
    // float noise, so 0.6000001 is reported as 0.6.
    if (const auto* greedy = dynamic_cast<const GreedyTokenSampler*>(&sampler))
        result.temperature = std::round(greedy->temperature * 1000.0f) / 1000.0f;
    else
        result.temperature = options.temperature;

    // A requested language is reported as given, with 0 as its log probability. Otherwise the
    // first language token of the result decides, and the default remains if there is none.
    if (options.language) {
        result.language = *options.language;
        result.languageProbs = {{*options.language, 0.0f}};
    } else {
        result.language = Constants::defaultLanguageCode;
        result.languageProbs = {{result.language, 0.0f}};
        for (size_t i = 0; i < result.tokens.size(); ++i) {
            if (tokenizer->allLanguageTokens().contains(result.tokens[i])) {
                result.language = languageCode(*tokenizer, result.tokens[i]);
                result.languageProbs = {{result.language, keptLogProbs[i]}};
                break;
            }
        }
    }
    result.text = tokenizer->decode(result.tokens);
    Logging::debug("Completed window: ", result.text);
    result.noSpeechProb = noSpeechProb;
    // Decided last, as it needs the ratio and the average of the kept tokens.
    result.fallback = DecodingFallback::decide(options, isFirstTokenLogProbTooLow, noSpeechProb, result.compressionRatio,
        result.avgLogProb);
    result.timings = timings.record();
    return result;
}

} // namespace quarlek

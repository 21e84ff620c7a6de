// Decoding one window, again at higher temperatures while its result fails
// the quality checks.
#include "Quarlek/Engine/TranscribeTask.h"

#include "Quarlek/Engine/TranscribeTaskRunState.h"
#include "Quarlek/Support/Logging.h"
#include "Quarlek/Support/Signposts.h"
#include "Quarlek/Support/WhisperError.h"
#include "Quarlek/TokenSampler/GreedyTokenSampler.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Values/NumberText.h"

#include <algorithm>
#include <chrono>

namespace quarlek {
namespace {

// The model's scalar type here is a 32-bit float, so the steps are computed
// in it. The run has checked the count against its bounds.
std::vector<float> temperatureSchedule(const DecodingOptions& options)
{
    // The count is of retries, so the list is one longer: temperature 0, increment 0.2 and count 5
    // give six values from 0 to about 1.0. Multiplying by the step number keeps rounding errors
    // from adding up.
    std::vector<float> temperatures;
    for (int64_t i = 0; i <= options.temperatureFallbackCount; ++i)
        temperatures.push_back(options.temperature + float(i) * options.temperatureIncrementOnFallback);
    return temperatures;
}

std::string listText(const std::vector<float>& values)
{
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i)
        text += (i ? ", " : "") + platform::shortestText(values[i]);
    return text + "]";
}

void mergeDecodingTimings(TranscriptionTimings& into, const TranscriptionTimings& from)
{
    // The earliest first token of all attempts counts, while the other timings are summed,
    // rejected attempts included.
    into.firstTokenTime = std::min(into.firstTokenTime, from.firstTokenTime);
    into.decodingPredictions += from.decodingPredictions;
    into.decodingFiltering += from.decodingFiltering;
    into.decodingSampling += from.decodingSampling;
    into.decodingKvCaching += from.decodingKvCaching;
    into.decodingNonPrediction += from.decodingNonPrediction;
    into.totalDecodingLoops += from.totalDecodingLoops;
    into.totalKVUpdateRuns += from.totalKVUpdateRuns;
}

} // namespace

// Tries the temperatures in order and returns the first result that asks for no fallback, or the
// last one if all do. The caller's decoderInputs, detectedLanguage and the task's timings are
// updated along the way.
DecodingResult TranscribeTask::decodeWithFallback(const AudioEncoderOutputType& encoderOutput,
    const DecodingOptions& options, DecodingInputs& decoderInputs, std::optional<std::string>& detectedLanguage,
    const TranscriptionCallback& callback)
{
    ScopedSignpostInterval interval("Decode", Signposter::transcribeTask());
    const auto temperatures = temperatureSchedule(options);
    // The check saves building the list text when debug logging is off.
    if (Logging::isEnabled(Logging::Level::debug))
        Logging::debug("Decoding with temperatures ", listText(temperatures));

    std::optional<DecodingResult> current;
    for (size_t i = 0; i < temperatures.size(); ++i) {
        const float temperature = temperatures[i];
        Logging::info("Decoding Temperature: ", platform::shortestText(temperature));
        const auto attemptStart = TaskClock::now();
        GreedyTokenSampler sampler(temperature, tokenizer->specialTokens().endToken, options);

        // Depends on the options and the model alone, so detection runs again for each attempt, at
        // that attempt's temperature.
        if (textDecoder_->isModelMultilingual() && !options.language && options.detectLanguage) {
            std::optional<DecodingResult> detection;
            try {
                // A cancellation leaves the whole decode, whereas any other detection error is
                // only logged and the window is decoded without a detected language.
                detection = textDecoder_->detectLanguage(encoderOutput, decoderInputs, sampler, options, temperature);
            } catch (const platform::CancellationError&) {
                throw;
            } catch (const std::exception& error) {
                Logging::debug("Language detection failed: ", error.what());
            }
            // A failed detection also clears a language found earlier; the decoded result can then
            // supply it below.
            detectedLanguage = detection ? std::optional(detection->language) : std::nullopt;
            if (options.usePrefillPrompt) {
                // The prompt names the detected language; without it the
                // prefill would force English on every language.
                auto prompted = options;
                prompted.language = detectedLanguage;
                textDecoder_->prefillDecoderInputs(decoderInputs, prompted);
            }
            if (Logging::isEnabled(Logging::Level::debug))
                Logging::debug("Prefill prompt updated to: ", promptTokenTexts(decoderInputs.initialPrompt, *tokenizer));
            if (detection && detection->timings) {
                timings.decodingPredictions += detection->timings->decodingPredictions;
                timings.decodingSampling += detection->timings->decodingSampling;
            }
        }

        current = textDecoder_->decodeText(encoderOutput, decoderInputs, sampler, options, callback);
        // Only fills a gap: a language from detection, or one the caller passed in, is kept over
        // the one the decoder reports.
        if (!detectedLanguage)
            detectedLanguage = current->language;
        if (current->timings)
            mergeDecodingTimings(timings, *current->timings);

        // A result without fallback information counts as accepted.
        if (!current->fallback || !current->fallback->needsFallback)
            break;
        // Only rejected attempts are counted, each with its language detection, since attemptStart
        // is taken before that.
        timings.decodingFallback += secondsSince(attemptStart);
        timings.totalDecodingFallbacks = double(i);
        // Also runs after the last temperature is rejected, so the caller then gets the inputs
        // back reset; after an accepted attempt they stay as decoding left them.
        decoderInputs.reset(options.sampleLength);
        Logging::info("Fallback #", i + 1, " (", current->fallback->fallbackReason, ")");
    }

    // Reached only with an empty schedule, which a negative fallback count would give; otherwise
    // the loop has decoded at least once.
    if (!current)
        throw WhisperError::decodingFailed("Decoding failed");
    interval.end();
    return std::move(*current);
}

} // namespace quarlek

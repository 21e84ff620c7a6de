/*
 * Turns speech samples into text with token timings and a confidence, choosing the route by
 * length. transcribe checks the models and the sample count, then either pads the audio to one
 * window and decodes it with runInference, or hands longer audio to transcribeLong. tokensResult
 * builds the final result from the decoded tokens of a window. The model set and its vocabulary
 * are shared pointers guarded by mutex_; readers copy a pointer under the lock and work on it
 * unlocked, so initialize and cleanup can run meanwhile.
 */
#include "ZerrantAudio/ASR/Parakeet/AsrManager.h"

#include "ZerrantAudio/ASR/PieceText.h"
#include "ZerrantAudio/ML/MLArrayCache.h"
#include "ZerrantAudio/Shared/ASRConstants.h"
#include "ZerrantAudio/Shared/ASRError.h"
#include "ZerrantAudio/Shared/SystemInfo.h"

#include <algorithm>
#include <limits>

namespace zerrant {

namespace {

// An empty text counts as blank, since all_of holds for an empty range. Only ASCII whitespace is
// matched, so a byte of a multi-byte character makes the text non-blank.
bool isBlankText(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// Out-of-range values are clamped rather than wrapped, so 3000000000 becomes 2147483647. None is
// dropped, which keeps ids, frames and durations aligned by index.
std::vector<int> narrowed(std::span<const int64_t> values)
{
    std::vector<int> result;
    result.reserve(values.size());
    for (const auto value : values)
        result.push_back(static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    return result;
}

} // namespace

AsrManager::AsrManager(ASRConfig config, std::optional<AsrModels> models)
    : config_(std::move(config))
    , audioConverter_(platform::AudioFormat::speech())
{
    if (models)
        initialize(std::move(*models));
    MLArrayCache::shared().prewarm({
        {{1, ASRConstants::maxModelSamples}, platform::MultiArrayDataType::float32},
        {{1}, platform::MultiArrayDataType::int32},
        {{2, 1, ASRConstants::decoderHiddenSize}, platform::MultiArrayDataType::float32},
    });
    progressEmitter_.ensureSession();
}

std::shared_ptr<AsrManager> AsrManager::make(ASRConfig config, std::optional<AsrModels> models)
{
    return std::make_shared<AsrManager>(std::move(config), std::move(models));
}

std::shared_ptr<const AsrModels> AsrManager::loaded() const
{
    std::lock_guard lock(mutex_);
    return models_;
}

// The 110M set's preprocessor holds its encoder; the others need one of their own.
bool AsrManager::isAvailable(const AsrModels* models)
{
    return models && (models->version() == AsrModelVersion::tdtCtc110m || models->encoder());
}

// The temporary pointer from loaded() lives until the whole expression ends, so the set cannot be
// freed during the check.
bool AsrManager::isAvailable() const { return isAvailable(loaded().get()); }

int AsrManager::decoderLayerCount() const
{
    std::lock_guard lock(mutex_);
    return models_ && models_->version() == AsrModelVersion::tdtCtc110m ? 1 : 2;
}

ProgressEmitter::Stream AsrManager::transcriptionProgressStream() { return progressEmitter_.ensureSession(); }

void AsrManager::initialize(AsrModels models)
{
    SystemInfo::logHostEnvironmentOnce(logger_);
    logger_.info("Loading AsrManager with provided models");
    // The set is built before the lock is taken, so other threads wait only for the two pointer
    // assignments.
    auto loaded = std::make_shared<const AsrModels>(std::move(models));
    // Shares the set's map rather than copying it.
    std::shared_ptr<const AsrVocabulary> vocabulary(loaded, &loaded->vocabulary());
    {
        std::lock_guard lock(mutex_);
        models_ = std::move(loaded);
        vocabulary_ = std::move(vocabulary);
    }
    logger_.info("AsrManager loaded successfully with provided models");
}

void AsrManager::clearArrayCache() { MLArrayCache::shared().clear(); }

void AsrManager::cleanup()
{
    {
        // The lock covers only the reset; the array cache is shared beyond this object and is
        // emptied after the lock is released.
        std::lock_guard lock(mutex_);
        models_.reset();
    }
    clearArrayCache();
    logger_.info("AsrManager resources cleaned up");
}

ASRResult AsrManager::transcribe(std::span<const float> samples, TdtDecoderState& decoderState, std::optional<Language> language)
{
    const auto n = static_cast<int64_t>(samples.size());
    const bool isLong = n > ASRConstants::maxModelSamples;
    // Opened before the checks below, so that a long call which fails them still ends its session
    // with the error.
    if (isLong)
        progressEmitter_.ensureSession();
    // This one reference serves both the availability check and the vocabulary passed to
    // tokensResult, and keeps that vocabulary alive until the result is built.
    const auto models = loaded();
    if (!isAvailable(models.get()) || n < ASRConstants::minimumSamples(config_.sampleRate)) {
        // Missing models take precedence: a clip that is also too short reports notInitialized,
        // not invalidAudioData.
        const auto error = !isAvailable(models.get()) ? ASRError::notInitialized() : ASRError::invalidAudioData();
        // The session opened for this call ends with it.
        if (isLong)
            progressEmitter_.failSession(std::make_exception_ptr(error));
        throw error;
    }
    const auto start = std::chrono::steady_clock::now();
    // The samples are copied into a source that lives until the call returns. decoderState is not
    // passed on, so long audio leaves it as it was.
    if (isLong)
        return transcribeLong(ArrayAudioSampleSource(std::vector<float>(samples.begin(), samples.end())), n, start, language);

    auto [window, realLength] = padAudio(std::vector<float>(samples.begin(), samples.end()), true);
    // Fills the rest of the fixed-size window with zeros. Audio of 239900 samples is not padded to
    // a multiple of 1280, as 240640 would pass the window, so this adds the last 100. realLength
    // travels separately to tell runInference how much of the window counts.
    window.resize(static_cast<size_t>(ASRConstants::maxModelSamples), 0.0f);
    // A lone window is both first and last: no context adjustment, a global frame offset of 0 and
    // isLastChunk true. Without a frame count, the frames to decode follow from realLength.
    const auto pass = runInference(window, realLength, std::nullopt, decoderState, 0, true, 0, language);
    const auto& h = pass.hypothesis;
    return tokensResult(h.ySequence, h.timestamps, h.tokenConfidences, h.tokenDurations, n, start, models->vocabulary());
}

ASRResult AsrManager::transcribe(const platform::AudioBuffer& buffer, TdtDecoderState& decoderState, std::optional<Language> language)
{
    return transcribe(audioConverter_.resampleBuffer(buffer), decoderState, language);
}


ASRResult AsrManager::tokensResult(std::span<const int64_t> tokenIds, std::span<const int64_t> frames,
    std::span<const float> confidences, std::span<const int64_t> durations, int64_t sampleCount,
    std::chrono::steady_clock::time_point start, const AsrVocabulary& vocabulary) const
{
    ASRResult result;
    result.processingTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.text = tokensToText(tokenIds);
    // Uses the caller's sample count, before any padding: 160000 samples at 16000 per second give
    // 10 s.
    result.duration = static_cast<double>(sampleCount) / static_cast<double>(config_.sampleRate);
    // The narrowed copies are temporaries that last until createTokenTimings returns, which is
    // long enough because it returns its timings by value.
    result.tokenTimings
        = createTokenTimings(narrowed(tokenIds), narrowed(frames), confidences, narrowed(durations), vocabulary);
    // Must follow the text, because a blank text decides the confidence whatever the tokens
    // scored.
    result.confidence = calculateConfidence(static_cast<int64_t>(tokenIds.size()), isBlankText(result.text), confidences);
    return result;
}

std::shared_ptr<const AsrVocabulary> AsrManager::vocabulary() const
{
    std::lock_guard lock(mutex_);
    return vocabulary_;
}

std::string AsrManager::tokensToText(std::span<const int64_t> tokenIds) const
{
    // vocabulary_ starts as an empty map and cleanup() leaves it in place, so the dereference is
    // valid even before a set is loaded.
    return ctcTokensToText(tokenIds, *vocabulary());
}

} // namespace zerrant

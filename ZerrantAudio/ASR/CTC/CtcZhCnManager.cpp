/*
 * Transcribes Mandarin audio by running three models in turn and decoding the result greedily.
 * Samples are padded to a fixed length, then pass through the preprocessor (mel features), the
 * encoder and the decoder, whose logits ctcGreedyDecode turns into trimmed text. Each stage takes
 * its own reference to the shared models through loaded(), the one place here that locks the
 * mutex.
 */
#include "ZerrantAudio/ASR/CTC/CtcZhCnManager.h"

#include "ZerrantAudio/ASR/CTC/CtcDecoding.h"
#include "ZerrantAudio/Audio/AudioConverter.h"
#include "ZerrantAudio/Shared/ASRError.h"

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/Text/UnicodeText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace zerrant {

namespace {

// Turns a missing output into an ASRError with the caller's message, so the stages never
// dereference an empty optional.
platform::MultiArray requiredOutput(const platform::FeatureProvider& output, const char* name, const char* failure)
{
    auto array = output.multiArray(name);
    if (!array)
        throw ASRError::processingFailed(failure);
    return *array;
}

} // namespace

// The upper bound on maxAudioSamples is what an int32 holds, because runPreprocessor passes the
// sample count to the model in that type.
CtcZhCnManager::CtcZhCnManager(CtcZhCnModels models, int64_t maxAudioSamples, int64_t sampleRate)
    : models_(std::make_shared<const CtcZhCnModels>(std::move(models)))
    , maxAudioSamples_(maxAudioSamples)
    , sampleRate_(sampleRate)
{
    if (maxAudioSamples <= 0 || maxAudioSamples > std::numeric_limits<int32_t>::max())
        throw std::invalid_argument("CtcZhCnManager: maxAudioSamples must be from 1 to 2147483647, not "
            + std::to_string(maxAudioSamples));
    if (sampleRate <= 0)
        throw std::invalid_argument("CtcZhCnManager: sampleRate must be at least 1, not " + std::to_string(sampleRate));
}

std::shared_ptr<CtcZhCnManager> CtcZhCnManager::load(bool useInt8Encoder,
    const std::optional<platform::ModelConfiguration>& configuration, const DownloadUtils::ProgressHandler& progress)
{
    auto models = CtcZhCnModels::downloadAndLoad(std::nullopt, useInt8Encoder, configuration, progress);
    return std::make_shared<CtcZhCnManager>(std::move(models), defaultMaxAudioSamples, defaultSampleRate);
}

// The lock covers only the copy of the pointer, not the prediction that follows. The returned
// reference keeps the models alive for as long as the caller holds it.
std::shared_ptr<const CtcZhCnModels> CtcZhCnManager::loaded() const
{
    std::lock_guard lock(mutex_);
    return models_;
}

CtcZhCnModels CtcZhCnManager::models() const { return *loaded(); }

// Without a length the whole span counts as audio. A given length is the number of valid samples,
// which the preprocessor receives beside the padded signal so that it can tell them from padding.
std::string CtcZhCnManager::transcribe(std::span<const float> audio, std::optional<int64_t> length) const
{
    const int64_t valid = length ? *length : static_cast<int64_t>(audio.size());
    // Longer audio would lose its end without a word: the caller splits it.
    if (valid > maxAudioSamples_)
        throw ASRError::processingFailed("Audio of " + std::to_string(valid) + " samples is longer than the "
            + std::to_string(maxAudioSamples_) + " samples the Mandarin model takes");
    if (valid < 0)
        throw ASRError::processingFailed("Invalid audio length of " + std::to_string(valid) + " samples (at most "
            + std::to_string(maxAudioSamples_) + ")");
    // The checks above have to come first, since this call would cut longer audio silently.
    const auto padded = padOrTruncate(audio, maxAudioSamples_);
    const auto [mel, melLength] = runPreprocessor(padded, valid);
    return ctcGreedyDecode(runDecoder(runEncoder(mel, melLength)));
}

// The file is resampled to sampleRate_ before its samples are counted, so the length limit applies
// to the converted audio, not to the file's own sample count.
std::string CtcZhCnManager::transcribe(const std::filesystem::path& audioFile) const
{
    const auto converter = AudioConverter::withSampleRate(static_cast<double>(sampleRate_));
    const auto samples = converter.resampleAudioFile(audioFile);
    return transcribe(samples, static_cast<int64_t>(samples.size()));
}

std::pair<platform::MultiArray, platform::MultiArray> CtcZhCnManager::runPreprocessor(std::span<const float> audio,
    int64_t length) const
{
    // The signal's shape is fixed at maxAudioSamples_, so the audio must already be padded to
    // exactly that size.
    if (static_cast<int64_t>(audio.size()) != maxAudioSamples_)
        throw ASRError::processingFailed("The preprocessor takes " + std::to_string(maxAudioSamples_) + " samples, not "
            + std::to_string(audio.size()));
    if (length < 0)
        throw ASRError::processingFailed("Invalid audio length of " + std::to_string(length) + " samples (at most "
            + std::to_string(maxAudioSamples_) + ")");
    platform::MultiArray signal({1, maxAudioSamples_}, platform::MultiArrayDataType::float32);
    signal.copyIn(audio);
    // The count never exceeds the signal, and the constructor's bound keeps the cast from
    // overflowing.
    const std::vector<int32_t> counted{static_cast<int32_t>(std::min(length, maxAudioSamples_))};
    const auto audioLength = platform::MultiArray::fromValues({1}, std::span<const int32_t>(counted));
    // Held in a local so that the models outlive the prediction.
    const auto models = loaded();
    const auto output = models->preprocessor().prediction(
        platform::DictionaryFeatureProvider{{"audio_signal", signal}, {"audio_length", audioLength}});
    const auto mel = output.multiArray("mel");
    const auto melLength = output.multiArray("mel_length");
    if (!mel || !melLength)
        throw ASRError::processingFailed("Failed to extract mel or mel_length from preprocessor output");
    return {*mel, *melLength};
}

platform::MultiArray CtcZhCnManager::runEncoder(const platform::MultiArray& mel, const platform::MultiArray& melLength) const
{
    const auto models = loaded();
    const auto output
        = models->encoder().prediction(platform::DictionaryFeatureProvider{{"audio_signal", mel}, {"length", melLength}});
    return requiredOutput(output, "encoder_output", "Failed to extract encoder_output from encoder");
}

platform::MultiArray CtcZhCnManager::runDecoder(const platform::MultiArray& encoderOutput) const
{
    const auto models = loaded();
    const auto output = models->decoder().prediction(platform::DictionaryFeatureProvider{{"encoder_output", encoderOutput}});
    return requiredOutput(output, "ctc_logits", "Failed to extract ctc_logits from decoder");
}

std::string CtcZhCnManager::ctcGreedyDecode(const platform::MultiArray& logits) const
{
    // The decoder reads an array without a batch entry as having no frames and would return empty
    // text; refusing it here turns that into an error. A shape with 0 frames passes and gives
    // empty text.
    const auto& shape = logits.shape();
    // Frames without a batch entry to read them from are no logits either.
    if (shape.size() != 3 || (shape[0] < 1 && shape[1] > 0))
        throw ASRError::processingFailed("Expected ctc_logits [1, frames, vocabulary], got " + logits.description());
    const auto models = loaded();
    // Line breaks a piece brings go at the ends too.
    return platform::trimmingWhitespace(greedyCtcDecode(logits, models->vocabulary(), models->blankId()));
}

// Always returns n samples, or none when n is negative. With n = 5, three samples gain two zeros
// at the end; with n = 2 the third is dropped.
std::vector<float> CtcZhCnManager::padOrTruncate(std::span<const float> audio, int64_t n)
{
    const auto count = static_cast<size_t>(std::max<int64_t>(n, 0));
    // The smaller of the two counts keeps the end iterator inside the audio when it is shorter
    // than n.
    std::vector<float> samples(audio.begin(), audio.begin() + static_cast<std::ptrdiff_t>(std::min(count, audio.size())));
    samples.resize(count, 0.0F);
    return samples;
}

} // namespace zerrant

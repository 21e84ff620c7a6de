#include "ZerrantAudio/ASR/CTC/CtcZhCnManager.h"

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

constexpr std::string_view mandarinWordMark = "\u2581";

platform::MultiArray requiredOutput(const platform::FeatureProvider& output, const char* name, const char* failure)
{
    auto array = output.multiArray(name);
    if (!array)
        throw ASRError::processingFailed(failure);
    return *array;
}

// Reads logits [0, t, v] through the array's own element type and strides.
class LogitsReader {
public:
    explicit LogitsReader(const platform::MultiArray& logits)
        : logits_(logits)
    {
        const auto& shape = logits.shape();
        // Frames without a batch entry to read them from are no logits either.
        if (shape.size() != 3 || (shape[0] < 1 && shape[1] > 0))
            throw ASRError::processingFailed("Expected ctc_logits [1, frames, vocabulary], got " + logits.description());
        frames_ = shape[1];
        classes_ = shape[2];
        frameStride_ = logits.strides()[1];
        classStride_ = logits.strides()[2];
        if (frames_ > 0 && classes_ > 0) {
            const int64_t last = (frames_ - 1) * frameStride_ + (classes_ - 1) * classStride_;
            const auto size = static_cast<int64_t>(platform::elementSize(logits.dataType()));
            if (frameStride_ < 0 || classStride_ < 0 || (last + 1) * size > logits.storageSpanInBytes())
                throw ASRError::processingFailed("ctc_logits reach past their storage: " + logits.description());
        }
    }

    int64_t frames() const { return frames_; }

    // The first id of the highest logit; 0 when none is greater than -inf.
    int64_t bestId(int64_t frame) const
    {
        switch (logits_.dataType()) {
        case platform::MultiArrayDataType::float32: return best(logits_.data<float>(), frame, [](float v) { return v; });
        case platform::MultiArrayDataType::float64: return best(logits_.data<double>(), frame, [](double v) { return v; });
        case platform::MultiArrayDataType::int32: return best(logits_.data<int32_t>(), frame, [](int32_t v) { return double(v); });
        case platform::MultiArrayDataType::float16:
            return best(logits_.data<platform::Float16>(), frame, [](platform::Float16 v) { return double(v.toFloat()); });
        }
        return 0;
    }

private:
    template <typename T, typename ToDouble>
    int64_t best(const T* data, int64_t frame, ToDouble toDouble) const
    {
        const T* row = data + frame * frameStride_;
        double highest = -std::numeric_limits<double>::infinity();
        int64_t id = 0;
        for (int64_t v = 0; v < classes_; ++v) {
            const double value = toDouble(row[v * classStride_]);
            if (value > highest) {
                highest = value;
                id = v;
            }
        }
        return id;
    }

    const platform::MultiArray& logits_;
    int64_t frames_ = 0;
    int64_t classes_ = 0;
    int64_t frameStride_ = 0;
    int64_t classStride_ = 0;
};

} // namespace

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

std::shared_ptr<const CtcZhCnModels> CtcZhCnManager::loaded() const
{
    std::lock_guard lock(mutex_);
    return models_;
}

CtcZhCnModels CtcZhCnManager::models() const { return *loaded(); }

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
    const auto padded = padOrTruncate(audio, maxAudioSamples_);
    const auto [mel, melLength] = runPreprocessor(padded, valid);
    return ctcGreedyDecode(runDecoder(runEncoder(mel, melLength)));
}

std::string CtcZhCnManager::transcribe(const std::filesystem::path& audioFile) const
{
    const auto converter = AudioConverter::withSampleRate(static_cast<double>(sampleRate_));
    const auto samples = converter.resampleAudioFile(audioFile);
    return transcribe(samples, static_cast<int64_t>(samples.size()));
}

std::pair<platform::MultiArray, platform::MultiArray> CtcZhCnManager::runPreprocessor(std::span<const float> audio,
    int64_t length) const
{
    if (static_cast<int64_t>(audio.size()) != maxAudioSamples_)
        throw ASRError::processingFailed("The preprocessor takes " + std::to_string(maxAudioSamples_) + " samples, not "
            + std::to_string(audio.size()));
    if (length < 0)
        throw ASRError::processingFailed("Invalid audio length of " + std::to_string(length) + " samples (at most "
            + std::to_string(maxAudioSamples_) + ")");
    platform::MultiArray signal({1, maxAudioSamples_}, platform::MultiArrayDataType::float32);
    signal.copyIn(audio);
    const std::vector<int32_t> counted{static_cast<int32_t>(std::min(length, maxAudioSamples_))};
    const auto audioLength = platform::MultiArray::fromValues({1}, std::span<const int32_t>(counted));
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
    const LogitsReader reader(logits);
    const auto models = loaded();
    const int64_t blank = models->blankId();
    const auto& vocabulary = models->vocabulary();
    std::string joined;
    std::optional<int64_t> previous;
    for (int64_t t = 0; t < reader.frames(); ++t) {
        const int64_t id = reader.bestId(t);
        if (id != blank && id != previous)
            if (const auto found = vocabulary.find(id); found != vocabulary.end())
                joined += found->second;
        previous = id;
    }
    std::string spaced;
    spaced.reserve(joined.size());
    for (size_t at = 0; at < joined.size();) {
        if (joined.compare(at, mandarinWordMark.size(), mandarinWordMark) == 0) {
            spaced += ' ';
            at += mandarinWordMark.size();
        } else {
            spaced += joined[at++];
        }
    }
    return platform::trimmingWhitespace(spaced);
}

std::vector<float> CtcZhCnManager::padOrTruncate(std::span<const float> audio, int64_t n)
{
    const auto count = static_cast<size_t>(std::max<int64_t>(n, 0));
    std::vector<float> samples(audio.begin(), audio.begin() + static_cast<std::ptrdiff_t>(std::min(count, audio.size())));
    samples.resize(count, 0.0F);
    return samples;
}

} // namespace zerrant

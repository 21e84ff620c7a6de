/*
 * Turns speech samples or a ready mel spectrogram into text: the encoder makes one feature vector
 * per audio token, the prompt's embeddings are looked up, the audio rows are replaced by those
 * vectors, and a stateful decoder extends the prompt greedily token by token. The public
 * transcribe overloads meet in transcribeLocked, which leaves the decoding loop to generate. One
 * mutex guards the model set and is held for a whole transcription, so calls on one manager run
 * one after another and a load waits for them.
 */
#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrManager.h"

#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrError.h"
#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrPrompt.h"
#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrText.h"
#include "ZerrantAudio/Shared/LogitsArgMax.h"

#include "Platform/Log/Logger.h"
#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/MultiArray.h"
#include "Platform/Values/NumberText.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace zerrant {

namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;
using Clock = std::chrono::steady_clock;

const platform::Logger& qwen3ManagerLogger()
{
    static const platform::Logger logger("ZerrantAudio", "Qwen3AsrManager");
    return logger;
}

double elapsedSeconds(Clock::time_point from, Clock::time_point to = Clock::now())
{
    return std::chrono::duration<double>(to - from).count();
}

constexpr float maskedOut = -1e9f;

// The values of an output as floats, in row-major order; a dense float32
// array is read where it lies.
struct FloatValues {
    // Filled only when the array needs conversion; otherwise data points into the array itself,
    // which has to outlive this reader.
    std::vector<float> copy;
    const float* data = nullptr;
    int64_t count = 0;

    explicit FloatValues(const MultiArray& array)
        : count(array.count())
    {
        if (array.dataType() == MultiArrayDataType::float32 && array.isContiguous()) {
            data = array.data<float>();
        } else {
            copy = array.toVector<float>();
            data = copy.data();
        }
    }
};

MultiArray floats(std::vector<int64_t> shape) { return MultiArray(std::move(shape), MultiArrayDataType::float32); }

// K × 1024 audio feature vectors, one encoder call per 100 mel frames.
std::vector<float> encodeAudio(const platform::CompiledModel& encoder, const std::vector<std::vector<float>>& mel,
    int64_t& tokens)
{
    using namespace Qwen3AsrConfig;
    tokens = 0;
    std::vector<float> features;
    // front() needs at least one row; an empty spectrogram counts as 0 frames, runs no window and
    // yields 0 tokens.
    const int64_t frames = mel.empty() ? 0 : int64_t(mel.front().size());
    for (int64_t start = 0; start < frames; start += melWindowSize) {
        const int64_t length = std::min<int64_t>(melWindowSize, frames - start);
        auto input = floats({1, numMelBins, melWindowSize});
        input.fill(0.0);
        auto* values = input.data<float>();
        // Bin m starts at m × 100 whatever the window's length, as the input width is fixed. A
        // last window of 50 frames fills the first half of each row and leaves zeros in the rest.
        for (int m = 0; m < numMelBins; ++m)
            std::copy_n(mel[size_t(m)].data() + start, length, values + int64_t(m) * melWindowSize);
        const auto output = encoder.prediction(platform::DictionaryFeatureProvider{{"mel_input", input}});
        const auto audioFeatures = output.multiArray("audio_features");
        if (!audioFeatures)
            throw Qwen3AsrError::encoderFailed("No audio_features output");
        // 250 frames give windows of 100, 100 and 50, hence 13, 13 and (50 + 7) / 8 = 7, together
        // 33 tokens. Output beyond the needed tokens is dropped.
        const int64_t windowTokens = length == melWindowSize ? outputFramesPerWindow : (length + convDownsampleFactor - 1) / convDownsampleFactor;
        const FloatValues read(*audioFeatures);
        const int64_t needed = windowTokens * encoderOutputDim;
        if (read.count < needed)
            throw Qwen3AsrError::encoderFailed("audio_features holds " + std::to_string(read.count) + " values, "
                + std::to_string(windowTokens) + " tokens need " + std::to_string(needed));
        features.insert(features.end(), read.data, read.data + needed);
        tokens += windowTokens;
    }
    return features;
}

// The index of the largest of the first vocabSize logits, the lowest on ties.
int32_t nextToken(const platform::DictionaryFeatureProvider& output)
{
    const auto logits = output.multiArray("logits");
    if (!logits)
        throw Qwen3AsrError::decoderFailed("Missing logits from stateful decoder");
    const FloatValues read(*logits);
    // Later values are ignored, but fewer than vocabSize would let the search read past the end.
    if (read.count < Qwen3AsrConfig::vocabSize)
        throw Qwen3AsrError::decoderFailed("logits hold " + std::to_string(read.count) + " values, fewer than "
            + std::to_string(Qwen3AsrConfig::vocabSize));
    return int32_t(firstArgMax({read.data, size_t(Qwen3AsrConfig::vocabSize)}, ArgMaxNaN::compared));
}

struct Generated {
    std::vector<int32_t> ids;
    bool cutByBudget = false;
};

Generated generate(const Qwen3AsrModels& models, const Qwen3RoPE& rope, const std::vector<float>& embeddings,
    int64_t promptLength, int maxNewTokens)
{
    using namespace Qwen3AsrConfig;
    const auto& decoder = models.decoderStateful;
    // The state lives for one call and links its predictions: the prefill passes in the whole
    // prompt, and each later step just one new token.
    const auto state = decoder.makeState();
    const int64_t n = promptLength;
    if (n < 1)
        throw Qwen3AsrError::generationFailed("Empty prompt");
    // The prompt and the new tokens share 512 positions: with 500 prompt tokens and maxNewTokens
    // 256 the budget is 12. A prompt of 512 or more, or maxNewTokens below 1, fails here.
    const int64_t budget = std::min<int64_t>(maxCacheSeqLen - n, maxNewTokens);
    if (budget < 1)
        throw Qwen3AsrError::generationFailed(
            "Prompt length " + std::to_string(n) + " exceeds cache capacity " + std::to_string(maxCacheSeqLen));

    const auto prefillStart = Clock::now();
    const auto [cos, sin] = rope.positions(0, n);
    auto mask = floats({1, 1, n, n});
    auto* maskValues = mask.data<float>();
    // Causal mask: row i sees columns 0 to i. With n = 3 the middle row is 0, 0, -1e9.
    for (int64_t i = 0; i < n; ++i)
        for (int64_t j = 0; j < n; ++j)
            maskValues[i * n + j] = j > i ? maskedOut : 0.0f;
    const platform::DictionaryFeatureProvider prefill{
        {"hidden_states", MultiArray::fromValues({1, n, hiddenSize}, std::span<const float>(embeddings.data(), size_t(n * hiddenSize)))},
        {"position_cos", MultiArray::fromValues({1, n, headDim}, cos)},
        {"position_sin", MultiArray::fromValues({1, n, headDim}, sin)},
        {"attention_mask", mask},
    };
    Generated generated;
    int32_t token = nextToken(decoder.prediction(prefill, *state));
    // The prefill's logits already choose the first new token. An end token here gives an empty
    // result that does not count as cut by the budget.
    if (!isEosToken(token))
        generated.ids.push_back(token);
    qwen3ManagerLogger().debug("Prefill: ", platform::fixedText(elapsedSeconds(prefillStart), 3), "s for ", n, " tokens");
    if (generated.ids.empty())
        return generated;

    const auto decodeStart = Clock::now();
    auto stepHidden = floats({1, 1, hiddenSize});
    auto stepCos = floats({1, 1, headDim});
    auto stepSin = floats({1, 1, headDim});
    const std::span<float> hiddenRow(stepHidden.data<float>(), size_t(hiddenSize));
    const std::span<float> cosRow(stepCos.data<float>(), size_t(headDim));
    const std::span<float> sinRow(stepSin.data<float>(), size_t(headDim));
    bool ended = false;
    int64_t position = n;
    // Starts at 1 because the prefill spent one token of the budget; a budget of 12 allows 11
    // steps.
    for (int64_t step = 1; step < budget; ++step) {
        models.embeddingWeights->embedding(token, hiddenRow);
        // The rotary row takes the token's own position and the mask then covers it too: after a
        // prompt of 100, the first step uses position 100 and a mask 101 wide. That growing width
        // is why the mask is a new array each time, while the other inputs are refilled in place.
        rope.fill(position, cosRow, sinRow);
        ++position;
        auto stepMask = floats({1, 1, 1, position});
        stepMask.fill(0.0);
        const platform::DictionaryFeatureProvider input{
            {"hidden_states", stepHidden}, {"position_cos", stepCos}, {"position_sin", stepSin}, {"attention_mask", stepMask}};
        token = nextToken(decoder.prediction(input, *state));
        if (isEosToken(token)) {
            ended = true;
            break;
        }
        generated.ids.push_back(token);
    }
    // Also true for a budget of 1, where the loop never runs.
    generated.cutByBudget = !ended;
    const double seconds = elapsedSeconds(decodeStart);
    const auto count = generated.ids.size();
    qwen3ManagerLogger().debug("Decode: ", platform::fixedText(seconds, 3), "s for ", count, " tokens (",
        platform::fixedText(count == 0 ? 0.0 : seconds * 1000.0 / double(count), 1), "ms/tok)");
    return generated;
}

} // namespace

Qwen3AsrManager::Qwen3AsrManager() = default;
Qwen3AsrManager::~Qwen3AsrManager() = default;

// The caller shares ownership, so the set stays usable after it is replaced. The call waits while
// a transcription or load holds the lock.
std::shared_ptr<const Qwen3AsrModels> Qwen3AsrManager::models() const
{
    std::lock_guard lock(mutex_);
    return models_;
}

void Qwen3AsrManager::setModels(std::shared_ptr<const Qwen3AsrModels> models)
{
    // A null set is accepted here and makes later transcriptions fail with "Models not loaded".
    std::lock_guard lock(mutex_);
    models_ = std::move(models);
}

void Qwen3AsrManager::loadModels(const std::filesystem::path& directory, platform::ComputeUnits computeUnits)
{
    std::lock_guard lock(mutex_);
    // The new set is built in full before the assignment, so a load that throws leaves the former
    // one in place.
    models_ = std::make_shared<const Qwen3AsrModels>(Qwen3AsrModels::load(directory, computeUnits));
    qwen3ManagerLogger().info("Qwen3-ASR models (2-model pipeline) loaded successfully");
}

std::string Qwen3AsrManager::transcribe(std::span<const float> audioSamples, const std::optional<std::string>& language,
    int maxNewTokens)
{
    // Taken before the extraction, so the shared extractor is also used by one call at a time.
    std::lock_guard lock(mutex_);
    const auto mel = melExtractor_.compute(audioSamples);
    if (mel.empty())
        throw Qwen3AsrError::generationFailed("Audio too short to extract mel spectrogram");
    return transcribeLocked(mel, language, maxNewTokens);
}

std::string Qwen3AsrManager::transcribe(std::span<const float> audioSamples,
    std::optional<Qwen3AsrConfig::Language> language, int maxNewTokens)
{
    // No lock here, since the overload called below takes it. The English name leads languageFrom
    // back to the same language.
    std::optional<std::string> name;
    if (language)
        name = std::string(Qwen3AsrConfig::englishName(*language));
    return transcribe(audioSamples, name, maxNewTokens);
}

std::string Qwen3AsrManager::transcribe(const std::vector<std::vector<float>>& melSpectrogram,
    const std::optional<std::string>& language, int maxNewTokens)
{
    std::lock_guard lock(mutex_);
    return transcribeLocked(melSpectrogram, language, maxNewTokens);
}

// Expects mutex_ to be held by the calling overload and does not take it itself.
std::string Qwen3AsrManager::transcribeLocked(const std::vector<std::vector<float>>& melSpectrogram,
    const std::optional<std::string>& language, int maxNewTokens)
{
    using namespace Qwen3AsrConfig;
    if (!models_)
        throw Qwen3AsrError::generationFailed("Models not loaded");
    // Held for the call, so a load meanwhile cannot pull the set away.
    const auto models = models_;
    if (!melSpectrogram.empty()) {
        const auto frames = melSpectrogram.front().size();
        // encodeAudio takes the frame count from the first row and reads 128 rows to that length,
        // so a missing or shorter row would be read out of bounds.
        const bool rectangular = std::all_of(melSpectrogram.begin(), melSpectrogram.end(),
            [&](const std::vector<float>& row) { return row.size() == frames; });
        if (melSpectrogram.size() != size_t(numMelBins) || !rectangular)
            throw Qwen3AsrError::generationFailed("Mel spectrogram must be " + std::to_string(numMelBins)
                + " rows of one length, not " + std::to_string(melSpectrogram.size()) + " rows");
    }
    const auto start = Clock::now();

    std::optional<Qwen3AsrConfig::Language> resolved;
    if (language) {
        // An unknown name is logged but does not fail the call; the prompt is then built as if no
        // language had been given.
        resolved = languageFrom(*language);
        if (!resolved)
            qwen3ManagerLogger().error("Unknown language '", *language, "', using automatic detection");
    }

    const auto audioStart = Clock::now();
    int64_t audioTokens = 0;
    const auto features = encodeAudio(models->audioEncoder, melSpectrogram, audioTokens);
    const double audioSeconds = elapsedSeconds(audioStart);

    const auto prompt = Qwen3AsrPrompt::tokenIds(audioTokens, resolved);

    const auto embedStart = Clock::now();
    auto embeddings = models->embeddingWeights->embeddings(prompt);
    int64_t audioIndex = 0;
    // Each audio placeholder in the prompt takes the next feature vector, in order, and text
    // positions keep their looked-up row. The loop stops when either the prompt or the vectors run
    // out. The copy relies on encoderOutputDim equalling hiddenSize, both 1024.
    for (size_t i = 0; i < prompt.size() && audioIndex < audioTokens; ++i)
        if (prompt[i] == audioTokenId) {
            std::copy_n(features.data() + audioIndex * hiddenSize, hiddenSize, embeddings.data() + i * hiddenSize);
            ++audioIndex;
        }
    const double embedSeconds = elapsedSeconds(embedStart);

    const auto generationStart = Clock::now();
    const auto generated = generate(*models, rope_, embeddings, int64_t(prompt.size()), maxNewTokens);
    const double generationSeconds = elapsedSeconds(generationStart);

    // The flag tells the text stage whether the ids ended by themselves or ran out of budget.
    auto text = Qwen3AsrText::transcript(generated.ids, models->vocabulary, generated.cutByBudget);
    qwen3ManagerLogger().debug("Timing: audio=", platform::fixedText(audioSeconds, 2), "s embed=", platform::fixedText(embedSeconds, 2),
        "s gen=", platform::fixedText(generationSeconds, 2), "s total=", platform::fixedText(elapsedSeconds(start), 2), "s prompt=",
        prompt.size(), " decoded=", generated.ids.size());
    return text;
}

} // namespace zerrant

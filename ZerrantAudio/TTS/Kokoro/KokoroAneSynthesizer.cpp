/*
 * Turns token ids, two style vectors and a speed into audio samples by running the stage models
 * one after another. synthesize builds the input arrays, hands each set to runStage, and pulls
 * named outputs with outputArray for the stages that follow. Between stages the arrays are copied
 * into the precision the next model is fed, float16 or float32, through one shared conversion
 * routine. The float durations of the second stage become whole frame counts before alignment may
 * run. Everything lives in locals, so the only things a call shares with others are the store and
 * its models.
 */
#include "ZerrantAudio/TTS/Kokoro/KokoroAneSynthesizer.h"

#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneError.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneModelStore.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/Values/SystemRandom.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace zerrant::KokoroAneSynthesizer {

using platform::DictionaryFeatureProvider;
using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

constexpr size_t styleWidth = 128;

// An empty shape counts as 1, the start value of the product, and a shape with a zero dimension
// counts as 0.
int64_t elementCount(const std::vector<int64_t>& shape)
{
    return std::accumulate(shape.begin(), shape.end(), int64_t(1), std::multiplies<>());
}

void requireCount(const std::vector<int64_t>& shape, size_t count)
{
    if (elementCount(shape) != int64_t(count))
        throw std::invalid_argument("Kokoro array of shape " + platform::shapeText(shape) + " cannot hold "
            + std::to_string(count) + " values");
}

// Dense row-major storage starts at the first element.
bool isDense(const MultiArray& array) { return array.strides() == MultiArray::denseStrides(array.shape()); }

// Shared by toFloat16 and toFloat32. Elements keep their row-major order while shape and type
// change, so [1, 4] may become [4] or [2, 2] but not [3].
MultiArray converted(const MultiArray& array, std::vector<int64_t> shape, MultiArrayDataType type)
{
    requireCount(shape, size_t(array.count()));
    MultiArray result(std::move(shape), type);
    const auto count = size_t(array.count());
    if (count == 0)
        return result;
    // The block copies below walk memory linearly, so an array with gaps or reordered strides is
    // first rewritten in its own type.
    const auto source = isDense(array) ? array : array.converted(array.dataType());
    if (source.dataType() == type) {
        std::memcpy(result.dataPointer(), source.dataPointer(), count * platform::elementSize(type));
    } else if (source.dataType() == MultiArrayDataType::float32 && type == MultiArrayDataType::float16) {
        platform::convertFloatToHalf(source.data<float>(), static_cast<uint16_t*>(result.dataPointer()), count);
    } else if (source.dataType() == MultiArrayDataType::float16 && type == MultiArrayDataType::float32) {
        platform::convertHalfToFloat(static_cast<const uint16_t*>(source.dataPointer()), result.data<float>(), count);
    } else {
        // Other type pairs go through copyFrom, with the source viewed in the result's shape so
        // that both sides agree.
        result.copyFrom(MultiArray(source).view(0, result.shape()));
    }
    return result;
}

// splitmix64 seeding xoshiro256+: fast uniform draws, the same for the same seed.
class UniformDraws {
public:
    explicit UniformDraws(uint64_t seed)
    {
        // The generator must not start with four zero words, or it would yield zeros forever. The
        // mixing steps are reversible and z differs in each round, so at most one word can be
        // zero.
        for (auto& word : state_) {
            seed += 0x9E3779B97F4A7C15ull;
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            word = z ^ (z >> 31);
        }
    }
    // In (0, 1): never 0, so a model may take its logarithm.
    float next()
    {
        const uint64_t result = state_[0] + state_[3];
        const uint64_t t = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= t;
        state_[3] = (state_[3] << 45) | (state_[3] >> 19);
        // The top 24 bits become the fraction. The added half turns a draw of 0 into 0.5 /
        // 16777216, about 3e-8, which still has a finite logarithm.
        return (float(result >> 40) + 0.5f) * (1.0f / 16777216.0f);
    }

private:
    uint64_t state_[4];
};

// [1, F, D] of uniform draws when the noise model takes them.
std::optional<MultiArray> randomInput(const platform::CompiledModel& model, int64_t f0Count, uint64_t seed)
{
    // A noise model that does not declare this input, or declares it without a shape, gets no
    // draws, and the caller then leaves the input out.
    const auto* input = model.modelDescription().input(randomInputName);
    if (!input || !input->multiArrayConstraint || input->multiArrayConstraint->shape.empty())
        return std::nullopt;
    const auto width = input->multiArrayConstraint->shape.back();
    MultiArray draws({1, f0Count, width}, MultiArrayDataType::float32);
    UniformDraws generator(seed);
    auto* values = draws.data<float>();
    for (int64_t i = 0, n = draws.count(); i < n; ++i)
        values[i] = generator.next();
    return draws;
}

// Fetches an output and copies it to float16 with its shape unchanged, for results that feed a
// later stage in half precision.
MultiArray output16(const DictionaryFeatureProvider& outputs, const std::string& name, KokoroAneStage stage)
{
    const auto array = outputArray(name, outputs, stage);
    return toFloat16(array, array.shape());
}

} // namespace

// Durations of 0.2, 2.5 and 3.4 give frames 1, 3 and 3 with a total of 7. An empty span gives no
// frames and a total of 0.
std::pair<std::vector<int32_t>, int64_t> wholeFrames(std::span<const float> durations)
{
    constexpr auto cap = int64_t(KokoroAneConstants::maxAcousticFrames);
    // Summed as doubles before any conversion: what cannot be counted is too long.
    std::vector<double> whole;
    whole.reserve(durations.size());
    double total = 0;
    for (const auto duration : durations) {
        const double rounded = std::round(double(duration));
        // Infinity and NaN survive rounding and have no count to report, so the error carries cap
        // + 1 in their place.
        if (!std::isfinite(rounded))
            throw KokoroAneError::acousticFramesExceedCap(cap + 1, cap);
        // Zero and negative durations are raised to 1, so no entry is left without a frame.
        whole.push_back(std::max(rounded, 1.0));
        total += whole.back();
    }
    // Must come before the narrowing to int32 below: entries are at least 1, so none can exceed a
    // total that passed. For the error, totals from 9.0e18 up are reported as the int64 maximum,
    // because converting a double beyond that range is undefined.
    if (total > double(cap))
        throw KokoroAneError::acousticFramesExceedCap(
            total < 9.0e18 ? int64_t(total) : std::numeric_limits<int64_t>::max(), cap);
    std::vector<int32_t> frames(whole.begin(), whole.end());
    return {std::move(frames), int64_t(total)};
}

DictionaryFeatureProvider runStage(KokoroAneStage stage, const platform::CompiledModel& model, const DictionaryFeatureProvider& inputs,
    double& timing)
{
    const auto start = std::chrono::steady_clock::now();
    try {
        auto outputs = model.prediction(inputs);
        // Written only after a successful prediction; when one throws, the caller's value stays as
        // it was.
        timing = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        return outputs;
    } catch (const platform::CancellationError&) {
        // Rethrown untouched and caught ahead of the general handler, so a cancelled run is not
        // reported as a failed prediction.
        throw;
    } catch (const std::exception&) {
        throw KokoroAneError::predictionFailed(std::string(rawValue(stage)), std::current_exception());
    }
}

MultiArray outputArray(const std::string& name, const DictionaryFeatureProvider& outputs, KokoroAneStage stage)
{
    // A missing name and a value that is not an array end in the same error.
    const auto* value = outputs.find(name);
    if (!value || !value->multiArrayPointer())
        throw KokoroAneError::unexpectedOutputShape(std::string(rawValue(stage)), "MLMultiArray for '" + name + "'", "nil");
    return *value->multiArrayPointer();
}

MultiArray makeInt32Array(std::vector<int64_t> shape, std::span<const int32_t> values)
{
    requireCount(shape, values.size());
    return MultiArray::fromValues(std::move(shape), values, MultiArrayDataType::int32);
}

MultiArray makeFloat16Array(std::vector<int64_t> shape, std::span<const float> values)
{
    // Has to precede the conversion, which writes values.size() elements into a buffer sized from
    // the shape alone.
    requireCount(shape, values.size());
    MultiArray array(std::move(shape), MultiArrayDataType::float16);
    platform::convertFloatToHalf(values.data(), static_cast<uint16_t*>(array.dataPointer()), values.size());
    return array;
}

MultiArray makeFloat32Array(std::vector<int64_t> shape, std::span<const float> values)
{
    requireCount(shape, values.size());
    return MultiArray::fromValues(std::move(shape), values, MultiArrayDataType::float32);
}

MultiArray toFloat16(const MultiArray& array, std::vector<int64_t> shape)
{
    return converted(array, std::move(shape), MultiArrayDataType::float16);
}

MultiArray toFloat32(const MultiArray& array, std::vector<int64_t> shape)
{
    return converted(array, std::move(shape), MultiArrayDataType::float32);
}

std::vector<float> floatValues(const MultiArray& array)
{
    // Flattening to one dimension makes the storage contiguous, so the values can be copied out as
    // a plain range.
    const auto dense = toFloat32(array, {array.count()});
    const auto* values = dense.data<float>();
    return std::vector<float>(values, values + dense.count());
}

KokoroAneSynthesisResult synthesize(std::span<const int32_t> tokenIds, std::span<const float> styleS,
    std::span<const float> styleTimbre, float speed, const KokoroAneModelStore& store, std::optional<uint64_t> seed)
{
    if (styleS.size() != styleWidth || styleTimbre.size() != styleWidth)
        throw std::invalid_argument("Kokoro styles hold 128 values each");
    const auto tokenCount = int64_t(tokenIds.size());
    KokoroAneSynthesisResult result;
    auto& timings = result.timings;
    result.encoderTokens = tokenCount;

    const auto inputIds = makeInt32Array({1, tokenCount}, tokenIds);
    // The sequence is passed at its exact length without padding, so the mask is 1 for every
    // token.
    const std::vector<int32_t> ones(tokenIds.size(), 1);
    const auto attentionMask = makeInt32Array({1, tokenCount}, ones);
    const auto style16 = makeFloat16Array({1, int64_t(styleWidth)}, styleS);
    const auto timbre32 = makeFloat32Array({1, int64_t(styleWidth)}, styleTimbre);
    // The timbre is needed in both precisions: the noise stage is fed float32 and the vocoder
    // float16.
    const auto timbre16 = makeFloat16Array({1, int64_t(styleWidth)}, styleTimbre);
    const auto speed16 = makeFloat16Array({1}, std::span<const float>(&speed, 1));

    using Stage = KokoroAneStage;
    // The variable outputs is reused for every stage, so whatever a later stage needs must be
    // taken out before the next assignment.
    auto outputs = runStage(Stage::albert, store.model(Stage::albert),
        {{"input_ids", inputIds}, {"attention_mask", attentionMask}}, timings.albert);
    const auto bertDur = output16(outputs, "bert_dur", Stage::albert);

    outputs = runStage(Stage::postAlbert, store.model(Stage::postAlbert),
        {{"bert_dur", bertDur}, {"input_ids", inputIds}, {"style_s", style16}, {"speed", speed16}, {"attention_mask", attentionMask}},
        timings.postAlbert);
    const auto durations = floatValues(outputArray("duration", outputs, Stage::postAlbert));
    // Over-long speech is refused here, after two stages, before the remaining models do any work.
    const auto [frames, frameTotal] = wholeFrames(durations);
    result.acousticFrames = frameTotal;
    const auto predDur = makeInt32Array({1, int64_t(frames.size())}, frames);
    const auto d = output16(outputs, "d", Stage::postAlbert);
    const auto tEn = output16(outputs, "t_en", Stage::postAlbert);

    outputs = runStage(Stage::alignment, store.model(Stage::alignment), {{"pred_dur", predDur}, {"d", d}, {"t_en", tEn}},
        timings.alignment);
    const auto en = output16(outputs, "en", Stage::alignment);
    const auto asr = output16(outputs, "asr", Stage::alignment);

    outputs = runStage(Stage::prosody, store.model(Stage::prosody), {{"en", en}, {"style_s", style16}}, timings.prosody);
    // Kept in the model's own type because F0 is needed twice, as float32 for the noise stage and
    // as float16 for the vocoder.
    const auto f0 = outputArray("F0", outputs, Stage::prosody);
    const auto n = outputArray("N", outputs, Stage::prosody);
    const auto f0Curve32 = toFloat32(f0, f0.shape());

    const auto noiseModel = store.model(Stage::noise);
    DictionaryFeatureProvider noiseInputs{{"F0_curve", f0Curve32}, {"style_timbre", timbre32}};
    // The draws get one row per F0 value: an F0 output of shape [1, 200] gives [1, 200, D]. The
    // system is asked for a seed only when the caller gave none.
    if (auto draws = randomInput(noiseModel, f0Curve32.count(), seed ? *seed : platform::systemRandom64()))
        noiseInputs.set(randomInputName, std::move(*draws));
    outputs = runStage(Stage::noise, noiseModel, noiseInputs, timings.noise);
    const auto f0Curve16 = toFloat16(f0, f0.shape());
    const auto nPred16 = toFloat16(n, n.shape());
    const auto source0 = output16(outputs, "x_source_0", Stage::noise);
    const auto source1 = output16(outputs, "x_source_1", Stage::noise);

    // Joins results of three earlier stages: asr from alignment, both curves from prosody and the
    // two sources from noise.
    outputs = runStage(Stage::vocoder, store.model(Stage::vocoder),
        {{"asr", asr}, {"F0_curve", f0Curve16}, {"N_pred", nPred16}, {"x_source_0", source0}, {"x_source_1", source1},
            {"style_timbre", timbre16}},
        timings.vocoder);
    const auto xPreArray = outputArray("x_pre", outputs, Stage::vocoder);
    const auto xPre = toFloat32(xPreArray, xPreArray.shape());

    outputs = runStage(Stage::tail, store.model(Stage::tail), {{"x_pre", xPre}}, timings.tail);
    // The audio is flattened whatever its shape, while sampleRate keeps the default set in the
    // result type.
    result.samples = floatValues(outputArray("audio", outputs, Stage::tail));
    return result;
}

} // namespace zerrant::KokoroAneSynthesizer

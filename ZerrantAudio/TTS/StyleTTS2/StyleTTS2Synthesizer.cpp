/*
 * Runs a chain of models that turns token ids and a reference mel into waveform samples. Token
 * features and a style vector come first; predicted durations then stretch the token features to
 * frames, and the frame features drive the source and decoder models. Every model call goes
 * through one wrapper that names its stage on failure, and results travel between stages as flat
 * row-major vectors whose shapes are stated again at each input. One seeded noise source serves
 * two stages, so their order is part of the result.
 */
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2Synthesizer.h"

#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2Constants.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2Error.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2GlueOps.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2ModelStore.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2MultiArray.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2NoiseSource.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/ML/CompiledModel.h"

#include <algorithm>

namespace zerrant {

namespace {

using platform::MultiArray;
namespace arrays = StyleTTS2MultiArray;
// Used both to check the decoder_pre output and to shape the decoder_upsample input, so the two
// models must agree on it.
constexpr int64_t decoderChannels = 512;

// The array of the model's first declared output.
MultiArray firstOutput(const platform::CompiledModel& model, const platform::DictionaryFeatureProvider& result, const std::string& stage)
{
    const auto& outputs = model.modelDescription().outputs;
    const platform::FeatureValue* value = outputs.empty() ? nullptr : result.find(outputs.front().name);
    const MultiArray* array = value ? value->multiArrayPointer() : nullptr;
    if (!array)
        throw StyleTTS2Error::inferenceFailed(stage, "no output value");
    return *array;
}

// The arrays of every declared output, by name in bytewise order.
std::vector<MultiArray> sortedOutputs(const platform::CompiledModel& model, const platform::DictionaryFeatureProvider& result,
    const std::string& stage, size_t expected)
{
    std::vector<std::string> names;
    for (const auto& output : model.modelDescription().outputs)
        names.push_back(output.name);
    // Callers index the result by position, so a model with another number of outputs is refused
    // here instead of being read out of range.
    if (names.size() != expected)
        throw StyleTTS2Error::inferenceFailed(
            stage, "expected " + std::to_string(expected) + " outputs, got " + std::to_string(names.size()));
    // Sorting makes positions independent of the order in which the model declares its outputs.
    // For example, "bert_dur" comes before "d_en", and "d" before "duration_logits". Renaming an
    // output can therefore change which position it takes.
    std::sort(names.begin(), names.end());
    std::vector<MultiArray> arrays;
    for (const auto& name : names) {
        const auto* value = result.find(name);
        const MultiArray* array = value ? value->multiArrayPointer() : nullptr;
        if (!array)
            throw StyleTTS2Error::inferenceFailed(stage, "missing output value(s)");
        arrays.push_back(*array);
    }
    return arrays;
}

// values.size() / divisor, which must be a whole, positive number.
int64_t channelsOf(size_t size, int64_t divisor, const std::string& stage, const std::string& expected, const MultiArray& array)
{
    // With 20480 values and a divisor of 40 the result is 512 channels. The divisor is tested
    // first because a remainder by zero is undefined, and the array is used only for the error
    // text.
    const auto count = static_cast<int64_t>(size);
    if (divisor < 1 || count == 0 || count % divisor != 0)
        throw StyleTTS2Error::invalidTensorShape(stage, expected, platform::shapeText(array.shape()));
    return count / divisor;
}

// Only the number of values is checked, so an output with extra dimensions of size 1 is accepted
// as well.
std::vector<float> styleVector(const MultiArray& array, const std::string& stage)
{
    auto values = arrays::floats(array);
    if (static_cast<int64_t>(values.size()) != StyleTTS2Constants::styleDim)
        throw StyleTTS2Error::invalidTensorShape(stage, "[1, 256]", platform::shapeText(array.shape()));
    return values;
}

// Takes one half of a style, not the full vector that styleVector returns; a span of another
// length is refused by the array builder under the given stage.
MultiArray styleInput(std::span<const float> style, const std::string& stage)
{
    return arrays::float32(style, {1, StyleTTS2Constants::styleHalfDim}, stage);
}

} // namespace

StyleTTS2Synthesizer::StyleTTS2Synthesizer(std::shared_ptr<StyleTTS2ModelStore> store)
    : logger_("StyleTTS2Synthesizer")
    , store_(std::move(store))
{
}

// Turns whatever standard exception a model throws into inferenceFailed with the stage name.
// Cancellation is passed on unchanged so that callers can tell it from a failed model.
platform::DictionaryFeatureProvider StyleTTS2Synthesizer::predict(const platform::CompiledModel& model,
    const platform::DictionaryFeatureProvider& features, const std::string& stage)
{
    try {
        return model.prediction(features);
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        throw StyleTTS2Error::inferenceFailed(stage, error.what());
    }
}

std::pair<std::vector<float>, int64_t> StyleTTS2Synthesizer::runTextEncoder(std::span<const int32_t> tokenIds) const
{
    const std::string stage = "text_encoder";
    const auto model = store_->textEncoder();
    const auto n = static_cast<int64_t>(tokenIds.size());
    const int32_t length = static_cast<int32_t>(n);
    // This model gets exactly n tokens with no padding, so the mask stays zero throughout. The
    // mask in runBert has the opposite sense, with 1 for a real token.
    const std::vector<float> mask(tokenIds.size(), 0.0f);
    const auto result = predict(model,
        {{"tokens", arrays::int32(tokenIds, {1, n}, stage)}, {"input_lengths", arrays::int32({&length, 1}, {1}, stage)},
            {"text_mask", arrays::float32(mask, {1, n}, stage)}},
        stage);
    const auto output = firstOutput(model, result, stage);
    auto values = arrays::floats(output);
    // The values are laid out as channels by tokens, so the channel count is the total divided by
    // n. synthesize has already refused n = 0.
    const auto channels = channelsOf(values.size(), n, stage, "[1, C, " + std::to_string(n) + "]", output);
    return {std::move(values), channels};
}

StyleTTS2Synthesizer::BertOutput StyleTTS2Synthesizer::runBert(std::span<const int32_t> tokenIds, int64_t tokenAxis) const
{
    const std::string stage = "bert";
    const auto n = static_cast<int64_t>(tokenIds.size());
    // The ids are copied into the token axis: a shorter axis would be written past.
    if (tokenAxis < n)
        throw StyleTTS2Error::invalidTensorShape(stage, "[1, T] with T ≥ " + std::to_string(n),
            "[1, " + std::to_string(tokenAxis) + "]");
    // The model is chosen by the real token count while its inputs have tokenAxis positions, so
    // the store and the caller must map n to the same axis.
    const auto model = store_->bertModel(n);
    std::vector<int32_t> tokens(static_cast<size_t>(tokenAxis), 0);
    std::vector<int32_t> mask(static_cast<size_t>(tokenAxis), 0);
    // For three ids a, b, c and an axis of 5, tokens become a b c 0 0 and the mask 1 1 1 0 0.
    std::copy(tokenIds.begin(), tokenIds.end(), tokens.begin());
    std::fill(mask.begin(), mask.begin() + n, 1);
    const auto result = predict(model,
        {{"tokens", arrays::int32(tokens, {1, tokenAxis}, stage)}, {"attention_mask", arrays::int32(mask, {1, tokenAxis}, stage)}},
        stage);
    const auto outputs = sortedOutputs(model, result, stage, 2);

    BertOutput out;
    // This output keeps its padded token axis, because the diffusion sampler takes it at full
    // tokenAxis length.
    out.bertDur = arrays::floats(outputs[0]);
    out.hidden = channelsOf(out.bertDur.size(), tokenAxis, "bert.bert_dur", "[1, " + std::to_string(tokenAxis) + ", C]", outputs[0]);

    const auto& shape = outputs[1].shape();
    const std::string expected = "[1, C, " + std::to_string(tokenAxis) + "]";
    // The full shape is checked, not just the number of values: the copy below steps by tokenAxis,
    // and a swapped layout with the same count would silently mix channels.
    if (shape.size() != 3 || shape[0] != 1 || shape[2] != tokenAxis || shape[1] < 1)
        throw StyleTTS2Error::invalidTensorShape("bert.d_en", expected, platform::shapeText(shape));
    const auto full = arrays::floats(outputs[1]);
    out.dEnChannels = shape[1];
    out.dEn.resize(static_cast<size_t>(out.dEnChannels * n));
    // Cuts the padding off each channel row, since the duration predictor runs on n tokens. With
    // an axis of 5 and n = 3, row 2 is read from 10 to 12 and written to 6 to 8.
    for (int64_t c = 0; c < out.dEnChannels; ++c)
        std::copy_n(full.begin() + c * tokenAxis, n, out.dEn.begin() + c * n);
    return out;
}

std::vector<float> StyleTTS2Synthesizer::runRefEncoder(std::span<const float> mel, int64_t frames) const
{
    const std::string stage = "ref_encoder";
    const auto model = store_->refEncoder();
    // The mel values must be ordered with all frames of the first mel bin first, as the shape puts
    // bins before frames.
    const auto result = predict(model, {{"mel", arrays::float32(mel, {1, 1, StyleTTS2Constants::nMels, frames}, stage)}}, stage);
    return styleVector(firstOutput(model, result, stage), stage);
}

std::vector<float> StyleTTS2Synthesizer::runDiffusionSampler(const BertOutput& bert, int64_t tokenAxis,
    std::span<const float> features, StyleTTS2NoiseSource& noise, int64_t count) const
{
    const std::string stage = "fused_diffusion_sampler";
    const auto model = store_->samplerModel(count);
    constexpr int64_t dim = StyleTTS2Constants::styleDim;
    // The start noise is drawn before the auxiliary noise, 256 values and then 1024. Swapping the
    // two lines, or drawing anything earlier from the same source, changes the audio for a given
    // seed.
    const auto initial = noise.gaussians(dim);
    const auto auxiliary = noise.gaussians(4 * dim);
    const auto result = predict(model,
        {{"noise_init", arrays::float32(initial, {1, 1, dim}, stage)},
            {"noises_aux", arrays::float32(auxiliary, {4, 1, 1, dim}, stage)},
            {"embedding", arrays::float32(bert.bertDur, {1, tokenAxis, bert.hidden}, stage)},
            {"features", arrays::float32(features, {1, dim}, stage)}},
        stage);
    return styleVector(firstOutput(model, result, stage), stage);
}

StyleTTS2Synthesizer::DurationOutput StyleTTS2Synthesizer::runDurationPredictor(const BertOutput& bert, int64_t count,
    std::span<const float> style) const
{
    const std::string stage = "duration_predictor";
    const auto model = store_->durationPredictor();
    // As in the text encoder, all positions are real tokens, because runBert has already removed
    // the padding from dEn.
    const std::vector<float> mask(static_cast<size_t>(count), 0.0f);
    const auto result = predict(model,
        {{"d_en", arrays::float32(bert.dEn, {1, bert.dEnChannels, count}, stage)}, {"s", styleInput(style, stage)},
            {"text_mask", arrays::float32(mask, {1, count}, stage)}},
        stage);
    const auto outputs = sortedOutputs(model, result, stage, 2);
    DurationOutput out;
    out.d = arrays::floats(outputs[0]);
    out.channels = channelsOf(out.d.size(), count, "duration_predictor.d", "[1, " + std::to_string(count) + ", C]", outputs[0]);
    const auto& logits = outputs[1].shape();
    // The token axis of the logits must match count, or the durations would not line up with the
    // tokens. Logits of another rank go on to StyleTTS2GlueOps::durations without this check.
    if (logits.size() == 3 && (logits[0] != 1 || logits[1] != count))
        throw StyleTTS2Error::invalidTensorShape("duration_logits", "[1, " + std::to_string(count) + ", C]", platform::shapeText(logits));
    out.durations = StyleTTS2GlueOps::durations(outputs[1]);
    return out;
}

StyleTTS2Synthesizer::SourceOutput StyleTTS2Synthesizer::runF0nHarSource(std::span<const float> en, int64_t channels,
    int64_t frames, std::span<const float> style, StyleTTS2NoiseSource& noise) const
{
    const std::string stage = "fused_f0n_har_source";
    const auto model = store_->fusedF0nHarSource();
    platform::DictionaryFeatureProvider inputs{
        {"en", arrays::float32(en, {1, channels, frames}, stage)}, {"s", styleInput(style, stage)}};
    // The noise input is optional. A model that does not declare it gets none, and then nothing is
    // drawn from the stream.
    if (const auto* draws = model.modelDescription().input(sourceNoiseInput)) {
        const auto declared = draws->multiArrayConstraint ? draws->multiArrayConstraint->shape : std::vector<int64_t>{};
        // Declared dimensions are used only when all three exist and the last two are positive;
        // otherwise one row of samplesPerFrame is assumed. The last one counts per frame: a
        // declared [1, 2, 300] with 10 frames gives [1, 2, 3000], or 6000 draws.
        const bool shaped = declared.size() == 3 && declared[1] > 0 && declared[2] > 0;
        const int64_t rows = shaped ? declared[1] : 1;
        const int64_t length = (shaped ? declared[2] : StyleTTS2Constants::samplesPerFrame) * frames;
        MultiArray values({1, rows, length}, platform::MultiArrayDataType::float32);
        // The values are written straight into the new array's storage, so the number drawn must
        // equal rows times length exactly.
        noise.fill(values.data<float>(), rows * length);
        inputs.set(sourceNoiseInput, values);
    }
    const auto result = predict(model, inputs, stage);
    const auto outputs = sortedOutputs(model, result, stage, 3);
    // The three arrays fill SourceOutput in the order of its fields, which therefore has to follow
    // the sorted output names.
    return {arrays::floats(outputs[0]), arrays::floats(outputs[1]), arrays::floats(outputs[2])};
}

std::vector<float> StyleTTS2Synthesizer::runDecoderPre(std::span<const float> asr, int64_t channels, int64_t frames,
    const SourceOutput& source, std::span<const float> ref) const
{
    const std::string stage = "decoder_pre";
    const auto model = store_->decoderPre();
    const auto result = predict(model,
        {{"asr", arrays::float32(asr, {1, channels, frames}, stage)},
            {"f0_pred", arrays::float32(source.f0, {1, static_cast<int64_t>(source.f0.size())}, stage)},
            {"n_pred", arrays::float32(source.noise, {1, static_cast<int64_t>(source.noise.size())}, stage)},
            {"ref", styleInput(ref, stage)}},
        stage);
    const auto output = firstOutput(model, result, stage);
    auto values = arrays::floats(output);
    // The time axis doubles in this stage, so 10 frames must give 512 × 20 = 10240 values. The
    // next stage shapes its input on that assumption.
    if (static_cast<int64_t>(values.size()) != decoderChannels * 2 * frames)
        throw StyleTTS2Error::invalidTensorShape(stage, "[1, 512, " + std::to_string(2 * frames) + "]", platform::shapeText(output.shape()));
    return values;
}

std::vector<float> StyleTTS2Synthesizer::runDecoderUpsample(std::span<const float> xPre, int64_t frames,
    std::span<const float> ref, std::span<const float> harmonic) const
{
    const std::string stage = "decoder_upsample";
    const auto model = store_->decoderUpsample();
    const auto result = predict(model,
        {{"x_pre", arrays::float32(xPre, {1, decoderChannels, 2 * frames}, stage)}, {"ref", styleInput(ref, stage)},
            {"har_source", arrays::float32(harmonic, {1, 1, static_cast<int64_t>(harmonic.size())}, stage)}},
        stage);
    // The sample count is not checked here; synthesize copes with whatever length comes back,
    // including an empty one.
    return arrays::floats(firstOutput(model, result, stage));
}

std::vector<float> StyleTTS2Synthesizer::synthesize(std::span<const int32_t> tokenIds, std::span<const float> referenceMel,
    int64_t referenceFrames, uint64_t seed, float alpha, float beta) const
{
    const auto n = static_cast<int64_t>(tokenIds.size());
    if (n < 1)
        throw StyleTTS2Error::invalidTensorShape("tokens", "[1, n] with n ≥ 1", "[1, 0]");
    // Checked before any model runs, so a mel of the wrong size costs no inference. The values
    // must fill exactly nMels rows of referenceFrames.
    if (referenceFrames < 1 || static_cast<int64_t>(referenceMel.size()) != StyleTTS2Constants::nMels * referenceFrames)
        throw StyleTTS2Error::invalidTensorShape("ref_encoder.mel", "[1, 1, 80, " + std::to_string(referenceFrames) + "]",
            std::to_string(referenceMel.size()) + " values");
    // Short inputs share the default axis, and only longer ones need a bucket size. This value
    // must match the model that the store picks for n.
    const int64_t tokenAxis = n <= StyleTTS2Constants::maxDefaultTokens ? StyleTTS2Constants::maxDefaultTokens
                                                                         : StyleTTS2ModelStore::bucketSize(n);

    const auto [tEn, textChannels] = runTextEncoder(tokenIds);
    const auto bert = runBert(tokenIds, tokenAxis);
    const auto refStyle = runRefEncoder(referenceMel, referenceFrames);
    // One source serves the sampler here and the harmonic source model later. The second continues
    // where the first stopped, so the sampler has to run first for a seed to repeat its audio.
    StyleTTS2NoiseSource noise(seed);
    const auto predicted = runDiffusionSampler(bert, tokenAxis, refStyle, noise, n);
    // The mix yields two halves: the prosodic one steers durations and the harmonic source, the
    // acoustic one steers both decoder stages.
    const auto style = StyleTTS2GlueOps::mixStyles(predicted, refStyle, alpha, beta);
    const auto duration = runDurationPredictor(bert, n, style.prosodic);

    const auto alignment = StyleTTS2GlueOps::alignment(duration.durations);
    // The output length is first known here, and the shapes of all later stages depend on it.
    const int64_t frames = alignment.frames;
    logger_.info("StyleTTS2 alignment: " + std::to_string(n) + " tokens → " + std::to_string(frames) + " frames");
    // The duration features arrive as tokens by channels, but the product with the alignment needs
    // channels by tokens. The text encoder's output already has that layout and is used below
    // without a transpose.
    const auto dT = StyleTTS2GlueOps::transpose(duration.d, n, duration.channels);
    const auto en = StyleTTS2GlueOps::shiftRight(
        StyleTTS2GlueOps::matmul(dT, duration.channels, n, alignment.matrix, frames), duration.channels, frames);
    // Both feature sets use the same alignment and the same shift, so frame i of asr and frame i
    // of en stay in step.
    const auto asr = StyleTTS2GlueOps::shiftRight(
        StyleTTS2GlueOps::matmul(tEn, textChannels, n, alignment.matrix, frames), textChannels, frames);

    const auto source = runF0nHarSource(en, duration.channels, frames, style.prosodic, noise);
    const auto xPre = runDecoderPre(asr, textChannels, frames, source, style.acoustic);
    auto waveform = runDecoderUpsample(xPre, frames, style.acoustic, source.harmonic);
    const auto trim = static_cast<size_t>(StyleTTS2Constants::trailingTrimSamples);
    // The comparison comes first because the sizes are unsigned and a subtraction below zero would
    // wrap to a huge length. A waveform no longer than the trim comes back empty.
    waveform.resize(waveform.size() > trim ? waveform.size() - trim : 0);
    return waveform;
}

} // namespace zerrant

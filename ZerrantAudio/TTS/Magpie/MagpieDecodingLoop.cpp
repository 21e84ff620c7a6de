// The autoregressive decoding loop of MagpieSynthesizer: text encoder,
// prefill, then one decoder step and one sampled frame per step.
#include "ZerrantAudio/TTS/Magpie/MagpieSynthesizer.h"

#include "ZerrantAudio/TTS/Magpie/MagpieError.h"
#include "ZerrantAudio/TTS/Magpie/MagpieKvCache.h"
#include "ZerrantAudio/TTS/Magpie/MagpieLocalSampler.h"
#include "ZerrantAudio/TTS/Magpie/MagpieModelStore.h"
#include "ZerrantAudio/TTS/Magpie/MagpiePrefill.h"
#include "ZerrantAudio/TTS/Magpie/MagpieSamplerRng.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/ElapsedSeconds.h"
#include "Platform/ML/Float16.h"
#include "Platform/ML/ModelError.h"
#include "Platform/Values/NumberText.h"

#include <chrono>
#include <cstring>

namespace zerrant {

using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

// The clock is steady, so a change of the system time cannot distort the durations. Whole
// nanoseconds let the loop add up many short steps in an integer.
int64_t magpieNanosecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
}

// Widens the whole float16 buffer to float for the sampler. The bytes are read as raw 16-bit
// halves, so the buffer must be float16 with its elements packed one after another.
std::vector<float> magpieHiddenAsFloats(const MultiArray& buffer)
{
    std::vector<float> hidden(static_cast<size_t>(buffer.count()));
    platform::convertHalfToFloat(reinterpret_cast<const uint16_t*>(buffer.dataPointer()), hidden.data(), hidden.size());
    return hidden;
}

} // namespace

// Allocates the hidden buffer for the unconditional pass. A failed allocation gives nullopt, and
// generateFrames then skips that pass and samples from the conditional hidden state alone.
std::optional<MultiArray> MagpieSynthesizer::makeUnconditionalHiddenBuffer(int64_t dModel)
{
    try {
        MultiArray buffer({1, 1, dModel}, MultiArrayDataType::float16);
        MagpieKvCache::zeroFill(buffer);
        return buffer;
    } catch (const platform::CancellationError&) {
        // Cancellation has to leave the function, or a cancelled run would look like a failed
        // allocation and carry on.
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Runs the encoder once per chunk and returns its output together with the mask array, because
// decoder steps take both as inputs. The copies take their size from textLength, so both vectors
// must hold at least that many entries.
std::pair<MultiArray, MultiArray> MagpieSynthesizer::runTextEncoder(const std::vector<int32_t>& paddedIds,
    const std::vector<float>& mask, int64_t /*realLength*/, int64_t textLength, const platform::CompiledModel& model) const
{
    MultiArray ids({1, textLength}, MultiArrayDataType::int32);
    std::memcpy(ids.dataPointer(), paddedIds.data(), static_cast<size_t>(textLength) * sizeof(int32_t));
    MultiArray maskArray({1, textLength}, MultiArrayDataType::float32);
    std::memcpy(maskArray.dataPointer(), mask.data(), static_cast<size_t>(textLength) * sizeof(float));
    const auto outputs = model.prediction(platform::DictionaryFeatureProvider{{"text_tokens", ids}, {"text_mask", maskArray}});
    const auto* value = outputs.find("encoder_output");
    const auto* output = value ? value->multiArrayPointer() : nullptr;
    if (!output)
        throw MagpieError::inferenceFailed("text_encoder", "missing encoder_output key");
    return {*output, maskArray};
}

// Advances one cache by one frame and returns the hidden state as floats. It first lets the model
// write into the cache's back arrays and hiddenBuffer; if the model rejects those, it repeats the
// same step with outputs the model allocates. Either way the cache has moved on and hiddenBuffer
// holds the new state on return.
std::vector<float> MagpieSynthesizer::runDecoderStep(const MultiArray& audioEmbed, const MultiArray& encoderOutput,
    const MultiArray& encoderMask, MagpieKvCache& cache, MultiArray& hiddenBuffer, int64_t dModel,
    const platform::CompiledModel& model) const
{
    platform::DictionaryFeatureProvider inputs{
        {"audio_embed", audioEmbed}, {"encoder_output", encoderOutput}, {"encoder_mask", encoderMask}};
    cache.addInputs(inputs);
    if (cache.useOutputBackings) {
        platform::PredictionOptions options;
        cache.addOutputBackings(options.outputBackings);
        // The decoder's hidden state comes out under the name "input", although it is an output;
        // the fallback below looks up the same name.
        options.outputBackings["input"] = hiddenBuffer;
        try {
            model.prediction(inputs, options);
            // The swap comes only after a successful prediction. If the prediction throws, the
            // front arrays still hold the previous step's state, so the fallback can run from the
            // same inputs.
            cache.swapBackings();
            return magpieHiddenAsFloats(hiddenBuffer);
        } catch (const platform::ModelError& error) {
            // Only a backing mismatch is worth a second attempt; other model errors go to the
            // caller.
            if (error.kind() != platform::ModelErrorKind::outputBackingMismatch)
                throw;
            // The flag belongs to this cache, so the conditional and unconditional caches each
            // find out on their own first rejected step.
            cache.useOutputBackings = false;
            logger_.debug(std::string("decoder_step outputBackings rejected (") + error.what()
                + "); switching to fresh-alloc fallback for the rest of the run");
        }
    }
    const auto outputs = model.prediction(inputs);
    cache.update(outputs);
    const auto* value = outputs.find("input");
    const auto* hidden = value ? value->multiArrayPointer() : nullptr;
    if (!hidden)
        throw MagpieError::inferenceFailed("decoder_step", "missing hidden output key input");
    // The count check also protects the copy below, which writes as many elements as the model
    // returned into a buffer of fixed size.
    if (hidden->dataType() != MultiArrayDataType::float16 || hidden->count() != hiddenBuffer.count())
        throw MagpieError::inferenceFailed("decoder_step", "decoder hidden mismatch (dtype="
                + std::to_string(platform::rawValue(hidden->dataType())) + " count=" + std::to_string(hidden->count())
                + " expected=" + std::to_string(hiddenBuffer.count()) + ")");
    const auto halves = hidden->toVector<platform::Float16>();
    // Two bytes per float16: a hidden state of 768 values copies 1536 bytes.
    std::memcpy(hiddenBuffer.dataPointer(), halves.data(), halves.size() * 2);
    (void)dModel;
    return magpieHiddenAsFloats(hiddenBuffer);
}

// Produces the frames of one chunk: encode the text, prefill the caches with the speaker context,
// then alternate decoder step and sampling until end of speech, maxSteps or a full cache. The
// caches and the random generator are created here, so no decoding state carries over from one
// call to the next.
MagpieSynthesizer::ChunkFrames MagpieSynthesizer::generateFrames(const MagpieTokenizedText& tokenized, MagpieSpeaker speaker,
    const MagpieSynthesisOptions& options) const
{
    const auto bundle = store_->constants();
    const auto weights = store_->localTransformer();
    const auto textEncoder = store_->textEncoder();
    const auto decoderStep = store_->decoderStep();
    const auto& config = bundle->config;
    const auto index = static_cast<int64_t>(rawValue(speaker));
    // The bound is the number of embeddings in the loaded bundle, checked before the index is used
    // below.
    if (index >= static_cast<int64_t>(bundle->speakerEmbeddings.size()))
        throw MagpieError::invalidSpeakerIndex(index);

    ChunkFrames frames;
    auto started = std::chrono::steady_clock::now();
    const auto [encoderOutput, encoderMask] = runTextEncoder(tokenized.paddedIds, tokenized.mask, tokenized.realLength,
        MagpieConstants::maxTextLength, textEncoder);
    frames.textEncoderSeconds = platform::secondsSince(started);
    logger_.info("text_encoder done in " + platform::fixedText(frames.textEncoderSeconds * 1000.0, 0) + "ms");

    // At exactly 1.0 no unconditional inputs, cache or hidden buffer are built and a step runs the
    // decoder once. With another scale it normally runs twice, once per cache.
    const bool guidanceRequested = options.cfgScale != 1.0f;
    std::optional<std::pair<MultiArray, MultiArray>> unconditional;
    if (guidanceRequested)
        unconditional = MagpiePrefill::makeUnconditionalEncoderInputs(encoderOutput.shape(), MagpieConstants::maxTextLength);
    MagpieKvCache cache(config.numDecoderLayers, config.maxCacheLength, config.numHeads, config.headDim);
    std::optional<MagpieKvCache> unconditionalCache;
    if (guidanceRequested)
        unconditionalCache.emplace(config.numDecoderLayers, config.maxCacheLength, config.numHeads, config.headDim);
    const MagpiePrefill prefill(decoderStep);

    started = std::chrono::steady_clock::now();
    const auto& context = bundle->speakerEmbeddings[static_cast<size_t>(index)];
    // The unconditional cache is prefilled from zeros of the same size as the speaker context, so
    // both caches cover the same number of rows.
    const std::vector<float> zeroContext(context.size(), 0.0f);
    const int64_t rows = config.speakerContextLength;
    const char* label = "slow loop";
    // With a prefill model the whole context goes through in one call; otherwise the decoder step
    // model is used. Both branches must fill the unconditional cache too when guidance is on.
    if (store_->hasDecoderPrefill()) {
        const auto prefillModel = store_->decoderPrefill();
        prefill.prefill(prefillModel, context, rows, config.dModel, encoderOutput, encoderMask, cache);
        if (unconditional && unconditionalCache)
            prefill.prefill(prefillModel, zeroContext, rows, config.dModel, unconditional->first, unconditional->second,
                *unconditionalCache);
        label = "fast batched";
    } else {
        prefill.prefillStepwise(context, rows, config.dModel, encoderOutput, encoderMask, cache);
        if (unconditional && unconditionalCache)
            prefill.prefillStepwise(zeroContext, rows, config.dModel, unconditional->first, unconditional->second,
                *unconditionalCache);
    }
    frames.prefillSeconds = platform::secondsSince(started);
    logger_.info("Prefill done in " + platform::fixedText(frames.prefillSeconds, 2) + "s (" + label + ")");

    // The aliasing shared_ptr points at the embedding tables but shares ownership of the bundle,
    // so the tables live as long as the sampler without being copied.
    const MagpieLocalSampler sampler(MagpieLocalTransformer(weights),
        std::shared_ptr<const std::vector<std::vector<float>>>(bundle, &bundle->audioEmbeddings), config.audioEosId);
    // The first step has no earlier frame, so each codebook starts from the begin-of-audio code.
    std::vector<int32_t> current(static_cast<size_t>(config.numCodebooks), config.audioBosId);
    // Seeded once and then passed to each sampleFrame call; seeding inside the loop would restart
    // the same sequence at each step.
    MagpieSamplerRng rng(options.seed);
    MultiArray audioEmbed({1, 1, config.dModel}, MultiArrayDataType::float32);
    MultiArray hiddenBuffer({1, 1, config.dModel}, MultiArrayDataType::float16);
    MagpieKvCache::zeroFill(hiddenBuffer);
    std::optional<MultiArray> unconditionalHidden;
    if (guidanceRequested)
        unconditionalHidden = makeUnconditionalHiddenBuffer(config.dModel);
    const auto loopStart = std::chrono::steady_clock::now();
    const bool guidance = guidanceRequested && unconditional && unconditionalCache;
    std::vector<std::vector<int32_t>> generated;
    int64_t decoderNanoseconds = 0;
    int64_t samplerNanoseconds = 0;
    const auto dModel = static_cast<size_t>(config.dModel);
    // Points into audioEmbed, so writing through it changes the model's input in place and one
    // array serves all steps.
    auto* embed = audioEmbed.data<float>();
    for (int64_t step = 0; step < options.maxSteps; ++step) {
        // Past the cache's end the model would overwrite or fail: end the chunk here.
        if (cache.isFull()) {
            logger_.warning("Decoder cache full at position " + std::to_string(cache.currentPosition()) + " of "
                + std::to_string(config.maxCacheLength) + "; ending the chunk after " + std::to_string(generated.size())
                + " frames");
            break;
        }
        // The rows below are added up, so the previous step's embedding has to be cleared first.
        std::fill(embed, embed + dModel, 0.0f);
        for (size_t c = 0; c < current.size(); ++c) {
            const auto code = current[c];
            // Checked before the row pointer is formed. Rows lie end to end, so with dModel 768
            // code 3 starts at element 2304.
            if (c >= bundle->audioEmbeddings.size() || code < 0 || code >= config.numCodesPerCodebook)
                throw MagpieError::inferenceFailed("synthesize", "code " + std::to_string(code) + " outside codebook " + std::to_string(c));
            const float* row = bundle->audioEmbeddings[c].data() + static_cast<size_t>(code) * dModel;
            for (size_t i = 0; i < dModel; ++i)
                embed[i] += row[i];
        }
        // The step's input is the mean over the codebooks: with two codebooks whose rows hold 1.0
        // and 3.0 at one position, the sum 4.0 times 0.5 gives 2.0.
        const float inverse = 1.0f / static_cast<float>(current.size());
        for (size_t i = 0; i < dModel; ++i)
            embed[i] *= inverse;

        const auto t0 = std::chrono::steady_clock::now();
        const auto hidden = runDecoderStep(audioEmbed, encoderOutput, encoderMask, cache, hiddenBuffer, config.dModel, decoderStep);
        std::optional<std::vector<float>> hiddenU;
        // Both passes get the same audio embedding but have their own encoder inputs, cache and
        // hidden buffer, which keeps the two histories apart.
        if (guidance && unconditionalHidden)
            hiddenU = runDecoderStep(audioEmbed, unconditional->first, unconditional->second, *unconditionalCache,
                *unconditionalHidden, config.dModel, decoderStep);
        decoderNanoseconds += magpieNanosecondsSince(t0);

        // With minFrames 4, steps 0 to 3 forbid the end code and step 4 is the first that may end
        // the chunk.
        const bool forbidEos = step < options.minFrames;
        const auto t1 = std::chrono::steady_clock::now();
        auto codes = sampler.sampleFrame(hidden,
            hiddenU ? std::optional<std::span<const float>>(*hiddenU) : std::nullopt, forbidEos, options, rng);
        samplerNanoseconds += magpieNanosecondsSince(t1);

        // The end code in a single codebook ends the chunk. The loop breaks before the push, so
        // that frame is not part of the output.
        const bool eos = std::find(codes.begin(), codes.end(), config.audioEosId) != codes.end();
        if (eos && step >= options.minFrames) {
            logger_.info("EOS at step " + std::to_string(step));
            frames.finishedOnEos = true;
            break;
        }
        // Copied before the move on the next line, which empties codes; the copy feeds the next
        // step's embedding.
        current = codes;
        generated.push_back(std::move(codes));
    }
    const auto n = static_cast<int64_t>(generated.size());
    // Reached when maxSteps is 0, when the cache is already full after prefill, or when the first
    // sampled frame ends the speech.
    if (n == 0)
        throw MagpieError::inferenceFailed("synthesize", "no audio frames generated");
    frames.arLoopSeconds = platform::secondsSince(loopStart);
    const double decoderMs = static_cast<double>(decoderNanoseconds) / 1e6;
    const double samplerMs = static_cast<double>(samplerNanoseconds) / 1e6;
    if (frames.arLoopSeconds > 0)
        logger_.info("AR loop: " + std::to_string(n) + " frames in " + platform::fixedText(frames.arLoopSeconds, 2) + "s ("
            + platform::fixedText(static_cast<double>(n) / frames.arLoopSeconds, 1) + " fps) decoder=" + platform::fixedText(decoderMs, 0)
            + "ms (" + platform::fixedText(decoderMs / static_cast<double>(n), 1) + "ms/step) sampler=" + platform::fixedText(samplerMs, 0)
            + "ms (" + platform::fixedText(samplerMs / static_cast<double>(n), 1) + "ms/step)");
    // Turns frames of codes into one row per codebook: frames {1,2}, {3,4}, {5,6} become rows
    // {1,3,5} and {2,4,6}.
    frames.codebookRows.assign(static_cast<size_t>(config.numCodebooks), std::vector<int32_t>(static_cast<size_t>(n), 0));
    for (size_t f = 0; f < generated.size(); ++f)
        for (size_t c = 0; c < frames.codebookRows.size(); ++c)
            frames.codebookRows[c][f] = generated[f][c];
    frames.numFrames = n;
    // Covers both decoder passes when guidance runs. The embedding work is in neither this nor
    // samplerSeconds, only in arLoopSeconds.
    frames.decoderStepSeconds = static_cast<double>(decoderNanoseconds) / 1e9;
    frames.samplerSeconds = static_cast<double>(samplerNanoseconds) / 1e9;
    return frames;
}

} // namespace zerrant

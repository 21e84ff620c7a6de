/*
 * Feeds a speaker context through a decoder model so that the cache holds its state before
 * synthesis goes on. prefill() sends the rows in one prediction and loads the result into the
 * cache, while prefillStepwise() uses the decoder step model and carries the cache from row to
 * row. The static helpers build zeroed encoder inputs.
 */
#include "ZerrantAudio/TTS/Magpie/MagpiePrefill.h"

#include "ZerrantAudio/TTS/Magpie/MagpieKvCache.h"

#include <cstring>
#include <stdexcept>

namespace zerrant {

using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

// The size check protects the raw copies below, which would otherwise read past the span. Zero
// rows with an empty context pass.
void magpieRequireContext(std::span<const float> context, int64_t rows, int64_t dModel)
{
    if (rows < 0 || dModel < 1 || static_cast<int64_t>(context.size()) != rows * dModel)
        throw std::invalid_argument("speaker context of " + std::to_string(context.size()) + " values, expected "
            + std::to_string(rows) + " × " + std::to_string(dModel));
}

} // namespace

MagpiePrefill::MagpiePrefill(platform::CompiledModel decoderStep)
    : decoderStep_(std::move(decoderStep))
{
}

void MagpiePrefill::prefill(const platform::CompiledModel& model, std::span<const float> speakerContext, int64_t rows,
    int64_t dModel, const MultiArray& encoderOutput, const MultiArray& encoderMask, MagpieKvCache& cache) const
{
    magpieRequireContext(speakerContext, rows, dModel);
    MultiArray embed({1, rows, dModel}, MultiArrayDataType::float32);
    // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!speakerContext.empty())
        std::memcpy(embed.dataPointer(), speakerContext.data(), speakerContext.size_bytes());
    const platform::DictionaryFeatureProvider inputs{
        {"audio_embed", embed}, {"encoder_output", encoderOutput}, {"encoder_mask", encoderMask}};
    const auto outputs = model.prediction(inputs);
    cache.loadPrefill(outputs, rows);
}

void MagpiePrefill::prefillStepwise(std::span<const float> speakerContext, int64_t rows, int64_t dModel,
    const MultiArray& encoderOutput, const MultiArray& encoderMask, MagpieKvCache& cache) const
{
    magpieRequireContext(speakerContext, rows, dModel);
    // Rows go in order, since each prediction depends on the cache left by the one before. With
    // zero rows the cache is untouched.
    for (int64_t r = 0; r < rows; ++r) {
        MultiArray embed({1, 1, dModel}, MultiArrayDataType::float32);
        // Row r starts r × dModel floats into the context: with dModel 768, row 2 starts at value
        // 1536.
        std::memcpy(embed.dataPointer(), speakerContext.data() + r * dModel, static_cast<size_t>(dModel) * sizeof(float));
        platform::DictionaryFeatureProvider inputs{
            {"audio_embed", embed}, {"encoder_output", encoderOutput}, {"encoder_mask", encoderMask}};
        // The cache adds its current state to the inputs before the prediction and takes in the
        // outputs after it; swapping the two would feed a step stale state.
        cache.addInputs(inputs);
        cache.update(decoderStep_.prediction(inputs));
    }
    logger_.info("Prefill complete: position = " + std::to_string(cache.currentPosition()));
}

std::pair<MultiArray, MultiArray> MagpiePrefill::makeUnconditionalEncoderInputs(const std::vector<int64_t>& shape,
    int64_t textLength)
{
    MultiArray output(shape, MultiArrayDataType::float32);
    zeroFillFloat32(output);
    MultiArray mask({1, textLength}, MultiArrayDataType::float32);
    zeroFillFloat32(mask);
    // With a textLength of 0 the mask has no first position to set.
    if (textLength > 0)
        mask.setValue({0, 0}, 1.0);
    return {output, mask};
}

void MagpiePrefill::zeroFillFloat32(MultiArray& array)
{
    // Zero bytes read as 0.0 in a float32, but one memset covers the array only when its elements
    // lie without gaps. Other types and layouts are written element by element.
    if (array.dataType() == MultiArrayDataType::float32 && array.isContiguous()) {
        std::memset(array.dataPointer(), 0, static_cast<size_t>(array.count()) * sizeof(float));
        return;
    }
    for (int64_t i = 0; i < array.count(); ++i)
        array.setValue(i, 0.0);
}

} // namespace zerrant

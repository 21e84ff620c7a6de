/*
 * Allocates the arrays a decoder prediction reads, writes the prompt into them and copies each
 * step's output back to its position. The order is prepareDecoderInputs, then
 * prefillDecoderInputs, then one updateKVCache, and one updateAlignmentWeights if the model gives
 * weights, for each step decodeText completes. Sizes, tokenizer and the multilingual flag come
 * from the implementing decoder through its virtual methods. Copies go element by element through
 * strides, so buffer and slice may differ in memory layout and element type.
 */
#include "Quarlek/TextDecoder/TextDecoding.h"

#include "Quarlek/Support/WhisperError.h"

#include <algorithm>
#include <cstring>

namespace quarlek {
namespace {

// Copies one element between storage offsets, as raw bytes when both arrays
// hold the same element type and converted otherwise.
class ElementCopier {
public:
    // The data pointers are read once here, so both arrays must outlive the copier and keep their
    // storage while it is in use.
    ElementCopier(platform::MultiArray& destination, const platform::MultiArray& source)
        : destination_(destination)
        , source_(source)
        , raw_(destination.dataType() == source.dataType())
        , size_(platform::elementSize(destination.dataType()))
        , to_(static_cast<char*>(destination.dataPointer()))
        , from_(static_cast<const char*>(source.dataPointer()))
    {
    }

    // Offsets count elements, not bytes: for float16, offset 10 is byte 20. One size serves both
    // sides because the raw path is taken only for equal types.
    void copy(int64_t destinationOffset, int64_t sourceOffset) const
    {
        if (raw_)
            std::memcpy(to_ + destinationOffset * int64_t(size_), from_ + sourceOffset * int64_t(size_), size_);
        else
            store(destinationOffset, load(sourceOffset));
    }

private:
    // A double holds every value of the four types exactly, so any loss happens only in store.
    double load(int64_t offset) const
    {
        switch (source_.dataType()) {
        case platform::MultiArrayDataType::float16:
            return platform::halfBitsToFloat(reinterpret_cast<const uint16_t*>(from_)[offset]);
        case platform::MultiArrayDataType::float32:
            return reinterpret_cast<const float*>(from_)[offset];
        case platform::MultiArrayDataType::float64:
            return reinterpret_cast<const double*>(from_)[offset];
        case platform::MultiArrayDataType::int32:
            return reinterpret_cast<const int32_t*>(from_)[offset];
        }
        return 0;
    }

    void store(int64_t offset, double value) const
    {
        switch (destination_.dataType()) {
        case platform::MultiArrayDataType::float16:
            reinterpret_cast<uint16_t*>(to_)[offset] = platform::floatToHalfBits(float(value));
            break;
        case platform::MultiArrayDataType::float32:
            reinterpret_cast<float*>(to_)[offset] = float(value);
            break;
        case platform::MultiArrayDataType::float64:
            reinterpret_cast<double*>(to_)[offset] = value;
            break;
        case platform::MultiArrayDataType::int32:
            // The conversion cuts off the fraction, so 2.7 is stored as 2.
            reinterpret_cast<int32_t*>(to_)[offset] = int32_t(value);
            break;
        }
    }

    platform::MultiArray& destination_;
    const platform::MultiArray& source_;
    bool raw_;
    size_t size_;
    char* to_;
    const char* from_;
};

void copyPositions(platform::MultiArray& buffer, const platform::MultiArray& slice, int64_t position)
{
    // Both arrays are laid out as {1, channels, 1, positions}. In a packed buffer of {1, 4, 1,
    // 10}, channel 2 at position 3 lies at 2 * 10 + 3 = 23; in a slice of {1, 4, 1, 1} the same
    // channel lies at 2.
    const ElementCopier copier(buffer, slice);
    const auto& bufferStrides = buffer.strides();
    const auto& sliceStrides = slice.strides();
    const auto channels = std::min(buffer.shape()[1], slice.shape()[1]);
    const auto positions = buffer.shape()[3];
    for (int64_t t = 0; t < slice.shape()[3]; ++t) {
        const auto target = position + t;
        // Positions outside the buffer are skipped one by one, so a slice that runs over the end
        // still delivers the part that fits.
        if (target < 0 || target >= positions)
            continue;
        for (int64_t c = 0; c < channels; ++c)
            copier.copy(c * bufferStrides[1] + target * bufferStrides[3], c * sliceStrides[1] + t * sliceStrides[3]);
    }
}

// Where the earlier text's segment ends, in timestamp steps (1.48 s).
constexpr int64_t kPreviousTextEnd = 74;

// The last `count` entries of `tokens` that are below `specialTokenBegin`.
std::vector<int64_t> textTail(const std::vector<int64_t>& tokens, size_t count, int64_t specialTokenBegin)
{
    std::vector<int64_t> kept;
    // The cut comes before the filter, so fewer than count may remain: the last 3 of [5, 6,
    // special, 7] give [6, 7]. The inner min keeps the unsigned subtraction from wrapping when the
    // list is shorter than count.
    for (auto i = tokens.size() - std::min(count, tokens.size()); i < tokens.size(); ++i)
        if (tokens[i] < specialTokenBegin)
            kept.push_back(tokens[i]);
    return kept;
}

} // namespace

// All three sizes are checked before anything is allocated, and each missing one throws with its
// own message.
DecodingInputs TextDecoding::prepareDecoderInputs(const std::vector<int64_t>& prompt) const
{
    const auto embedDim = kvCacheEmbedDim();
    if (!embedDim)
        throw WhisperError::prepareDecoderInputsFailed("Unable to determine kvCacheEmbedDim");
    const auto sequenceLength = kvCacheMaxSequenceLength();
    if (!sequenceLength)
        throw WhisperError::prepareDecoderInputsFailed("Unable to determine kvCacheMaxSequenceLength");
    const auto frames = windowSize();
    if (!frames)
        throw WhisperError::prepareDecoderInputsFailed("Unable to determine encoderOutputDim");

    using platform::MultiArray;
    using Type = platform::MultiArrayDataType;
    const std::vector<int64_t> cacheShape{1, *embedDim, 1, *sequenceLength};
    MultiArray updateMask({1, *sequenceLength}, Type::int32);
    // Only position 0 starts open, with 1 in the update mask and 0 in the padding mask. The other
    // padding entries hold -10000, which float16 can represent, until decodeText opens them one at
    // a time.
    updateMask.setValue(0, 1);
    MultiArray paddingMask({1, *sequenceLength}, Type::float16);
    paddingMask.fill(-10000);
    paddingMask.setValue(0, 0);
    return DecodingInputs(prompt, MultiArray({1}, Type::int32), MultiArray({1}, Type::int32),
        MultiArray(cacheShape, Type::float16), MultiArray(cacheShape, Type::float16),
        MultiArray({*sequenceLength, *frames}, Type::float16), std::move(updateMask), std::move(paddingMask));
}

// For a multilingual model, German and timestamps, the prompt is [start, <|de|>, transcribe, time
// zero]. Earlier text [a, b] puts [previous, time zero, a, b, time 74] in front of it, and a
// prefix follows at the end. Without options only the start token is set.
DecodingInputs& TextDecoding::prefillDecoderInputs(DecodingInputs& inputs,
    const std::optional<DecodingOptions>& options) const
{
    const auto tokenizer = this->tokenizer();
    if (!tokenizer)
        throw WhisperError::tokenizerUnavailable("Tokenizer is unavailable");
    const auto& special = tokenizer->specialTokens();
    std::vector<int64_t> prompt{special.startOfTranscriptToken};
    if (options) {
        if (isModelMultilingual()) {
            const auto language = options->language.value_or("en");
            // A language the tokenizer does not know falls back to the English token, so the
            // prompt keeps its length and order.
            prompt.push_back(tokenizer->convertTokenToId("<|" + language + "|>").value_or(special.englishToken));
            const auto task = options->task == DecodingTask::translate ? "<|translate|>" : "<|transcribe|>";
            prompt.push_back(tokenizer->convertTokenToId(task).value_or(special.transcribeToken));
        }
        prompt.push_back(options->withoutTimestamps ? special.noTimestampsToken : special.timeTokenBegin);
        if (options->promptTokens) {
            auto context = textTail(*options->promptTokens, 111, special.specialTokenBegin);
            // Earlier text in a timed transcript carries its times. Given
            // bare, it tells the model the transcript is untimed: forced
            // into timestamps all the same, it ends the window early and
            // the rest of the window's speech goes unheard.
            if (!options->withoutTimestamps && !context.empty()) {
                context.insert(context.begin(), special.timeTokenBegin);
                context.push_back(special.timeTokenBegin + kPreviousTextEnd);
            }
            context.insert(context.begin(), special.startOfPreviousToken);
            // Placed before the start of transcript, which decodeText looks up to cut the earlier
            // text from its result.
            prompt.insert(prompt.begin(), context.begin(), context.end());
        }
        if (options->prefixTokens) {
            const auto prefix = textTail(*options->prefixTokens, 112, special.specialTokenBegin);
            // With a prefix the prompt no longer ends in time zero, so decodeText forces it
            // unchanged.
            prompt.insert(prompt.end(), prefix.begin(), prefix.end());
        }
    }
    // Replaces whatever prompt the inputs were prepared with. The cache length is left alone and
    // still decides where decoding starts.
    inputs.initialPrompt = std::move(prompt);
    inputs.kvCacheUpdateMask.setValue(0, 1);
    inputs.decoderKeyPaddingMask.setValue(0, 0);
    return inputs;
}

void TextDecoding::updateKVCache(platform::MultiArray& keyTensor, const platform::MultiArray& keySlice,
    platform::MultiArray& valueTensor, const platform::MultiArray& valueSlice, int64_t insertAtIndex)
{
    // copyPositions reads axes 1 and 3, so arrays of lower rank leave both caches unchanged.
    if (keyTensor.rank() < 4 || keySlice.rank() < 4 || valueTensor.rank() < 4 || valueSlice.rank() < 4)
        return;
    copyPositions(keyTensor, keySlice, insertAtIndex);
    copyPositions(valueTensor, valueSlice, insertAtIndex);
}

void TextDecoding::updateAlignmentWeights(platform::MultiArray& alignmentTensor,
    const platform::MultiArray& alignmentSlice, int64_t insertAtIndex)
{
    if (alignmentTensor.rank() < 2 || alignmentSlice.rank() < 2)
        return;
    // Step p predicts token p + 1, so its weights go into that token's row: step 3 writes row 4,
    // and row 0 is never written here.
    const auto row = insertAtIndex + 1;
    if (row < 0 || row >= alignmentTensor.shape()[0])
        return;
    const ElementCopier copier(alignmentTensor, alignmentSlice);
    // Only the first row of the slice is read, up to the narrower of the two widths.
    const auto columns = std::min(alignmentTensor.shape()[1], alignmentSlice.shape()[1]);
    for (int64_t i = 0; i < columns; ++i)
        copier.copy(row * alignmentTensor.strides()[0] + i * alignmentTensor.strides()[1],
            i * alignmentSlice.strides()[1]);
}

} // namespace quarlek

#pragma once

#include "Quarlek/LogitsFilters/LogitsFiltering.h"
#include "Quarlek/Records/DecodingInputs.h"
#include "Quarlek/Records/DecodingOptions.h"
#include "Quarlek/Records/DecodingResult.h"
#include "Quarlek/Records/TranscriptionProgress.h"
#include "Quarlek/TextDecoder/TextDecoderMLMultiArrayInputType.h"
#include "Quarlek/TextDecoder/TextDecoderMLMultiArrayOutputType.h"
#include "Quarlek/TokenSampler/TokenSampling.h"
#include "Quarlek/Tokenizer/WhisperTokenizer.h"

#include <memory>
#include <optional>
#include <vector>

namespace quarlek {

using LogitsFilterList = std::vector<std::shared_ptr<LogitsFiltering>>;

// The decoder stage: a transformer decoder run one token at a time, whose
// key-value cache lives outside the model in the decoder inputs. The sizes
// come from the loaded model's description and are absent without a model.
// Calls that decode may run at once on one decoder, each with its own inputs.
class TextDecoding {
public:
    virtual ~TextDecoding() = default;

    virtual std::shared_ptr<const WhisperTokenizer> tokenizer() const = 0;
    virtual void setTokenizer(std::shared_ptr<const WhisperTokenizer> tokenizer) = 0;
    // Multilingual models are prompted with a language and a task token.
    virtual bool isModelMultilingual() const = 0;
    virtual void setIsModelMultilingual(bool multilingual) = 0;
    // Extra filters that run before the built-in ones.
    virtual std::optional<LogitsFilterList> logitsFilters() const = 0;
    virtual void setLogitsFilters(std::optional<LogitsFilterList> filters) = 0;

    // The model gives alignment weights for word timings.
    virtual bool supportsWordTimestamps() const = 0;
    // V: the vocabulary.
    virtual std::optional<int64_t> logitsSize() const = 0;
    // E: values per cache position.
    virtual std::optional<int64_t> kvCacheEmbedDim() const = 0;
    // S: cache positions.
    virtual std::optional<int64_t> kvCacheMaxSequenceLength() const = 0;
    // W: encoder frames of a window.
    virtual std::optional<int64_t> windowSize() const = 0;
    virtual std::optional<int64_t> embedSize() const = 0;

    // One prediction. Without a model both parts of the output are absent.
    // Throws platform::CancellationError when the current task is cancelled,
    // and what the model throws.
    virtual TextDecoderMLMultiArrayOutputType predictLogits(const TextDecoderMLMultiArrayInputType& input) = 0;

    // Fresh inputs for one run: empty caches, position 0 current and valid.
    // Throws WhisperError(prepareDecoderInputsFailed) when the model lacks a size.
    virtual DecodingInputs prepareDecoderInputs(const std::vector<int64_t>& prompt) const;
    // Puts the prompt the options ask for into the inputs (start of
    // transcript, language and task for a multilingual model, the time-zero
    // or no-timestamps token, previous text before and forced text after);
    // without options the prompt is the start-of-transcript token alone.
    // Throws WhisperError(tokenizerUnavailable).
    virtual DecodingInputs& prefillDecoderInputs(DecodingInputs& inputs,
        const std::optional<DecodingOptions>& options) const;

    // Decodes one window from its encoder output, starting at the inputs'
    // current position; the inputs are advanced in place.
    virtual DecodingResult decodeText(const platform::MultiArray& encoderOutput, DecodingInputs& inputs,
        TokenSampling& sampler, const DecodingOptions& options, const TranscriptionCallback& callback)
        = 0;
    // The window's language from one prediction at position 0. The options
    // and temperature are not read: the sampler's settings decide.
    virtual DecodingResult detectLanguage(const platform::MultiArray& encoderOutput, DecodingInputs& inputs,
        TokenSampling& sampler, const DecodingOptions& options, float temperature)
        = 0;

    // Copies one step's keys and values ([1, E, 1, n]) into the cache buffers
    // ([1, E, 1, S]) at positions insertAtIndex ..< insertAtIndex + n, through
    // every array's strides. Positions and channels that do not fit the
    // buffers are left out; arrays of fewer than four dimensions copy nothing.
    static void updateKVCache(platform::MultiArray& keyTensor, const platform::MultiArray& keySlice,
        platform::MultiArray& valueTensor, const platform::MultiArray& valueSlice, int64_t insertAtIndex);
    // Writes one step's alignment weights ([1, W]) into row insertAtIndex + 1
    // of the [S, W] buffer; nothing when that row does not exist.
    static void updateAlignmentWeights(platform::MultiArray& alignmentTensor,
        const platform::MultiArray& alignmentSlice, int64_t insertAtIndex);
};

} // namespace quarlek

#pragma once

#include "Quarlek/LogitsFilters/LanguageLogitsFilter.h"
#include "Quarlek/Models/WhisperMLModel.h"
#include "Quarlek/TextDecoder/EarlyStopRegistry.h"
#include "Quarlek/TextDecoder/TextDecoding.h"

#include <mutex>

namespace quarlek {

// The recogniser's decoder stage over a compiled model with the features
// input_ids, cache_length, key_cache, value_cache, kv_cache_update_mask,
// encoder_output_embeds, decoder_key_padding_mask in, and logits,
// key_cache_updates, value_cache_updates (and optionally
// alignment_heads_weights) out.
class TextDecoder : public TextDecoding, public WhisperMLModel {
public:
    TextDecoder() = default;

    std::shared_ptr<const WhisperTokenizer> tokenizer() const override { return tokenizer_; }
    void setTokenizer(std::shared_ptr<const WhisperTokenizer> tokenizer) override { tokenizer_ = std::move(tokenizer); }
    bool isModelMultilingual() const override { return isModelMultilingual_; }
    void setIsModelMultilingual(bool multilingual) override { isModelMultilingual_ = multilingual; }
    std::optional<LogitsFilterList> logitsFilters() const override { return logitsFilters_; }
    void setLogitsFilters(std::optional<LogitsFilterList> filters) override { logitsFilters_ = std::move(filters); }

    bool supportsWordTimestamps() const override;
    std::optional<int64_t> logitsSize() const override;
    std::optional<int64_t> kvCacheEmbedDim() const override;
    std::optional<int64_t> kvCacheMaxSequenceLength() const override;
    std::optional<int64_t> windowSize() const override;
    std::optional<int64_t> embedSize() const override;

    // Also drops the language filter, which depends on the model's vocabulary.
    void unloadModel() override;

    TextDecoderMLMultiArrayOutputType predictLogits(const TextDecoderMLMultiArrayInputType& input) override;

    // Runs one prediction per position: first the prompt tokens, then each
    // sampled token fed back, until the end-of-text token, the length limit,
    // a too unlikely first token or a stop asked by the callback. The
    // callback runs on a thread of its own, never inside the loop; answering
    // false asks the loop to stop, which it does at the end of that step or a
    // later one. Throws WhisperError (tokenizerUnavailable,
    // decodingLogitsFailed, decodingFailed for a prediction without cache
    // updates), platform::CancellationError and what the model throws; the
    // inputs then keep the steps done so far.
    DecodingResult decodeText(const platform::MultiArray& encoderOutput, DecodingInputs& inputs,
        TokenSampling& sampler, const DecodingOptions& options, const TranscriptionCallback& callback) override;
    // Throws WhisperError (tokenizerUnavailable, modelsUnavailable,
    // decodingLogitsFailed) and what the model throws.
    DecodingResult detectLanguage(const platform::MultiArray& encoderOutput, DecodingInputs& inputs,
        TokenSampling& sampler, const DecodingOptions& options, float temperature) override;

    // The filters of one decoding call: the extra ones, then suppress-blank,
    // suppress-tokens and timestamp rules as the options ask.
    LogitsFilterList makeLogitsFilters(const DecodingOptions& options, int64_t prefilledIndex,
        int64_t initialPromptIndex, const WhisperTokenizer& tokenizer) const;

    // The code a language token stands for: "<|de|>" gives "de".
    static std::string languageCode(const WhisperTokenizer& tokenizer, int64_t token);

    // Debug lines of the inputs' first positions (up to prefilledIndex + 4).
    static void logDecoderInputs(const DecodingInputs& inputs, int64_t prefilledIndex);

    EarlyStopRegistry& earlyStopActor() { return earlyStopActor_; }
    // The filter of language detection, built by the first detection.
    std::shared_ptr<const LanguageLogitsFilter> languageLogitsFilter() const;

private:
    std::shared_ptr<const LanguageLogitsFilter> languageFilter(const WhisperTokenizer& tokenizer, int64_t logitsSize);

    std::shared_ptr<const WhisperTokenizer> tokenizer_;
    bool isModelMultilingual_ = false;
    std::optional<LogitsFilterList> logitsFilters_ = LogitsFilterList{};
    EarlyStopRegistry earlyStopActor_;
    mutable std::mutex languageFilterMutex_;
    std::shared_ptr<const LanguageLogitsFilter> languageLogitsFilter_;
};

} // namespace quarlek

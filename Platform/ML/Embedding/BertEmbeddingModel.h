#pragma once

#include "Platform/Tokenizers/Tokenizer.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace platform {

// A BERT sentence-embedding model loaded from a folder holding config.json,
// model.safetensors and tokenizer.json. A text becomes [CLS] tokens [SEP],
// cut to at most `maxTokens`, never beyond the model's positions nor beyond
// the length it was trained to embed (sentence_bert_config.json's
// "max_seq_length", when the folder has that file); the
// vector is the mean of the last layer's token states, L2-normalised, of
// length hiddenSize().
//
// load() throws ModelError (or TokenizerError for the tokenizer file) naming
// the cause: invalidDescription for a missing or unreadable configuration,
// an unsupported activation or position type, a tokenizer whose ids reach
// beyond the vocabulary; the weights reader's invalidModule for a missing
// or misshapen weight. encode throws ModelError for a text it cannot take. Immutable once loaded; encode from any thread.
class BertEmbeddingModel {
public:
    struct Config {
        int64_t vocabularySize = 0;
        int64_t hiddenSize = 0;
        int64_t layerCount = 0;
        int64_t headCount = 0;
        int64_t intermediateSize = 0;
        int64_t maxPositions = 0;
        int64_t typeVocabularySize = 0;
        double layerNormEpsilon = 1e-12;
        // The longest input, [CLS] and [SEP] included, the model embeds as
        // it was trained to; 0 when its folder does not say.
        int64_t maxSequenceLength = 0;
    };

    static std::shared_ptr<const BertEmbeddingModel> load(const std::filesystem::path& folder);
    ~BertEmbeddingModel();

    const Config& config() const { return config_; }
    int64_t hiddenSize() const { return config_.hiddenSize; }
    const Tokenizer& tokenizer() const { return tokenizer_; }

    // The ids the model runs for a text.
    std::vector<int64_t> tokenIds(std::string_view text, int maxTokens = 512) const;
    std::vector<float> encode(std::string_view text, int maxTokens = 512) const;
    // The vector of token ids as they are (each below the vocabulary size).
    std::vector<float> encodeIds(const std::vector<int64_t>& ids) const;

private:
    struct Weights;

    BertEmbeddingModel(Config config, Tokenizer tokenizer, std::unique_ptr<const Weights> weights);

    Config config_;
    Tokenizer tokenizer_;
    std::unique_ptr<const Weights> weights_;
};

} // namespace platform

#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace zerrant {

// The decoder's token-embedding table, "qwen3_asr_embeddings.bin": two
// little-endian 32-bit words (vocabulary size, hidden size), then the rows in
// half precision. It stays half precision in memory; a lookup widens one row.
class EmbeddingWeights {
public:
    // Reads and checks the file. Throws Qwen3AsrError: invalidVocabulary for
    // fewer than 8 bytes, generationFailed for a header or size other than
    // the configuration's; file errors pass on.
    explicit EmbeddingWeights(const std::filesystem::path& file);

    int64_t vocabSize() const { return vocabSize_; }
    int64_t hiddenSize() const { return hiddenSize_; }

    // hiddenSize floats; zeros for an id outside 0 ..< vocabSize.
    std::vector<float> embedding(int64_t tokenId) const;
    // The same into `row`, which holds hiddenSize floats.
    void embedding(int64_t tokenId, std::span<float> row) const;
    // One row per id, one after another (ids.size() × hiddenSize floats).
    std::vector<float> embeddings(std::span<const int32_t> tokenIds) const;

private:
    int64_t vocabSize_ = 0;
    int64_t hiddenSize_ = 0;
    std::string data_;
};

} // namespace zerrant

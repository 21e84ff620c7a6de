/*
 * Loads a token-embedding file whole and serves its rows as 32-bit floats. The constructor checks
 * header and size against the configuration, and the lookups rely on that: they compute byte
 * offsets from the token id after a range test alone. The list lookup and the returning lookup
 * both go through the one that fills a span, so they treat unknown ids alike.
 */
#include "ZerrantAudio/ASR/Qwen3/EmbeddingWeights.h"

#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrConfig.h"
#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrError.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/ML/Float16.h"

#include <algorithm>
#include <cstring>

namespace zerrant {

namespace {

constexpr int64_t embeddingHeaderBytes = 8;
// Two bytes per value: 8 + 151936 × 1024 × 2 = 311164936 bytes.
constexpr int64_t expectedEmbeddingFileBytes
    = embeddingHeaderBytes + int64_t(Qwen3AsrConfig::vocabSize) * Qwen3AsrConfig::hiddenSize * 2;

uint32_t littleEndianWord(const std::string& data, size_t offset)
{
    // Unsigned bytes keep values of 128 and above from sign-extending. The caller makes sure four
    // bytes follow the offset.
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data() + offset);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

} // namespace

EmbeddingWeights::EmbeddingWeights(const std::filesystem::path& file)
    : data_(platform::readFile(file))
{
    // Must come before the header words are read, which take bytes 0 to 7.
    if (data_.size() < size_t(embeddingHeaderBytes))
        throw Qwen3AsrError::invalidVocabulary();
    vocabSize_ = littleEndianWord(data_, 0);
    hiddenSize_ = littleEndianWord(data_, 4);
    if (vocabSize_ != Qwen3AsrConfig::vocabSize)
        throw Qwen3AsrError::generationFailed("Embedding vocab size " + std::to_string(vocabSize_) + " != config "
            + std::to_string(Qwen3AsrConfig::vocabSize));
    if (hiddenSize_ != Qwen3AsrConfig::hiddenSize)
        throw Qwen3AsrError::generationFailed("Embedding hidden size " + std::to_string(hiddenSize_) + " != config "
            + std::to_string(Qwen3AsrConfig::hiddenSize));
    if (int64_t(data_.size()) != expectedEmbeddingFileBytes)
        throw Qwen3AsrError::generationFailed("Embedding file size mismatch: expected "
            + std::to_string(expectedEmbeddingFileBytes) + ", got " + std::to_string(data_.size()));
}

void EmbeddingWeights::embedding(int64_t tokenId, std::span<float> row) const
{
    const auto width = std::min<size_t>(row.size(), size_t(hiddenSize_));
    // An unknown id clears the whole span, while a valid one writes at most hiddenSize values. Id
    // 2 starts at byte 8 + 2 × 1024 × 2 = 4104.
    if (tokenId < 0 || tokenId >= vocabSize_) {
        std::fill(row.begin(), row.end(), 0.0f);
        return;
    }
    // The file's halves are little-endian, as this machine's are.
    const char* start = data_.data() + embeddingHeaderBytes + tokenId * hiddenSize_ * 2;
    platform::convertHalfToFloat(reinterpret_cast<const uint16_t*>(start), row.data(), width);
}

std::vector<float> EmbeddingWeights::embedding(int64_t tokenId) const
{
    std::vector<float> row(static_cast<size_t>(hiddenSize_));
    embedding(tokenId, row);
    return row;
}

std::vector<float> EmbeddingWeights::embeddings(std::span<const int32_t> tokenIds) const
{
    const auto width = size_t(hiddenSize_);
    std::vector<float> rows(tokenIds.size() * width);
    for (size_t i = 0; i < tokenIds.size(); ++i)
        embedding(tokenIds[i], std::span<float>(rows.data() + i * width, width));
    return rows;
}

} // namespace zerrant

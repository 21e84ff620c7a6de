#pragma once

#include "Platform/ML/Checkpoint/SafetensorsFile.h"
#include "Platform/ML/Testing/SafetensorsWriter.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform::testsupport {

// A tiny BERT sentence-embedding model folder for tests: config.json, a
// seeded model.safetensors and a WordPiece tokenizer.json.
//
//   TinyBert bert;                     // hidden 8, 2 layers, 2 heads, 512 positions
//   auto folder = bert.write(dir / "bert");
//
// With `bagOfWords`, every vocabulary entry has an embedding axis of its own
// ([CLS] and [SEP] share [PAD]'s), position and type embeddings and every
// attention and feed-forward output are zero and the layer norms keep a
// one-hot row as it is: a text's vector is then the normalised count of its
// words, so texts sharing words lie close.
struct TinyBert {
    std::vector<std::string> vocabulary = defaultVocabulary();
    int64_t hiddenSize = 8;
    int64_t layerCount = 2;
    int64_t headCount = 2;
    int64_t intermediateSize = 16;
    int64_t maxPositions = 512;
    uint64_t seed = 1;
    float layerNormEpsilon = 1e-12f;
    bool bagOfWords = false;
    SafetensorsFile::DataType dataType = SafetensorsFile::DataType::float32;
    int64_t maxInputCharactersPerWord = 100;
    // The int64 buffer "embeddings.position_ids" (0, 1, … as [1, maxPositions])
    // that public checkpoints carry beside the weights.
    bool positionIds = false;

    // About forty entries: the special tokens, punctuation, meeting words and
    // the pieces of "unaffable".
    static std::vector<std::string> defaultVocabulary();

    // The weights as the model file holds them (before any half rounding).
    // In bag-of-words mode the hidden size is the vocabulary's (made even).
    std::vector<NamedWeights> weights() const;
    int64_t effectiveHiddenSize() const;
    std::string configJson() const;

    // Writes folder/config.json, folder/model.safetensors and
    // folder/tokenizer.json; returns `folder`.
    std::filesystem::path write(const std::filesystem::path& folder) const;
};

} // namespace platform::testsupport

#pragma once

#include "Platform/Values/Json.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// Generated tokenizer.json descriptions for tests, so no tokenizer file is downloaded.
namespace platform::testsupport {

struct TestAddedToken {
    int64_t id;
    std::string content;
    bool special = true;
};

// A byte-level BPE tokenizer: ids 0 to 255 are the bytes (in byte order),
// each merge adds its joined token with the next id, in merge order. Merges
// are written in plain text ("a b" joins a and b) and read through the
// byte-level alphabet, so " t" stands for the space byte and t.
Json byteLevelTokenizerJson(const std::vector<std::pair<std::string, std::string>>& merges,
    const std::vector<TestAddedToken>& addedTokens = {});

// The same written to `folder`/tokenizer.json; returns the file's path.
std::filesystem::path writeByteLevelTokenizer(const std::filesystem::path& folder,
    const std::vector<std::pair<std::string, std::string>>& merges,
    const std::vector<TestAddedToken>& addedTokens = {});

// A BERT WordPiece tokenizer: the vocabulary's entries get ids in order
// ("##" marks continuations); [PAD], [UNK], [CLS], [SEP] and [MASK] are
// special added tokens where the vocabulary holds them. Lower-casing BERT
// normaliser, BERT pre-tokenizer and the [CLS] $A [SEP] post-processor.
Json wordPieceTokenizerJson(const std::vector<std::string>& vocabulary, int64_t maxInputCharactersPerWord = 100);

} // namespace platform::testsupport

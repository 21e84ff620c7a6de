#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <unordered_map>

namespace zerrant {

// The id-to-piece vocabulary of a streaming model: a JSON object whose names
// are decimal token ids and whose values are the pieces.
class Tokenizer {
public:
    // Throws the file's read error, JsonError for no JSON, and
    // ASRError::processingFailed("Invalid vocabulary format") for a top level
    // that is not an object of strings. Names that are no decimal integer
    // (optional sign, 64 bits) stay in vocab() only; of two names for one id
    // the later in the file wins.
    explicit Tokenizer(const std::filesystem::path& vocabURL);

    // The pieces joined, every "▁" a space, spaces and tabs trimmed at both
    // ends (line breaks stay). Unknown ids add nothing.
    std::string decode(std::span<const int64_t> ids) const;

    const std::map<std::string, std::string>& vocab() const { return vocab_; }
    const std::unordered_map<int64_t, std::string>& idToToken() const { return idToToken_; }

private:
    std::map<std::string, std::string> vocab_;
    std::unordered_map<int64_t, std::string> idToToken_;
};

} // namespace zerrant

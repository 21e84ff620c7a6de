#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zerrant {

// Text to the models' character ids: chunking a request, and normalising,
// language-tagging and encoding a chunk through unicode_indexer.json (entry
// v is the id of code point v). Immutable; copies share the indexer.
class Supertonic3UnicodeProcessor {
public:
    struct Encoded {
        // One row of maxTextLength ids per text; zeros after the text.
        std::vector<std::vector<int64_t>> textIds;
        // One entry per text holding one row of maxTextLength 1.0/0.0 values.
        std::vector<std::vector<std::vector<float>>> textMask;
    };

    explicit Supertonic3UnicodeProcessor(std::vector<int64_t> indexer);

    const std::vector<int64_t>& indexer() const { return *indexer_; }

    // Throws Supertonic3Error: unsupportedLanguage, emptyText, and
    // inferenceFailed (stage "encode") for lists of different lengths. Code
    // points beyond maxTextLength are dropped, the closing tag with them.
    Encoded encode(const std::vector<std::string>& texts, const std::vector<std::string>& languages) const;

    // Paragraphs, then sentences, clauses and words, greedily merged up to
    // maxLength characters (grapheme clusters). Never throws; a word longer
    // than the limit stays whole.
    static std::vector<std::string> chunkText(std::string_view text, int64_t maxLength);

    // What encode makes of one text before tagging: decomposed, cleaned,
    // spaces collapsed, a full stop added when it ends without punctuation.
    // Throws unsupportedLanguage or emptyText.
    static std::string normalizedText(std::string_view text, const std::string& language);
    // "<code>" + normalizedText + "</code>".
    static std::string taggedText(std::string_view text, const std::string& language);
    // The code points of taggedText, uncapped; none when the text normalises
    // to nothing. Throws unsupportedLanguage.
    static std::optional<int64_t> encodedLength(std::string_view text, const std::string& language);

    // One row of maxLength values per length: min(length, maxLength) ones, then zeros.
    static std::vector<std::vector<float>> textMask(std::span<const int64_t> lengths, int64_t maxLength);

private:
    std::shared_ptr<const std::vector<int64_t>> indexer_;
};

} // namespace zerrant

#pragma once

#include "Platform/Values/JsonFwd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zerrant {

// One word or phrase of a custom vocabulary, as it should appear in
// transcripts. Its lower-cased form is computed from the text whenever a
// term is made and never stored in a file, so the two cannot disagree.
class CustomVocabularyTerm {
public:
    CustomVocabularyTerm() = default;
    // No sanitising: the text is taken as given.
    explicit CustomVocabularyTerm(std::string text, std::optional<float> weight = std::nullopt,
        std::optional<std::vector<std::string>> aliases = std::nullopt,
        std::optional<std::vector<int64_t>> tokenIds = std::nullopt,
        std::optional<std::vector<int64_t>> ctcTokenIds = std::nullopt);

    const std::string& text() const { return text_; }
    // Full Unicode lower-casing of the text, in composed form (NFC), so that
    // keys compare by canonical equivalence as plain strings.
    const std::string& textLowercased() const { return textLowercased_; }

    // Carried with the term; the text format sets 10.
    std::optional<float> weight;
    // Other written forms that stand for the term; absent rather than empty.
    std::optional<std::vector<std::string>> aliases;
    // Token ids the spotter falls back to when there are no CTC ids.
    std::optional<std::vector<int64_t>> tokenIds;
    // Ids in the CTC tokenizer's vocabulary.
    std::optional<std::vector<int64_t>> ctcTokenIds;

    friend bool operator==(const CustomVocabularyTerm&, const CustomVocabularyTerm&) = default;

private:
    std::string text_;
    std::string textLowercased_;
};

// "text", then "weight", "aliases", "tokenIds" and "ctcTokenIds" when present.
void to_json(platform::Json& json, const CustomVocabularyTerm& term);
// "text" is a required string; the other keys are optional and null counts as
// absent. Integers as platform::integerValue reads them, the weight as a
// finite 32-bit float. Throws platform::JsonError.
void from_json(const platform::Json& json, CustomVocabularyTerm& term);

} // namespace zerrant

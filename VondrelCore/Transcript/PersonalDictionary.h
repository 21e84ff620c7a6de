#pragma once

#include "Platform/Values/Json.h"

#include <string>
#include <vector>

namespace vondrel {

// The user's glossary of names and terms, most recently learned first, given
// to the recogniser as a prompt so that it spells them the user's way. No
// term is empty or padded with white space, no two terms differ only in
// letter case, and generic labels ("Speaker 3") are never kept.
struct PersonalDictionary {
    std::vector<std::string> terms;

    // Puts the trimmed term first, replacing any entry that differs from it
    // only in letter case; empty terms and "Speaker <digits>" are ignored.
    void learn(const std::string& term);
    // learn() for each term in order, so the last accepted term ends first.
    void learnAll(const std::vector<std::string>& newTerms);
    // "Glossary: a, b, c." with as many leading terms as the token budget
    // allows (4 tokens of frame, 3 per term); empty when there are none.
    std::string whisperInitialPrompt(int maxTokens) const;

    bool operator==(const PersonalDictionary&) const = default;
};

void to_json(platform::Json& json, const PersonalDictionary& dictionary);
// "terms" is required; throws platform::JsonError otherwise.
void from_json(const platform::Json& json, PersonalDictionary& dictionary);

} // namespace vondrel

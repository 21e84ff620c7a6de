/*
 * Maps phoneme text to symbol ids through one set of tables, built on the first call and then
 * shared read-only, so encode() and symbols() cannot disagree on the numbering.
 */
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2TextCleaner.h"

#include "Platform/Text/UnicodeText.h"

namespace zerrant::StyleTTS2TextCleaner {

namespace {

struct CleanerTables {
    std::vector<std::string> symbols;
    std::unordered_map<std::string, int32_t> ids;
    std::vector<std::string> punctuation;
};

const CleanerTables& cleanerTables()
{
    static const CleanerTables tables = [] {
        CleanerTables t;
        t.symbols.emplace_back(pad);
        t.punctuation = platform::characters(punctuation);
        // The group order fixes the ids: the pad is 0, the 16 marks take 1 to 16, A to Z 17 to 42,
        // a to z 43 to 68, then the phonetic letters. A symbol inserted early shifts every id
        // after it.
        for (const auto group : {punctuation, letters, ipaLetters})
            for (auto& character : platform::characters(group))
                t.symbols.push_back(std::move(character));
        for (size_t i = 0; i < t.symbols.size(); ++i)
            t.ids[t.symbols[i]] = static_cast<int32_t>(i);
        return t;
    }();
    return tables;
}

} // namespace

const std::vector<std::string>& symbols() { return cleanerTables().symbols; }
const std::unordered_map<std::string, int32_t>& symbolToId() { return cleanerTables().ids; }
size_t symbolCount() { return cleanerTables().symbols.size(); }
const std::vector<std::string>& punctuationCharacters() { return cleanerTables().punctuation; }

std::vector<int32_t> encode(std::string_view phonemes, bool prependPad)
{
    const auto& ids = symbolToId();
    const auto characters = platform::characters(phonemes);
    std::vector<int32_t> result;
    result.reserve(characters.size() + (prependPad ? 1 : 0));
    if (prependPad)
        result.push_back(0);
    // A dropped character leaves no gap: "A#b" with the pad gives 0, 17, 44.
    for (const auto& character : characters)
        if (const auto found = ids.find(character); found != ids.end())
            result.push_back(found->second);
    return result;
}

} // namespace zerrant::StyleTTS2TextCleaner

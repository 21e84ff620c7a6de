/*
 * Builds the token id sequence that is given to the decoder before it generates text. The fixed
 * chat framing is assembled around two variable parts: an optional language instruction, looked up
 * in a table built once, and a run of identical audio placeholders. The number and position of
 * those placeholders matter, since the encoder's vectors take their places.
 */
#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrPrompt.h"

#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrConfig.h"

#include <array>
#include <map>

namespace zerrant::Qwen3AsrPrompt {

namespace {

using Qwen3AsrConfig::Language;

const std::map<Language, std::vector<int32_t>>& qwen3LanguageInstructions()
{
    // Built on the first call and then kept for the life of the program, so references handed out
    // by languageInstruction stay valid. The language initialises once even when threads race
    // here.
    static const auto table = [] {
        const std::map<Language, std::vector<int32_t>> names{
            {Language::english, {6364}},
            {Language::chinese, {8449}},
            {Language::cantonese, {56782, 26730}},
            {Language::japanese, {11411}},
            {Language::korean, {15791}},
            {Language::french, {8620}},
            {Language::german, {6581}},
            {Language::spanish, {14610}},
            {Language::portuguese, {42322}},
            {Language::italian, {15333}},
            {Language::russian, {10479}},
            {Language::arabic, {17900}},
            {Language::hindi, {43083}},
            {Language::thai, {40764}},
            {Language::vietnamese, {48416}},
            {Language::indonesian, {66986}},
            {Language::malay, {80985}},
            {Language::turkish, {38703}},
            {Language::dutch, {19227}},
            {Language::swedish, {54259}},
            {Language::danish, {39093}},
            {Language::finnish, {56391}},
            {Language::polish, {34827}},
            {Language::czech, {51728}},
            {Language::greek, {18173}},
            {Language::hungarian, {57751}},
            {Language::romanian, {56949}},
            {Language::persian, {59181}},
            {Language::filipino, {66847}},
            {Language::macedonian, {17067, 103881}},
        };
        std::map<Language, std::vector<int32_t>> instructions;
        for (const auto& [language, ids] : names) {
            // Five leading ids, the language's own ids and two closing ids: english gives 5 + 1 +
            // 2 = 8, cantonese 5 + 2 + 2 = 9.
            std::vector<int32_t> entry{3246, 56541, 279, 7461, 311};
            entry.insert(entry.end(), ids.begin(), ids.end());
            entry.insert(entry.end(), {1467, 13});
            instructions.emplace(language, std::move(entry));
        }
        return instructions;
    }();
    return table;
}

} // namespace

// A language without a row in the table throws std::out_of_range.
const std::vector<int32_t>& languageInstruction(Language language) { return qwen3LanguageInstructions().at(language); }

std::vector<int32_t> tokenIds(int64_t audioTokens, std::optional<Language> language)
{
    using namespace Qwen3AsrConfig;
    std::vector<int32_t> ids{imStartTokenId, systemTokenId, newlineTokenId};
    if (language) {
        const auto& instruction = languageInstruction(*language);
        ids.insert(ids.end(), instruction.begin(), instruction.end());
    }
    ids.insert(ids.end(), {imEndTokenId, newlineTokenId, imStartTokenId, userTokenId, newlineTokenId, audioStartTokenId});
    // The count must not be negative, as the cast would turn it into a huge size. The run starts
    // at index 9 without a language (3 + 6 ids before it) and at 17 or 18 with one; 13 audio
    // tokens without a language fill indices 9 to 21 of 28.
    ids.insert(ids.end(), size_t(audioTokens), audioTokenId);
    // The assistant turn is opened but not closed, so the decoder's next token is the start of its
    // answer.
    ids.insert(ids.end(), {audioEndTokenId, imEndTokenId, newlineTokenId, imStartTokenId, assistantTokenId, newlineTokenId});
    return ids;
}

} // namespace zerrant::Qwen3AsrPrompt

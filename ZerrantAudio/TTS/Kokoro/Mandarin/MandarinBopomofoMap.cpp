/*
 * Builds a phoneme token from a pinyin base, a tone and an erhua flag by table lookup. encode
 * first rewrites y and w syllables, then splits off the initial, brings the final to the spelling
 * used in the finals table, and joins the two symbols, the erhua letter and the tone digit. The
 * tables are constant, so the functions share no changing state.
 */
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinBopomofoMap.h"

#include <algorithm>

namespace zerrant::MandarinBopomofoMap {

const std::array<Pair, 21> initials{{
    {"b", "ㄅ"}, {"p", "ㄆ"}, {"m", "ㄇ"}, {"f", "ㄈ"}, {"d", "ㄉ"}, {"t", "ㄊ"}, {"n", "ㄋ"},
    {"l", "ㄌ"}, {"g", "ㄍ"}, {"k", "ㄎ"}, {"h", "ㄏ"}, {"j", "ㄐ"}, {"q", "ㄑ"}, {"x", "ㄒ"},
    {"zh", "ㄓ"}, {"ch", "ㄔ"}, {"sh", "ㄕ"}, {"r", "ㄖ"}, {"z", "ㄗ"}, {"c", "ㄘ"}, {"s", "ㄙ"},
}};

const std::array<Pair, 38> finals{{
    {"a", "ㄚ"}, {"o", "ㄛ"}, {"e", "ㄜ"}, {"ie", "ㄝ"}, {"ai", "ㄞ"}, {"ei", "ㄟ"}, {"ao", "ㄠ"},
    {"ou", "ㄡ"}, {"an", "ㄢ"}, {"en", "ㄣ"}, {"ang", "ㄤ"}, {"eng", "ㄥ"}, {"er", "ㄦ"}, {"i", "ㄧ"},
    {"u", "ㄨ"}, {"v", "ㄩ"}, {"ii", "ㄭ"},
    {"iii", "十"}, {"ve", "月"}, {"ia", "压"}, {"ian", "言"}, {"iang", "阳"}, {"iao", "要"},
    {"in", "阴"}, {"ing", "应"}, {"iong", "用"}, {"iou", "又"}, {"ong", "中"}, {"ua", "穵"},
    {"uai", "外"}, {"uan", "万"}, {"uang", "王"}, {"uei", "为"}, {"uen", "文"}, {"ueng", "瓮"},
    {"uo", "我"}, {"van", "元"}, {"vn", "云"},
}};

const std::array<std::string_view, 21> initialPrefixes{
    "zh", "ch", "sh", "b", "p", "m", "f", "d", "t", "n", "l", "g", "k", "h", "j", "q", "x", "r", "z", "c", "s"};

const std::array<std::string_view, 15> punctuation{
    ";", ":", ",", ".", "!", "?", "/", "\u2014", "\u2026", "\"", "(", ")", "\u201C", "\u201D", " "};

namespace {

// Matched as whole syllables. No initial starts with y or w, so a form not listed here, such as
// "yo", stays as it is, finds no final and makes encode return none.
constexpr std::array<Pair, 23> zeroInitialForms{{
    {"yi", "i"}, {"ya", "ia"}, {"ye", "ie"}, {"yao", "iao"}, {"you", "iou"}, {"yan", "ian"},
    {"yin", "in"}, {"yang", "iang"}, {"ying", "ing"}, {"yong", "iong"}, {"wu", "u"}, {"wa", "ua"},
    {"wo", "uo"}, {"wai", "uai"}, {"wei", "uei"}, {"wan", "uan"}, {"wen", "uen"}, {"wang", "uang"},
    {"weng", "ueng"}, {"yu", "v"}, {"yue", "ve"}, {"yuan", "van"}, {"yun", "vn"},
}};

template <size_t N>
std::optional<std::string_view> lookUp(const std::array<Pair, N>& table, std::string_view key)
{
    for (const auto& [from, to] : table)
        if (!from.empty() && from == key)
            return to;
    return std::nullopt;
}

} // namespace

bool isPunctuation(std::string_view character)
{
    return std::find(punctuation.begin(), punctuation.end(), character) != punctuation.end();
}

std::string expandZeroInitial(std::string_view base)
{
    if (auto rewritten = lookUp(zeroInitialForms, base))
        return std::string(*rewritten);
    return std::string(base);
}

std::string adjustApicalFinal(std::string_view initial, std::string_view final)
{
    if (final == "i") {
        if (initial == "z" || initial == "c" || initial == "s")
            return "ii";
        if (initial == "zh" || initial == "ch" || initial == "sh" || initial == "r")
            return "iii";
    }
    return std::string(final);
}

std::optional<std::string> encode(std::string_view base, int tone, bool erhua)
{
    if (base.empty())
        return std::nullopt;
    const std::string written = expandZeroInitial(base);
    std::string_view initial;
    // The first hit wins, so the order of the prefixes matters: "zhi" splits into "zh" and "i",
    // which becomes "iii" and, with tone 1, gives "ㄓ十1". Were "z" tested first, the rest would be
    // "hi", which is no final.
    for (const std::string_view prefix : initialPrefixes)
        if (written.starts_with(prefix)) {
            initial = prefix;
            break;
        }
    std::string final = adjustApicalFinal(initial, std::string_view(written).substr(initial.size()));
    // Must come before the short forms below: "jun" becomes "vn" here and gives 云, where "un"
    // would turn into "uen" and give 文.
    if ((initial == "j" || initial == "q" || initial == "x") && final.starts_with('u'))
        final[0] = 'v';
    std::string token;
    if (!initial.empty()) {
        // Short spellings used after an initial, brought to the table's keys: "liu" with tone 3
        // has the final "iu", looked up as "iou", and gives "ㄌ又3".
        if (final == "ui")
            final = "uei";
        else if (final == "un")
            final = "uen";
        else if (final == "iu")
            final = "iou";
        const auto letter = lookUp(initials, initial);
        if (!letter)
            return std::nullopt;
        token += *letter;
    }
    // A base that is just an initial has no final and is still written: "m" gives "ㄇ".
    if (!final.empty()) {
        const auto symbol = lookUp(finals, final);
        if (!symbol)
            return std::nullopt;
        token += *symbol;
    }
    // The erhua letter stands before the tone digit: "hua" with tone 1 and erhua gives "ㄏ穵ㄦ1".
    if (erhua)
        token += "ㄦ";
    if (tone >= 1 && tone <= 5)
        token += static_cast<char>('0' + tone);
    if (token.empty())
        return std::nullopt;
    return token;
}

} // namespace zerrant::MandarinBopomofoMap

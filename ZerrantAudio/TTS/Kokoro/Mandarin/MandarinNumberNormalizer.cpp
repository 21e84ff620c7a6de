/*
 * Rewrites dates, times, money, percentages, fractions and plain numbers in a text as Chinese
 * words. normalize() passes the text through an ordered list of regex rules, each working on the
 * result of the one before, and each rule's reader builds the replacement from the matched groups.
 * Readers speak a number either digit by digit or by magnitude, the latter splitting it into
 * groups of four digits. The compiled rules are the only shared state and are not modified once
 * built.
 */
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinNumberNormalizer.h"

#include "Platform/Text/NumericValue.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/UnicodeText.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace zerrant::MandarinNumberNormalizer {

namespace {

// Indexed by digit value.
constexpr std::array<std::string_view, 10> digitWords{"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
// Indexed by power of 10000, matching the group numbers in readInteger().
constexpr std::array<std::string_view, 4> groupUnits{"", "万", "亿", "兆"};

using Groups = std::vector<std::string>;

struct NumberRule {
    // In read, g[0] is the whole match and g[1] onwards are the pattern's captures.
    const char* pattern;
    std::function<std::string(const Groups&)> read;
};

struct CompiledNumberRule {
    platform::Regex regex;
    std::function<std::string(const Groups&)> read;
};

// Accepts an optional sign followed by ASCII digits only. A lone sign, an empty text, any other
// character or a value beyond int64_t gives nullopt.
std::optional<int64_t> parseInt64(std::string_view text)
{
    size_t at = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        at = 1;
    }
    if (at == text.size())
        return std::nullopt;
    // Accumulated negatively so the most negative value fits.
    int64_t value = 0;
    constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        // Division truncates toward zero, so this is the exact limit for value * 10 - digit. With
        // value at -922337203685477580, digit 8 still fits and gives the lowest int64_t, while
        // digit 9 is refused.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // 9223372036854775808 without a minus sign has no int64_t form, and negating lowest would
        // overflow.
        if (value == lowest)
            return std::nullopt;
        return -value;
    }
    return value;
}

const std::vector<CompiledNumberRule>& numberRules()
{
    // Compiled on the first call; initialisation of a local static is thread-safe, so concurrent
    // first callers wait for one result.
    static const std::vector<CompiledNumberRule> compiled = [] {
        const auto integer = [](const std::string& s) { return readIntegerText(s); };
        // Order matters: specific patterns must run before those that match part of them.
        // 2024年5月3日 becomes 二零二四年五月三日, but if the bare integer rule ran first the year would read
        // 二千零二十四. Likewise 2024/5/3 has to be taken as a date before the fraction rule sees its
        // slashes.
        const std::vector<NumberRule> rules{
            {R"((\d{4})年(\d{1,2})月(\d{1,2})[日号])",
                [=](const Groups& g) { return readDigits(g[1]) + "年" + integer(g[2]) + "月" + integer(g[3]) + "日"; }},
            {R"((\d{4})年(\d{1,2})月)", [=](const Groups& g) { return readDigits(g[1]) + "年" + integer(g[2]) + "月"; }},
            {R"((\d{4})[-/](\d{1,2})[-/](\d{1,2})\b)",
                [=](const Groups& g) { return readDigits(g[1]) + "年" + integer(g[2]) + "月" + integer(g[3]) + "日"; }},
            {R"((\d{4})年)", [](const Groups& g) { return readDigits(g[1]) + "年"; }},
            {R"((\d{1,2}):(\d{2}):(\d{2}))",
                [=](const Groups& g) { return integer(g[1]) + "点" + integer(g[2]) + "分" + integer(g[3]) + "秒"; }},
            {R"((\d{1,2}):(\d{2}))", [=](const Groups& g) { return integer(g[1]) + "点" + integer(g[2]) + "分"; }},
            {R"([¥￥](\d+(?:\.\d+)?))", [](const Groups& g) { return readDecimal(g[1]) + "元"; }},
            {R"(\$(\d+(?:\.\d+)?))", [](const Groups& g) { return readDecimal(g[1]) + "美元"; }},
            {R"(€(\d+(?:\.\d+)?))", [](const Groups& g) { return readDecimal(g[1]) + "欧元"; }},
            {R"(£(\d+(?:\.\d+)?))", [](const Groups& g) { return readDecimal(g[1]) + "英镑"; }},
            {R"((\d+(?:\.\d+)?)%)", [](const Groups& g) { return "百分之" + readDecimal(g[1]); }},
            {R"((\d+)/(\d+))", [=](const Groups& g) { return integer(g[2]) + "分之" + integer(g[1]); }},
            {R"(\d+\.\d+)", [](const Groups& g) { return readDecimal(g[0]); }},
            {R"(\d+)", [=](const Groups& g) { return integer(g[0]); }},
        };
        std::vector<CompiledNumberRule> out;
        out.reserve(rules.size());
        for (const auto& rule : rules) {
            auto regex = platform::Regex::compile(rule.pattern);
            // The patterns are fixed in the code, so a failure to compile is a programming error
            // and ends the process at first use.
            if (!regex) {
                std::fprintf(stderr, "ZerrantAudio/MandarinNumberNormalizer: MandarinNumberNormalizer: invalid regex %s\n",
                    rule.pattern);
                std::abort();
            }
            out.push_back({std::move(*regex), rule.read});
        }
        return out;
    }();
    return compiled;
}

std::string applyNumberRule(const CompiledNumberRule& rule, const std::string& text)
{
    const auto matches = rule.regex.byteMatches(text);
    // A failed search is treated like no match: the text passes through unchanged.
    if (!matches || matches->empty())
        return text;
    std::string out;
    out.reserve(text.size() * 2);
    // End of the input already handled. Offsets refer to text, which is not edited, so
    // replacements of another length do not shift later matches.
    size_t copied = 0;
    Groups groups;
    for (const auto& match : *matches) {
        const auto& whole = *match[0];
        out.append(text, copied, whole.offset - copied);
        groups.clear();
        // A group that took no part becomes an empty string, which keeps the indices in line with
        // the pattern.
        for (const auto& group : match)
            groups.push_back(group ? text.substr(group->offset, group->length) : std::string());
        out += rule.read(groups);
        copied = whole.offset + whole.length;
    }
    out.append(text, copied);
    return out;
}

} // namespace

std::string normalize(std::string_view text)
{
    std::string out(text);
    for (const auto& rule : numberRules())
        out = applyNumberRule(rule, out);
    return out;
}

std::string readDigits(std::string_view text)
{
    std::string out;
    // Characters that are neither minus, point nor a digit value from 0 to 9 are dropped without a
    // trace.
    for (const char32_t c : platform::codePoints(text)) {
        if (c == U'-') {
            out += "负";
        } else if (c == U'.') {
            out += "点";
        } else if (const auto value = platform::wholeNumberValue(c); value && *value >= 0 && *value <= 9) {
            out += digitWords[static_cast<size_t>(*value)];
        }
    }
    return out;
}

std::string readIntegerText(std::string_view text)
{
    // Text that does not parse, such as a number too long for int64_t, comes back as it was.
    if (const auto value = parseInt64(text))
        return readInteger(*value);
    return std::string(text);
}

std::string readDecimal(std::string_view text)
{
    const size_t dot = text.find('.');
    const std::string_view integerPart = text.substr(0, dot);
    const auto integerValue = parseInt64(integerPart);
    // An integer part that does not parse is read digit by digit instead.
    std::string reading = integerValue ? readInteger(*integerValue) : readDigits(integerPart);
    if (dot == std::string_view::npos)
        return reading;
    std::string_view fraction = text.substr(dot + 1);
    // Trailing zeros are silent, but one digit is kept for the test below: 3.50 reads 三点五, while
    // 3.00 shrinks to "0" and reads 三.
    while (fraction.size() >= 2 && fraction.back() == '0')
        fraction.remove_suffix(1);
    if (fraction.empty() || fraction == "0")
        return reading;
    return reading + "点" + readDigits(fraction);
}

std::string readInteger(int64_t value)
{
    if (value == 0)
        return "零";
    if (value < 0) {
        // The lowest int64_t cannot be negated, so its decimal text is read without the sign.
        if (value == std::numeric_limits<int64_t>::min())
            return "负" + readDigits(std::to_string(value).substr(1));
        return "负" + readInteger(-value);
    }
    // Four groups hold at most 16 digits; a larger value would index past the array below, so it
    // is read digit by digit.
    if (value >= 10'000'000'000'000'000)
        return readDigits(std::to_string(value));
    std::array<int, 4> groups{};
    // Fills the groups from the lowest: 10005 gives 5 in groups[0] and 1 in groups[1].
    for (int64_t rest = value, k = 0; rest > 0; rest /= 10000, ++k)
        groups[static_cast<size_t>(k)] = static_cast<int>(rest % 10000);
    std::string out;
    for (int k = 3; k >= 0; --k) {
        const int group = groups[static_cast<size_t>(k)];
        if (group == 0)
            continue;
        // A later group without a thousands digit needs a spoken zero: 10005 reads 一万零五, and
        // 100000005 reads 一亿零五 with the empty middle group skipped.
        if (!out.empty() && group < 1000)
            out += "零";
        // leading is true only while nothing has been written, that is for the highest non-zero
        // group.
        out += readGroup(group, out.empty());
        out += groupUnits[static_cast<size_t>(k)];
    }
    return out;
}

std::string readGroup(int group, bool leading)
{
    if (group <= 0 || group > 9999)
        return {};
    const int t = group / 1000, h = group / 100 % 10, d = group / 10 % 10, o = group % 10;
    std::string out;
    if (t > 0)
        out += std::string(digitWords[static_cast<size_t>(t)]) + "千";
    // A missing hundreds digit between thousands and lower digits is spoken as one zero: 1005
    // reads 一千零五 and 1050 reads 一千零五十.
    if (h > 0)
        out += std::string(digitWords[static_cast<size_t>(h)]) + "百";
    else if (t > 0 && (d > 0 || o > 0))
        out += "零";
    if (d > 0) {
        // Only a number that opens with ten drops the 一: 15 reads 十五, but 115 reads 一百一十五 and
        // 100015 reads 十万零一十五.
        if (t == 0 && h == 0 && d == 1 && leading)
            out += "十";
        else
            out += std::string(digitWords[static_cast<size_t>(d)]) + "十";
    } else if (h > 0 && o > 0) {
        // Covers 105 as 一百零五. It requires a hundreds digit, so it cannot double the zero added
        // above.
        out += "零";
    }
    if (o > 0)
        out += digitWords[static_cast<size_t>(o)];
    return out;
}

} // namespace zerrant::MandarinNumberNormalizer

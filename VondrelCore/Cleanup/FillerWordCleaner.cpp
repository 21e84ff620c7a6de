#include "VondrelCore/Cleanup/FillerWordCleaner.h"

#include "Platform/Text/Regex.h"
#include "Platform/Text/TextCase.h"

#include <algorithm>
#include <vector>

namespace vondrel::FillerWordCleaner {

using platform::Regex;
using platform::trimmingHorizontalWhitespace;
using platform::uppercasingFirstLetter;

namespace {

bool isSentenceStartWord(std::string_view word)
{
    return std::find(sentenceStartWords.begin(), sentenceStartWords.end(), word) != sentenceStartWords.end();
}

// A removed filler takes one following comma and the whitespace after it,
// never a full stop: the sentence's closing mark must stay.
std::vector<Regex> buildRemovals()
{
    std::vector<Regex> removals;
    auto add = [&](const std::string& pattern) {
        // A pattern that fails to compile is left out and the others still work.
        if (auto regex = Regex::compile(pattern, {.caseInsensitive = true}))
            removals.push_back(std::move(*regex));
    };
    for (auto phrase : fillerPhrases)
        add("\\b" + Regex::escapedPattern(phrase) + "\\b,?\\s*");
    for (auto word : fillerWords) {
        auto escaped = Regex::escapedPattern(word);
        if (isSentenceStartWord(word))
            add("(?:^|(?<=[.!?]\\s))\\b" + escaped + "\\b,?\\s*");
        else
            add("\\b" + escaped + "\\b,?\\s*");
    }
    return removals;
}

const std::vector<Regex>& removals()
{
    static const std::vector<Regex> compiled = buildRemovals();
    return compiled;
}

std::string replacingLiteral(const std::string& text, std::string_view from, std::string_view to)
{
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    // The search resumes behind the match, so inserted text is not scanned again. `from` must not
    // be empty, or the loop would never advance.
    for (size_t found; (found = text.find(from, start)) != std::string::npos; start = found + from.size()) {
        out.append(text, start, found - start);
        out.append(to);
    }
    out.append(text, start);
    return out;
}

std::string replacingPattern(const std::string& text, std::string_view pattern, std::string_view replacement)
{
    auto regex = Regex::compile(pattern);
    return regex ? regex->replaceAll(text, replacement) : text;
}

} // namespace

std::string clean(std::string_view input)
{
    std::string text(input);
    for (const auto& removal : removals())
        text = removal.replaceAll(text, "");

    // Runs must shrink to one space first, because the replacements below take away just one space
    // before a mark.
    text = replacingPattern(text, "\\s{2,}", " ");

    text = replacingLiteral(text, ",,", ",");
    text = replacingLiteral(text, " ,", ",");
    text = replacingLiteral(text, " .", ".");
    text = replacingLiteral(text, " ?", "?");
    text = replacingLiteral(text, " !", "!");
    // A filler that ended a sentence leaves the comma before it in front of
    // the closing mark ("go, you know." -> "go,.").
    text = replacingPattern(text, ",([.?!])", "$1");
    text = replacingPattern(text, "^\\s*,\\s*", "");
    text = uppercasingFirstLetter(text);
    return trimmingHorizontalWhitespace(text);
}

} // namespace vondrel::FillerWordCleaner

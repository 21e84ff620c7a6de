/*
 * Reads custom vocabularies from JSON or from a line-based text format and cleans every term on
 * the way in. load decodes the whole file, fills in missing thresholds and then sanitises terms
 * and aliases. loadFromSimpleFormat splits the file into lines and has simpleFormatTerm parse
 * each. Both paths share sanitizeTermText, which only returns its warnings; load logs those for
 * terms, the text format drops them.
 */
#include "ZerrantAudio/ASR/CustomVocabulary/CustomVocabularyContext.h"

#include "ZerrantAudio/ASR/CustomVocabulary/CustomVocabularyConfig.h"
#include "ZerrantAudio/Logging/AppLogger.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileError.h"
#include "Platform/Text/CanonicalText.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Values/Json.h"
#include "Platform/Values/Utf8.h"

#include <algorithm>
#include <optional>

namespace zerrant {

namespace {

constexpr float kSimpleFormatWeight = 10.0f;

// Works on code points, not bytes, so a multi-byte UTF-8 character is tested as a whole.
bool termHasCodePoint(std::string_view text, bool (*test)(char32_t))
{
    const std::u32string points = platform::codePoints(text);
    return std::any_of(points.begin(), points.end(), test);
}

bool isControlOrFormatCharacter(char32_t c)
{
    return platform::isControl(c) || platform::isFormat(c);
}

// Letters, marks, spaces (Zs), the tab, "-" and "'" are what a term is made of.
bool isUnusualInTerm(char32_t c)
{
    return !(platform::isLetter(c) || platform::isMark(c) || platform::isSpaceSeparator(c) || c == U'\t' || c == U'-'
        || c == U'\'');
}

// A character is dropped when its first code point is a line end or white
// space; the plain space stays.
bool sanitizingKeeps(const std::string& character)
{
    // The plain space is white space too, so without this exit the test below would remove it.
    if (character == " ")
        return true;
    const std::u32string points = platform::codePoints(character);
    return points.empty() || !(platform::isLineEnd(points.front()) || platform::isWhiteSpace(points.front()));
}

// The sanitised, non-empty aliases in order; absent when none remain.
std::optional<std::vector<std::string>> sanitizedAliases(const std::vector<std::string>& aliases)
{
    std::vector<std::string> kept;
    // Only the cleaned text is taken; warnings about aliases are dropped, for JSON files as well.
    for (const auto& alias : aliases)
        if (auto sanitized = CustomVocabularyContext::sanitizeTermText(alias).text; !sanitized.empty())
            kept.push_back(std::move(sanitized));
    if (kept.empty())
        return std::nullopt;
    return kept;
}

std::string joinedWarnings(const std::vector<std::string>& pieces, std::string_view separator)
{
    std::string text;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i)
            text += separator;
        text += pieces[i];
    }
    return text;
}

// One line of the text format as a term, or nothing for a comment, a blank
// line or a term that sanitises to nothing.
std::optional<CustomVocabularyTerm> simpleFormatTerm(std::string_view rawLine)
{
    // Trimming comes first, so an indented "#" still starts a comment and a line of spaces counts
    // as blank.
    const std::string line = platform::trimmingWhitespace(rawLine);
    if (line.empty() || line.front() == '#')
        return std::nullopt;
    std::string term = line;
    std::vector<std::string> aliases;
    // The first colon ends the term; later ones belong to the aliases. "tomato: tomatoe, , tamato"
    // gives the term "tomato" with the aliases "tomatoe" and "tamato", the empty piece being
    // skipped. A line such as ": x" has no term and yields nothing.
    if (const auto colon = line.find(':'); colon != std::string::npos) {
        term = platform::trimmingWhitespace(std::string_view(line).substr(0, colon));
        std::string_view rest = std::string_view(line).substr(colon + 1);
        while (true) {
            const auto comma = rest.find(',');
            // Without a further comma, substr(0, npos) takes the whole rest, so the last alias is
            // stored before the loop ends.
            if (auto alias = platform::trimmingWhitespace(rest.substr(0, comma)); !alias.empty())
                aliases.push_back(std::move(alias));
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
    }
    auto text = CustomVocabularyContext::sanitizeTermText(term).text;
    if (text.empty())
        return std::nullopt;
    return CustomVocabularyTerm(std::move(text), kSimpleFormatWeight, sanitizedAliases(aliases));
}

} // namespace

CustomVocabularyContext::SanitizedText CustomVocabularyContext::sanitizeTermText(std::string_view input)
{
    SanitizedText result{std::string(input), {}};
    // Dropped characters leave no gap: "Foo", a tab and "Bar" become "FooBar". White space is
    // removed only once a control or format character is found, so a no-break space in an
    // otherwise ordinary text stays. The checks further down look at the cleaned text.
    if (termHasCodePoint(result.text, isControlOrFormatCharacter)) {
        result.warnings.emplace_back("contains control characters");
        std::string kept;
        for (const auto& character : platform::characters(result.text))
            if (sanitizingKeeps(character))
                kept += character;
        result.text = std::move(kept);
    }
    // Canonical equality keeps a mere difference between composed and decomposed form from
    // counting as a diacritic. The text itself keeps its accents.
    if (!platform::canonicallyEqual(platform::foldingDiacritics(result.text), result.text))
        result.warnings.emplace_back("contains diacritics - consider adding ASCII alias");
    if (termHasCodePoint(result.text, platform::isDecimalDigit))
        result.warnings.emplace_back("contains numbers");
    // A digit is neither a letter nor a mark, so "B2" gets this warning as well as the one about
    // numbers.
    if (termHasCodePoint(result.text, isUnusualInTerm))
        result.warnings.emplace_back("contains unusual characters");
    return result;
}

CustomVocabularyContext CustomVocabularyContext::load(const std::filesystem::path& file)
{
    const AppLogger logger("CustomVocabulary");
    const auto config = platform::parseJson(platform::readFile(file)).get<CustomVocabularyConfig>();
    CustomVocabularyContext context;
    // Only an absent threshold takes its default; an explicit 0 in the file is kept.
    context.alpha = config.alpha.value_or(ContextBiasingConstants::defaultAlpha);
    context.minCtcScore = config.minCtcScore.value_or(ContextBiasingConstants::defaultMinVocabCtcScore);
    context.minSimilarity = config.minSimilarity.value_or(ContextBiasingConstants::defaultMinSimilarity);
    context.minCombinedConfidence = config.minCombinedConfidence.value_or(ContextBiasingConstants::defaultMinCombinedConfidence);
    // Keep this 3 equal to the member's own default, which vocabularies in the text format rely
    // on.
    context.minTermLength = config.minTermLength.value_or(3);
    for (const auto& term : config.terms) {
        auto sanitized = sanitizeTermText(term.text());
        // Logged before the empty check and with the original text, so a term made only of tabs
        // gets both this line and the skip notice, each naming what the file held.
        if (!sanitized.warnings.empty())
            logger.warning("Term '" + term.text() + "': " + joinedWarnings(sanitized.warnings, ", "));
        if (sanitized.text.empty()) {
            logger.warning("Term '" + term.text() + "' is empty after sanitization, skipping");
            continue;
        }
        std::optional<std::vector<std::string>> aliases;
        if (term.aliases)
            aliases = sanitizedAliases(*term.aliases);
        context.terms.emplace_back(std::move(sanitized.text), term.weight, std::move(aliases), term.tokenIds,
            term.ctcTokenIds);
    }
    return context;
}

CustomVocabularyContext CustomVocabularyContext::loadFromSimpleFormat(const std::filesystem::path& file)
{
    const std::string content = platform::readFile(file);
    // Checked for the whole file before splitting, so one bad byte rejects the file instead of
    // losing a line.
    if (!platform::isValidUtf8(content))
        throw platform::FileError(file, "The file is not valid UTF-8 text");
    CustomVocabularyContext context;
    for (const auto& line : platform::splitAtLineEnds(content))
        if (auto term = simpleFormatTerm(line))
            context.terms.push_back(std::move(*term));
    return context;
}

} // namespace zerrant

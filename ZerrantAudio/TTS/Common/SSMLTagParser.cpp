/*
 * Replaces three kinds of SSML tag in free text with what should be spoken and records which word
 * each phoneme tag applies to. process decodes the input, has tagsInOrder gather and sort the
 * tags, then copies the text front to back with each tag swapped for its content, alias or
 * interpreted reading. Word indexes are counted on the finished result, since a replacement can
 * change the number of words before a later tag. parseTags offers the same search without
 * replacing, and countWords the same counting for one offset.
 */
#include "ZerrantAudio/TTS/Common/SSMLTagParser.h"

#include "ZerrantAudio/TTS/Common/SayAsInterpreter.h"
#include "ZerrantAudio/Text/StringUtils.h"

#include "Platform/Text/Regex.h"
#include "Platform/Text/TextCase.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Values/Utf8.h"

#include <algorithm>
#include <array>

namespace zerrant::SSMLProcessor {

const std::vector<std::string_view> apostropheCharacters = {
    "\x27", "\xCA\xBC", "\xE2\x80\x9B", "\xE2\x80\xB5", "\xE2\x80\xB2"};

namespace {

using platform::Regex;

// The values index SsmlPatterns::tags, so their order must match the rows built in ssmlPatterns.
enum class SsmlTagKind {
    phoneme,
    sub,
    sayAs
};

struct SsmlTagPatterns {
    // The whole tag, and its opening up to the first blank: a '<' that does
    // not open one is passed over without running the whole pattern.
    std::optional<Regex> tag;
    std::optional<Regex> opening;
};

struct SsmlPatterns {
    std::array<SsmlTagPatterns, 3> tags;
    std::optional<Regex> ph, alphabet, alias, interpretAs, format;
};

std::optional<Regex> caseInsensitive(const char* pattern)
{
    return Regex::compile(pattern, {.caseInsensitive = true});
}

const SsmlPatterns& ssmlPatterns()
{
    // Compiled at the first call; C++ runs this initialisation once even when several threads
    // arrive together. A pattern that does not compile stays empty: without a tag pattern its kind
    // is not searched, and without an attribute pattern the attribute reads as absent.
    static const SsmlPatterns patterns{
        {{
            {caseInsensitive("<phoneme\\s+([^>]+)>([^<]*)</phoneme>"), caseInsensitive("<phoneme\\s")},
            {caseInsensitive("<sub\\s+([^>]+)>([^<]*)</sub>"), caseInsensitive("<sub\\s")},
            {caseInsensitive("<say-as\\s+([^>]+)>([^<]*)</say-as>"), caseInsensitive("<say-as\\s")},
        }},
        caseInsensitive("\\bph\\s*=\\s*[\"']([^\"']*)[\"']"),
        caseInsensitive("\\balphabet\\s*=\\s*[\"']([^\"']*)[\"']"),
        caseInsensitive("\\balias\\s*=\\s*[\"']([^\"']*)[\"']"),
        caseInsensitive("\\binterpret-as\\s*=\\s*[\"']([^\"']*)[\"']"),
        caseInsensitive("\\bformat\\s*=\\s*[\"']([^\"']*)[\"']"),
    };
    return patterns;
}

// Room past a '<' for a tag name and its closing tag, whatever case-folded
// form they take.
constexpr size_t tagNameRoom = 64;

// Moves an offset forward to the start of a code point, so that a window for the regex does not
// end inside one. In the bytes 61 C3 A9, offset 2 is on a continuation byte and moves to 3. An
// offset past the end becomes the text's size.
size_t codePointBoundary(std::string_view text, size_t at)
{
    at = std::min(at, text.size());
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        ++at;
    return at;
}

std::string_view groupText(std::string_view text, const Regex::ByteMatch& match, size_t group)
{
    if (group >= match.size() || !match[group])
        return {};
    return text.substr(match[group]->offset, match[group]->length);
}

std::optional<std::string> attribute(const std::optional<Regex>& pattern, std::string_view attributes)
{
    if (!pattern)
        return std::nullopt;
    return pattern->firstMatchGroup(attributes, 1);
}

// Nothing when the attribute the kind depends on (ph, alias or interpret-as) is missing;
// tagsOfKind then records no tag and the markup stays in the text. A missing alphabet reads as
// "ipa", a missing format stays empty.
std::optional<SSMLParsedTag::TagType> tagType(SsmlTagKind kind, std::string_view attributes, std::string_view content)
{
    const auto& patterns = ssmlPatterns();
    switch (kind) {
    case SsmlTagKind::phoneme: {
        auto ph = attribute(patterns.ph, attributes);
        if (!ph)
            return std::nullopt;
        return SSMLParsedTag::Phoneme{attribute(patterns.alphabet, attributes).value_or("ipa"), std::move(*ph), std::string(content)};
    }
    case SsmlTagKind::sub: {
        auto alias = attribute(patterns.alias, attributes);
        if (!alias)
            return std::nullopt;
        return SSMLParsedTag::Sub{std::move(*alias), std::string(content)};
    }
    case SsmlTagKind::sayAs: {
        auto interpretAs = attribute(patterns.interpretAs, attributes);
        if (!interpretAs)
            return std::nullopt;
        return SSMLParsedTag::SayAs{std::move(*interpretAs), attribute(patterns.format, attributes), std::string(content)};
    }
    }
    return std::nullopt;
}

// The tags of one kind, left to right, as a search for the pattern over the
// whole text finds them, with the work bounded: the attributes end at the
// first '>' after an opening and the content at the first '<' after that, so
// an attempt looks no further, and every opening before that '>' shares its
// outcome. None when the engine gives up.
std::optional<std::vector<SSMLParsedTag>> tagsOfKind(std::string_view text, SsmlTagKind kind)
{
    const auto& patterns = ssmlPatterns().tags[static_cast<size_t>(kind)];
    if (!patterns.tag || !patterns.opening)
        return std::nullopt;
    std::vector<SSMLParsedTag> tags;
    size_t from = 0;
    while (true) {
        const size_t open = text.find('<', from);
        if (open == std::string_view::npos)
            break;
        const auto opening = patterns.opening->matchAt(text, open, codePointBoundary(text, open + tagNameRoom));
        if (opening.engineFailed)
            return std::nullopt;
        if (!opening.match) {
            from = open + 1;
            continue;
        }
        // Without a '>' from here on, no later opening can be completed either, so the search ends
        // instead of trying each one. A missing '<' below ends it for the same reason.
        const size_t attributesEnd = text.find('>', open + 1);
        if (attributesEnd == std::string_view::npos)
            break;
        const size_t contentEnd = text.find('<', attributesEnd + 1);
        if (contentEnd == std::string_view::npos)
            break;
        const auto attempt = patterns.tag->matchAt(text, open, codePointBoundary(text, contentEnd + tagNameRoom));
        if (attempt.engineFailed)
            return std::nullopt;
        // The attribute part of the pattern accepts a '<', so another opening before this '>'
        // would reach the same '>' and the same content and fail as well. The search resumes
        // behind it.
        if (!attempt.match) {
            from = attributesEnd + 1;
            continue;
        }
        const auto& match = *attempt.match;
        const size_t length = match[0]->length;
        if (auto type = tagType(kind, groupText(text, match, 1), groupText(text, match, 2)))
            tags.push_back({std::move(*type), {open, length}});
        // Passes the whole tag whether or not it was recorded; the minimum of 1 guarantees
        // progress.
        from = open + std::max<size_t>(length, 1);
    }
    return tags;
}

// Tags in ascending order, none overlapping another.
std::vector<SSMLParsedTag> tagsInOrder(std::string_view text)
{
    std::vector<SSMLParsedTag> tags;
    // Each kind is searched on its own, so one whose search fails adds nothing while the others
    // still count. The joined list is grouped by kind and needs the sort below.
    for (auto kind : {SsmlTagKind::phoneme, SsmlTagKind::sub, SsmlTagKind::sayAs})
        if (auto found = tagsOfKind(text, kind))
            tags.insert(tags.end(), std::make_move_iterator(found->begin()), std::make_move_iterator(found->end()));
    std::stable_sort(tags.begin(), tags.end(), [](const SSMLParsedTag& a, const SSMLParsedTag& b) { return a.range.offset < b.range.offset; });
    // The three patterns cannot overlap; a replacement may still only ever
    // cover bytes no other tag owns.
    std::vector<SSMLParsedTag> kept;
    kept.reserve(tags.size());
    for (auto& tag : tags)
        if (kept.empty() || tag.range.offset >= kept.back().range.offset + kept.back().range.length)
            kept.push_back(std::move(tag));
    return kept;
}

// The first scalar decides for letters and numbers, so a letter with combining marks still counts.
// An apostrophe must be the whole character, while an emoji scalar anywhere in it is enough.
bool isWordCharacter(std::string_view character)
{
    const auto points = platform::codePoints(character);
    if (points.empty())
        return false;
    if (platform::isLetter(points.front()) || platform::isNumeric(points.front()))
        return true;
    if (std::find(apostropheCharacters.begin(), apostropheCharacters.end(), character) != apostropheCharacters.end())
        return true;
    return containsEmoji(character);
}

// The word counts before each of the ascending byte offsets, from one pass
// over the text. A character that straddles an offset is read as the prefix
// alone reads it.
std::vector<int64_t> wordCountsBefore(std::string_view text, const std::vector<size_t>& offsets)
{
    // A word is counted where it ends, at the step from a word character to one that is not: in "a
    // bc d" offset 5 gives 2, but offset 4 gives 1 because "bc" has not ended yet. Offsets must
    // ascend, as `next` does not go back; each yields one count, in the same order.
    std::vector<int64_t> counts;
    counts.reserve(offsets.size());
    size_t next = 0;
    int64_t count = 0;
    bool previousIsWord = false;
    size_t at = 0;
    const auto clusters = platform::characters(text);
    for (const auto& cluster : clusters) {
        const size_t end = at + cluster.size();
        // An offset equal to `end` waits for the next character, where it equals `at` and needs no
        // split. For one strictly inside a character, as when phoneme content begins with a
        // combining mark, the part before it is cut into characters anew, on copies that leave the
        // main count alone.
        for (; next < offsets.size() && offsets[next] < end; ++next) {
            int64_t partial = count;
            bool partialPreviousIsWord = previousIsWord;
            if (offsets[next] > at)
                for (const auto& piece : platform::characters(text.substr(at, offsets[next] - at))) {
                    const bool isWord = isWordCharacter(piece);
                    if (partialPreviousIsWord && !isWord)
                        ++partial;
                    partialPreviousIsWord = isWord;
                }
            counts.push_back(partial);
        }
        const bool isWord = isWordCharacter(cluster);
        if (previousIsWord && !isWord)
            ++count;
        previousIsWord = isWord;
        at = end;
    }
    for (; next < offsets.size(); ++next)
        counts.push_back(count);
    return counts;
}

// " a b " gives "a" and "b". A value with no blank left after trimming gives one token, even when
// it is empty.
std::vector<std::string> phonemeTokens(std::string_view ph)
{
    const std::string trimmed = platform::trimmingHorizontalWhitespace(ph);
    if (trimmed.find(' ') == std::string::npos)
        return {trimmed};
    std::vector<std::string> tokens;
    for (auto piece : StringUtils::piecesBetween(trimmed, ' '))
        tokens.emplace_back(piece);
    return tokens;
}

std::vector<std::string> scalarPieces(std::string_view text)
{
    std::vector<std::string> pieces;
    for (char32_t c : platform::codePoints(text)) {
        std::string piece;
        platform::appendUtf8(piece, c);
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

} // namespace

// Last tag first lets a caller replace the ranges one by one without shifting those still to come.
std::vector<SSMLParsedTag> parseTags(std::string_view text)
{
    auto tags = tagsInOrder(text);
    std::reverse(tags.begin(), tags.end());
    return tags;
}

SSMLProcessingResult process(std::string_view input)
{
    std::string text = platform::decodeLossy(input);
    if (text.find('<') == std::string::npos)
        return {std::move(text), {}};
    const auto tags = tagsInOrder(text);
    if (tags.empty())
        return {std::move(text), {}};

    // Built front to back: each replacement lands once, as plain text, and
    // the word counts come from one pass over the result.
    std::string result;
    result.reserve(text.size());
    std::vector<TtsPhoneticOverride> overrides;
    std::vector<size_t> contentOffsets;
    size_t cursor = 0;
    for (const auto& tag : tags) {
        // Relies on ascending tags that do not overlap; otherwise the unsigned difference would
        // wrap round. The ranges belong to the decoded copy, not to `input`.
        result.append(text, cursor, tag.range.offset - cursor);
        if (const auto* phoneme = std::get_if<SSMLParsedTag::Phoneme>(&tag.type)) {
            // Taken before the content is appended, so it marks the content's first byte. Both
            // lists grow together, which lets the counts be assigned by position later; until then
            // the index is 0. For a tag around "tomato" after "Say ", the offset is 4 and the word
            // index becomes 1.
            contentOffsets.push_back(result.size());
            overrides.push_back({0, phonemeTokens(phoneme->ph), scalarPieces(phoneme->ph), phoneme->ph,
                platform::trimmingHorizontalWhitespace(phoneme->content)});
            result += phoneme->content;
        } else if (const auto* sub = std::get_if<SSMLParsedTag::Sub>(&tag.type)) {
            result += sub->alias;
        } else if (const auto* sayAs = std::get_if<SSMLParsedTag::SayAs>(&tag.type)) {
            std::optional<std::string_view> format;
            if (sayAs->format)
                format = *sayAs->format;
            result += SayAsInterpreter::interpret(sayAs->content, sayAs->interpretAs, format);
        }
        cursor = tag.range.offset + tag.range.length;
    }
    result.append(text, cursor, std::string::npos);

    const auto counts = wordCountsBefore(result, contentOffsets);
    for (size_t i = 0; i < overrides.size(); ++i)
        overrides[i].wordIndex = counts[i];
    // Overrides of one index keep the order the backward walk over the tags
    // makes them in: the later tag first.
    std::reverse(overrides.begin(), overrides.end());
    std::stable_sort(overrides.begin(), overrides.end(),
        [](const TtsPhoneticOverride& a, const TtsPhoneticOverride& b) { return a.wordIndex < b.wordIndex; });
    return {std::move(result), std::move(overrides)};
}

// "one two" before byte 7 gives 1, as the second word has not ended; with a blank after it, byte 8
// gives 2. An offset past the end is cut to the text's size.
int64_t countWords(std::string_view text, size_t before)
{
    return wordCountsBefore(text, {std::min(before, text.size())}).front();
}

bool containsEmoji(std::string_view character)
{
    const auto points = platform::codePoints(character);
    return std::any_of(points.begin(), points.end(),
        [](char32_t c) { return platform::isEmoji(c) || platform::isEmojiPresentation(c); });
}

} // namespace zerrant::SSMLProcessor

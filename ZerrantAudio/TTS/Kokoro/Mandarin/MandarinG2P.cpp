/*
 * Turns Mandarin text into the voice's phoneme string. phonemize normalizes numbers and
 * punctuation, has segment cut the characters into readings and plain text, lets the optional g2pW
 * model replace doubtful single-character readings, then writes the segments out in order.
 * Syllables gather in a group until text or an override interrupts them, and emitG2PSyllables
 * applies erhua and tone changes to the group before encoding it. Segment indices and character
 * positions noted by segment link the model's answers to their places, so neither list may shift
 * in between.
 */
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinG2P.h"

#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneError.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinBopomofoMap.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinErhua.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinG2pwModel.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinNumberNormalizer.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinPolyphoneCatalog.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinToneSandhi.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Values/Utf8.h"

#include <algorithm>

namespace zerrant {

namespace {

using Segment = MandarinG2P::Segment;
using Syllable = MandarinPinyinNormalizer::Syllable;

// The first code point decides for the whole character. An empty string gives 0, which segment
// then treats like ASCII; the test on the first byte spares ASCII a full decode.
char32_t g2pFirstScalar(const std::string& character)
{
    if (character.empty())
        return 0;
    if (static_cast<unsigned char>(character[0]) < 0x80)
        return static_cast<char32_t>(character[0]);
    const std::u32string scalars = platform::codePoints(character);
    return scalars.empty() ? 0 : scalars[0];
}

// An empty result means no replacement, and normalizePunctuation then copies the character as it
// is.
std::string_view g2pPunctuationReplacement(char32_t c)
{
    switch (c) {
    case U'\uFF0C':
    case U'\u3001':
        return ",";
    case U'\u3002':
        return ".";
    case U'\uFF01':
        return "!";
    case U'\uFF1F':
        return "?";
    case U'\uFF1B':
        return ";";
    case U'\uFF1A':
        return ":";
    case U'\uFF08':
        return "(";
    case U'\uFF09':
        return ")";
    case U'\uFF0F':
        return "/";
    case U'\u300C':
    case U'\u300E':
        return "\u201C";
    case U'\u300D':
    case U'\u300F':
        return "\u201D";
    default:
        return {};
    }
}

Segment g2pPinyinSegment(std::vector<std::string> readings)
{
    Segment s;
    s.kind = Segment::Kind::pinyin;
    s.readings = std::move(readings);
    return s;
}

Segment g2pTextSegment(Segment::Kind kind, std::string text)
{
    Segment s;
    s.kind = kind;
    s.text = std::move(text);
    return s;
}

std::string g2pJoinedCharacters(const std::vector<std::string>& characters, size_t from, size_t count)
{
    std::string out;
    for (size_t i = from; i < from + count; ++i)
        out += characters[i];
    return out;
}

// A group of syllables: erhua and sandhi inside it, then one token each.
void emitG2PSyllables(std::vector<Syllable>& group, std::string& out)
{
    if (group.empty())
        return;
    // Erhua comes first, so the tone step works on the shortened group, where a folded "er" is a
    // flag and no longer a syllable of its own.
    MandarinErhua::merge(group);
    MandarinToneSandhi::applyBasic(group);
    for (const auto& syllable : group) {
        // A syllable without a token costs a warning, not the sentence; phonemize throws if
        // nothing at all is left.
        if (const auto token = MandarinBopomofoMap::encode(syllable.base, syllable.tone, syllable.erhua))
            out += *token;
        else
            MandarinG2P::logger().warning("Mandarin G2P dropped untranslatable syllable '" + syllable.base
                + std::to_string(syllable.tone) + "'");
    }
    // The caller goes on filling the same vector; left uncleared, these syllables would be written
    // again at the next flush.
    group.clear();
}

} // namespace

MandarinG2P::MandarinG2P(MandarinPinyinDict dict_, std::optional<MandarinJiebaHmm> jiebaHmm_, std::shared_ptr<MandarinG2pwModel> g2pw_)
    : dict(std::make_shared<const MandarinPinyinDict>(std::move(dict_)))
    , jiebaHmm(std::move(jiebaHmm_))
    , g2pw(std::move(g2pw_))
{
}

MandarinG2P::MandarinG2P(MandarinPinyinDict dict_, MandarinCustomLexicon customLexicon_)
    : dict(std::make_shared<const MandarinPinyinDict>(std::move(dict_)))
    , customLexicon(std::move(customLexicon_))
{
}

const AppLogger& MandarinG2P::logger()
{
    static const AppLogger logger("MandarinG2P");
    return logger;
}

// Looks for U+4E00 to U+9FFF and U+3400 to U+4DBF; ideographs outside these two blocks, such as
// U+20000, do not count.
bool MandarinG2P::containsHan(std::string_view text)
{
    if (platform::isAscii(text))
        return false;
    for (const char32_t c : platform::codePoints(text))
        if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF))
            return true;
    return false;
}

std::string MandarinG2P::normalizePunctuation(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool previousWasSpace = false;
    for (const char32_t c : platform::codePoints(text)) {
        if (platform::isWhiteSpace(c)) {
            // A run of white space becomes one space, and at the start of the text none. A single
            // trailing space may remain, which the trim at the end removes.
            if (!out.empty() && !previousWasSpace)
                out += ' ';
            previousWasSpace = true;
            continue;
        }
        previousWasSpace = false;
        if (const auto replacement = g2pPunctuationReplacement(c); !replacement.empty())
            out += replacement;
        else
            platform::appendUtf8(out, c);
    }
    return platform::trimmingWhitespace(out);
}

// At each position the order is punctuation, ASCII, custom lexicon, longest dictionary phrase; a
// character that none of them takes joins the run. Whatever is pending must be flushed before a
// new segment is pushed, or the output would change order.
MandarinG2P::Segmentation MandarinG2P::segment(const std::vector<std::string>& c) const
{
    Segmentation result;
    auto& segments = result.segments;
    std::string literal;
    std::vector<std::string> run;
    size_t runStart = 0;
    const size_t maxPhrase = static_cast<size_t>(std::max(dict->maxPhraseCharCount, 2));

    const auto flushLiteral = [&] {
        if (!literal.empty()) {
            segments.push_back(g2pTextSegment(Segment::Kind::literal, std::move(literal)));
            literal.clear();
        }
    };
    const auto flushRun = [&] {
        if (run.empty())
            return;
        // Pending literal text is older than the run, since the ASCII branch flushes the run
        // before adding to literal. With an empty run this line is not reached, which is why
        // callers also call flushLiteral themselves.
        flushLiteral();
        std::vector<std::string> words;
        if (jiebaHmm)
            words = jiebaHmm->cut(g2pJoinedCharacters(run, 0, run.size()));
        else
            words = run;
        // Characters of the run already passed. With runStart 4 and words of 2 and 1 characters,
        // the second word's character is at 4 + 2 + 0 = 6 in the full list.
        size_t offset = 0;
        for (const auto& word : words) {
            const std::vector<std::string> wordCharacters = platform::characters(word);
            const auto phrase = wordCharacters.size() >= 2 ? dict->phrases.find(word) : dict->phrases.end();
            if (phrase != dict->phrases.end()) {
                segments.push_back(g2pPinyinSegment(phrase->second));
            } else {
                for (size_t j = 0; j < wordCharacters.size(); ++j) {
                    const auto single = dict->singles.find(static_cast<uint32_t>(g2pFirstScalar(wordCharacters[j])));
                    if (single != dict->singles.end() && !single->second.empty()) {
                        // More than one reading: noted for the model before the push, while
                        // segments.size() is still the index this segment will get. The first
                        // reading stands unless phonemize replaces it.
                        if (single->second.size() >= 2)
                            result.targets.push_back({segments.size(), runStart + offset + j});
                        segments.push_back(g2pPinyinSegment({single->second.front()}));
                    } else {
                        // A character without a reading goes through to the output as it is.
                        segments.push_back(g2pTextSegment(Segment::Kind::literal, wordCharacters[j]));
                    }
                }
            }
            offset += wordCharacters.size();
        }
        run.clear();
    };
    const auto appendLexiconTokens = [&](const MandarinCustomLexicon::Tokens& tokens) {
        Segment group;
        const auto flushGroup = [&] {
            // Consecutive tokens of one kind share a segment: two syllables, a bopomofo token and
            // a syllable give three segments. An empty group, as at the very start, is not pushed.
            if (group.kind == Segment::Kind::syllables ? !group.syllables.empty() : !group.text.empty())
                segments.push_back(std::move(group));
            group = Segment{};
        };
        for (const auto& token : tokens) {
            const auto kind = token.kind == MandarinCustomLexicon::Token::Kind::syllable ? Segment::Kind::syllables
                                                                                         : Segment::Kind::literal;
            if (group.kind != kind) {
                flushGroup();
                group.kind = kind;
            }
            if (kind == Segment::Kind::syllables)
                group.syllables.push_back(token.syllable);
            else
                group.text += token.text;
        }
        flushGroup();
    };

    size_t i = 0;
    while (i < c.size()) {
        const std::string& character = c[i];
        // Must come before the ASCII test, which would otherwise take commas and spaces into the
        // literal text.
        if (MandarinBopomofoMap::isPunctuation(character)) {
            flushRun();
            flushLiteral();
            segments.push_back(g2pTextSegment(Segment::Kind::punctuation, character));
            ++i;
            continue;
        }
        if (g2pFirstScalar(character) < 0x80) {
            flushRun();
            literal += character;
            ++i;
            continue;
        }
        // Asked before the dictionary, so a user's word wins even where a longer dictionary phrase
        // starts at the same character.
        if (const auto match = customLexicon.longestMatch(c, i)) {
            flushRun();
            flushLiteral();
            appendLexiconTokens(*match->tokens);
            i += static_cast<size_t>(match->length);
            continue;
        }
        bool matchedPhrase = false;
        if (c.size() - i >= 2) {
            // Longest first: where phrases of 4 and 2 characters both start here, the one of 4 is
            // taken and the scan moves on by 4.
            for (size_t length = std::min(c.size() - i, maxPhrase); length >= 2; --length) {
                const auto phrase = dict->phrases.find(g2pJoinedCharacters(c, i, length));
                if (phrase != dict->phrases.end()) {
                    flushRun();
                    flushLiteral();
                    segments.push_back(g2pPinyinSegment(phrase->second));
                    i += length;
                    matchedPhrase = true;
                    break;
                }
            }
        }
        if (matchedPhrase)
            continue;
        if (run.empty())
            runStart = i;
        run.push_back(character);
        ++i;
    }
    flushRun();
    flushLiteral();
    return result;
}

std::string MandarinG2P::phonemize(std::string_view text) const
{
    const std::string normalized = normalizePunctuation(MandarinNumberNormalizer::normalize(text));
    if (normalized.empty())
        throw KokoroAneError::inputProcessingFailed("(empty input)");
    // The same list goes to segment and to the model, so a target's charPos means the same
    // character in both.
    const std::vector<std::string> characters = platform::characters(normalized);
    Segmentation segmentation = segment(characters);

    if (g2pw && !segmentation.targets.empty()) {
        std::vector<int> positions;
        positions.reserve(segmentation.targets.size());
        for (const auto& target : segmentation.targets)
            positions.push_back(static_cast<int>(target.charPos));
        try {
            const auto predictions = g2pw->predict(characters, positions);
            for (const auto& target : segmentation.targets) {
                const auto found = predictions.find(static_cast<int>(target.charPos));
                // No answer for this position: the dictionary's first reading stays.
                if (found == predictions.end())
                    continue;
                // Replaced in place, so the segment indices of the remaining targets still hold.
                segmentation.segments[target.segmentIdx] = g2pTextSegment(Segment::Kind::bopomofoOverride,
                    MandarinPolyphoneCatalog::toneNumbered(found->second));
            }
        } catch (const platform::CancellationError&) {
            // Cancellation has to leave phonemize and not end in the fallback below, so it is
            // caught ahead of the general handler.
            throw;
        } catch (const std::exception& error) {
            // Segments not yet replaced still hold their dictionary reading, so the text can be
            // written without the model.
            logger().warning(std::string("g2pW disambiguation failed (") + error.what() + ") \u2014 falling back to dict pick");
        }
    }

    std::string out;
    std::vector<Syllable> group;
    for (const auto& segment : segmentation.segments) {
        switch (segment.kind) {
        case Segment::Kind::pinyin:
            // Nothing is written yet: neighbouring pinyin and lexicon segments fill one group, so
            // erhua and tone changes reach across word borders.
            for (const auto& reading : segment.readings)
                group.push_back(MandarinPinyinNormalizer::fromToneMarks(reading));
            break;
        case Segment::Kind::syllables:
            group.insert(group.end(), segment.syllables.begin(), segment.syllables.end());
            break;
        case Segment::Kind::punctuation:
        case Segment::Kind::literal:
        case Segment::Kind::bopomofoOverride:
            // The syllables collected so far come before this text and must be written first. An
            // override also ends the group, so tone changes do not reach across it.
            emitG2PSyllables(group, out);
            out += segment.text;
            break;
        }
    }
    // Text that ends in syllables has no later segment to flush them.
    emitG2PSyllables(group, out);
    if (out.empty())
        throw KokoroAneError::inputProcessingFailed("Mandarin G2P produced no phonemes for input '" + std::string(text) + "'");
    return out;
}

} // namespace zerrant

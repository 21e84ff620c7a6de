/*
 * Turns a text into a list of chunks, each with an estimated code count and a pause length.
 * chunk() is the full path: it trims, splits into sentences, merges short neighbours, and passes
 * each merged text to chunkSentence, which cuts only what is over the limit. Each cutting stage is
 * coarser in meaning than the next, so words are separated only when clause marks and conjunctions
 * were not enough. Sizes are compared as estimated codes, not characters, so the same text may be
 * cut differently for another language. The functions share constants but no mutable state.
 */
#include "ZerrantAudio/TTS/Magpie/MagpieChunker.h"

#include "Platform/Text/CharacterProperties.h"
#include "Platform/Text/SentenceBreaks.h"
#include "Platform/Text/TextCase.h"
#include "Platform/Text/UnicodeText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace zerrant::MagpieChunker {

namespace {

// A text with its character count, so merged texts are never recounted.
struct CountedText {
    std::string text;
    int64_t characters = 0;
};

// Rounds up, so a fraction counts as a whole code. At factor 2.3, 95 characters give 218.5 and so
// 219, which fits the limit of 220; 96 give 220.8 and so 221, which does not.
int64_t estimateForCount(int64_t characters, double factor)
{
    return static_cast<int64_t>(std::ceil(factor * static_cast<double>(characters)));
}

CountedText countedText(std::string text)
{
    const auto characters = static_cast<int64_t>(platform::characterCount(text));
    return {std::move(text), characters};
}

// The extra 1 is the joining space: texts of 12 and 7 characters give 20.
CountedText joinedText(const CountedText& a, const CountedText& b) { return {a.text + " " + b.text, a.characters + 1 + b.characters}; }

// Tabs too: a chunk is never blank.
bool magpieIsTrimmed(char32_t c) { return platform::isSeparator(c) || (c >= 0x09 && c <= 0x0D) || c == 0x85; }

// Besides the ASCII marks, these are the em dash, the en dash and the full-width comma, semicolon
// and colon. Each entry is compared with a whole character, so a mark that carries a combining
// sign does not match.
constexpr std::array<std::u32string_view, 8> magpieClauseDelimiters{
    U",", U";", U":", U"\u2014", U"\u2013", U"\uFF0C", U"\uFF1B", U"\uFF1A"};

// The spaces on both sides make these match whole words only: " or " is not found in "order", nor
// at the very start of a clause. Entries must be lower case because the search runs on lower-cased
// text.
constexpr std::array<std::string_view, 10> magpieConjunctions{
    " and ", " but ", " or ", " because ", " however ", " therefore ", " so ", " while ", " although ", " though "};

// Joins the half-open range from..to. An end past the list is clipped and a start past it gives an
// empty string, which matters because splitAtConjunction takes its index from the lower-cased
// text.
std::string magpieJoinCharacters(const std::vector<std::string>& characters, size_t from, size_t to)
{
    std::string text;
    for (size_t i = from; i < to && i < characters.size(); ++i)
        text += characters[i];
    return text;
}

int magpieBarCount(std::string_view word) { return static_cast<int>(std::count(word.begin(), word.end(), '|')); }

} // namespace

// A higher factor means shorter chunks: under the limit of 220, a chunk holds up to 95 characters
// at 2.3, 73 at 3.0 and 31 at 7.0.
double codesPerCharacter(MagpieLanguage language)
{
    switch (language) {
    case MagpieLanguage::vietnamese: return 3.0;
    case MagpieLanguage::mandarin:
    case MagpieLanguage::hindi: return 7.0;
    default: return 2.3;
    }
}

int64_t estimate(std::string_view text, MagpieLanguage language)
{
    return estimateForCount(static_cast<int64_t>(platform::characterCount(text)), codesPerCharacter(language));
}

std::string trimmed(std::string_view text)
{
    const auto points = platform::codePoints(text);
    size_t begin = 0;
    size_t end = points.size();
    while (begin < end && magpieIsTrimmed(points[begin]))
        ++begin;
    while (end > begin && magpieIsTrimmed(points[end - 1]))
        --end;
    // Nothing to cut, so the input is copied as it is, without being rebuilt from code points.
    if (begin == 0 && end == points.size())
        return std::string(text);
    return platform::fromCodePoints(std::u32string_view(points).substr(begin, end - begin));
}

std::vector<std::string> splitSentences(std::string_view text, MagpieLanguage language)
{
    // Indexed by the numeric value of the language, so the entries must follow the order of
    // MagpieLanguage, and a new language needs its own entry here.
    static constexpr std::array<std::string_view, 8> locales{"en", "es", "de", "fr", "it", "vi", "zh_Hans", "hi"};
    std::vector<std::string> result;
    for (const auto& sentence : platform::sentences(text, locales[static_cast<size_t>(language)])) {
        auto piece = trimmed(sentence);
        if (!piece.empty())
            result.push_back(std::move(piece));
    }
    return result;
}

// Works greedily from left to right: each sentence is either added to the last merged text or
// starts a new one, so several short sentences can gather in one entry.
std::vector<std::string> mergeShortSentences(const std::vector<std::string>& sentences, MagpieLanguage language)
{
    const double factor = codesPerCharacter(language);
    std::vector<CountedText> merged;
    for (const auto& sentence : sentences) {
        auto next = countedText(sentence);
        if (!merged.empty()) {
            auto& previous = merged.back();
            const auto ep = estimateForCount(previous.characters, factor);
            const auto es = estimateForCount(next.characters, factor);
            const auto sum = ep + es;
            // Two neighbours join if their sum fits the limit and either one is under 30 or the
            // sum is at most 165. Estimates of 195 and 20 join, as do 100 and 60; 100 and 80 stay
            // apart because both are long enough, and 210 and 20 because 230 is too much.
            // chunkSentence measures the joined text again, space included.
            if (sum <= maxCodesPerChunk && (ep < minCodesPerChunk || es < minCodesPerChunk || sum <= 165)) {
                previous = joinedText(previous, next);
                continue;
            }
        }
        merged.push_back(std::move(next));
    }
    std::vector<std::string> result;
    result.reserve(merged.size());
    for (auto& entry : merged)
        result.push_back(std::move(entry.text));
    return result;
}

// Makes at most one cut, at the conjunction that leaves the most even halves. A piece may
// therefore still be over the limit, which chunkSentence checks afterwards.
std::vector<std::string> splitAtConjunction(const std::string& clause)
{
    const auto lower = platform::lowercased(clause);
    // Character index at every character boundary of the lower-cased text.
    const auto lowerCharacters = platform::characters(lower);
    // Maps byte offsets, which find() returns, to character indices. Offsets inside a character
    // stay -1, and the extra last slot serves a match that ends at the end of the text.
    std::vector<int64_t> characterAtByte(lower.size() + 1, -1);
    size_t byte = 0;
    for (size_t i = 0; i < lowerCharacters.size(); ++i) {
        characterAtByte[byte] = static_cast<int64_t>(i);
        byte += lowerCharacters[i].size();
    }
    characterAtByte[lower.size()] = static_cast<int64_t>(lowerCharacters.size());
    const auto total = static_cast<int64_t>(lowerCharacters.size());

    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    int64_t bestStart = -1;
    for (const auto conjunction : magpieConjunctions) {
        for (size_t at = lower.find(conjunction); at != std::string::npos; at = lower.find(conjunction, at + conjunction.size())) {
            const auto start = characterAtByte[at];
            const auto end = characterAtByte[at + conjunction.size()];
            if (start < 0 || end < 0)
                continue; // inside a character: no occurrence of the word
            // Compares the characters before the match with those after it. In "a and b" the match
            // covers characters 1 to 6 of 7, so one character lies on each side and the distance
            // is 0.
            const auto distance = std::llabs(start - (total - end));
            // The strict comparison keeps the first candidate on a tie, so the order of
            // magpieConjunctions decides, then the earlier position.
            if (distance < bestDistance) {
                bestDistance = distance;
                bestStart = start;
            }
        }
    }
    if (bestStart < 0)
        return {clause};
    // The original text is cut, not the lower-cased one, so the pieces keep their capitals. The
    // cut falls on the space before the conjunction, which trimming removes: "a and b" gives "a"
    // and "and b".
    const auto characters = platform::characters(clause);
    std::vector<std::string> pieces;
    for (auto piece : {trimmed(magpieJoinCharacters(characters, 0, static_cast<size_t>(bestStart))),
             trimmed(magpieJoinCharacters(characters, static_cast<size_t>(bestStart), characters.size()))})
        if (!piece.empty())
            pieces.push_back(std::move(piece));
    return pieces;
}

std::vector<std::string> splitAtWords(const std::string& piece, double codesPerCharacter)
{
    // Words, with an override span |…| held together as one. Bars pair in
    // order, one by one, as the override parser pairs them: a bar opens a
    // span only when a later bar closes it, so a lone last bar is part of
    // its word and glues nothing to it.
    std::vector<CountedText> words;
    const auto pieceWords = platform::splitAtWhitespace(piece);
    int barsLeft = magpieBarCount(piece);
    bool insideSpan = false;
    for (const auto& word : pieceWords) {
        auto next = countedText(word);
        // Read before the word's own bars are counted, so the word with the closing bar still
        // joins its span. In "a |b c| d", the bar in "|b" opens a span as one more bar follows,
        // "c|" joins it and closes it, and "d" stands alone.
        const bool joins = insideSpan;
        for (const char c : next.text) {
            if (c != '|')
                continue;
            --barsLeft;
            insideSpan = insideSpan ? false : barsLeft > 0;
        }
        if (joins)
            words.back() = joinedText(words.back(), next);
        else
            words.push_back(std::move(next));
    }
    std::vector<CountedText> result;
    CountedText current;
    int64_t running = 0;
    for (const auto& word : words) {
        // Each word pays for one space and is rounded up by itself, so the running sum is never
        // below the estimate of the joined text.
        const auto cost = estimateForCount(word.characters + 1, codesPerCharacter);
        // A new piece starts when the sum would pass 220. At factor 2.3 a five-letter word costs
        // 14, so fifteen words make 210 and the sixteenth, at 224, opens the next piece. A single
        // word over the limit is kept whole as its own piece.
        if (running + cost >= maxCodesPerChunk + 1 && !current.text.empty()) {
            result.push_back(std::move(current));
            // A moved-from string has no guaranteed content, so it is reset before the next test
            // for empty text.
            current = {};
            running = 0;
        }
        current = current.text.empty() ? word : joinedText(current, word);
        running += cost;
    }
    if (!current.text.empty())
        result.push_back(std::move(current));
    if (result.size() >= 2) {
        // A short last piece joins the one before when the joined text, its
        // space included, still fits.
        auto joined = joinedText(result[result.size() - 2], result.back());
        const auto last = estimateForCount(result.back().characters, codesPerCharacter);
        if (last < minCodesPerChunk && estimateForCount(joined.characters, codesPerCharacter) <= maxCodesPerChunk) {
            result[result.size() - 2] = std::move(joined);
            result.pop_back();
        }
    }
    std::vector<std::string> texts;
    for (auto& entry : result)
        texts.push_back(trimmed(entry.text));
    return texts;
}

// The pause depends on the last character alone. A chunk ending in a dash, or in a closing quote
// after a full stop, gets the default 100 ms.
MagpieTextChunk makeChunk(std::string text, int64_t estimatedCodes)
{
    const auto characters = platform::characters(text);
    const std::string last = characters.empty() ? std::string() : characters.back();
    int64_t pause = defaultPauseMs;
    if (last == "\u3002" || last == "\uFF1F" || last == "\uFF01" || last == "." || last == "?" || last == "!")
        pause = sentencePauseMs;
    else if (last == "," || last == ";" || last == ":" || last == "\uFF0C" || last == "\uFF1B" || last == "\uFF1A")
        pause = clausePauseMs;
    return {std::move(text), estimatedCodes, pause};
}

std::vector<MagpieTextChunk> chunkSentence(const std::string& sentence, MagpieLanguage language)
{
    const double factor = codesPerCharacter(language);
    const auto whole = countedText(sentence);
    const auto wholeEstimate = estimateForCount(whole.characters, factor);
    if (wholeEstimate <= maxCodesPerChunk)
        return {makeChunk(sentence, wholeEstimate)};

    std::vector<std::string> pieces;
    std::string current;
    for (const auto& character : platform::characters(sentence)) {
        // The mark is added before the test, so it ends the clause it closes and makeChunk can
        // still choose the pause from it.
        current += character;
        const auto points = platform::codePoints(character);
        if (std::find(magpieClauseDelimiters.begin(), magpieClauseDelimiters.end(), std::u32string_view(points)) != magpieClauseDelimiters.end()) {
            auto clause = trimmed(current);
            if (!clause.empty())
                pieces.push_back(std::move(clause));
            current.clear();
        }
    }
    if (auto clause = trimmed(current); !clause.empty())
        pieces.push_back(std::move(clause));

    // Applies a splitter only to pieces over the limit and copies the others in order. The flag is
    // false as soon as one resulting part is still too long, which tells the caller that a finer
    // splitter is needed.
    const auto refine = [&](const std::vector<std::string>& input, auto&& split) {
        std::vector<std::string> output;
        bool allFit = true;
        for (const auto& piece : input) {
            if (estimateForCount(static_cast<int64_t>(platform::characterCount(piece)), factor) <= maxCodesPerChunk) {
                output.push_back(piece);
                continue;
            }
            for (auto& part : split(piece)) {
                allFit = allFit && estimateForCount(static_cast<int64_t>(platform::characterCount(part)), factor) <= maxCodesPerChunk;
                output.push_back(std::move(part));
            }
        }
        return std::pair(output, allFit);
    };
    const bool clausesFit = std::all_of(pieces.begin(), pieces.end(), [&](const std::string& piece) {
        return estimateForCount(static_cast<int64_t>(platform::characterCount(piece)), factor) <= maxCodesPerChunk;
    });
    // Once a sentence is over the limit, its clauses are not merged again, even if two of them
    // would fit together.
    if (!clausesFit) {
        auto [afterConjunctions, fit] = refine(pieces, [](const std::string& piece) { return splitAtConjunction(piece); });
        pieces = std::move(afterConjunctions);
        if (!fit)
            pieces = refine(pieces, [&](const std::string& piece) { return splitAtWords(piece, factor); }).first;
    }
    std::vector<MagpieTextChunk> chunks;
    for (auto& piece : pieces) {
        // Measured in its own statement because the next one moves the text away.
        const auto codes = estimateForCount(static_cast<int64_t>(platform::characterCount(piece)), factor);
        chunks.push_back(makeChunk(std::move(piece), codes));
    }
    return chunks;
}

// Blank input returns before any sentence splitting. Chunks come out in reading order, since each
// stage keeps the order of its input.
std::vector<MagpieTextChunk> chunk(std::string_view text, MagpieLanguage language)
{
    const auto whole = trimmed(text);
    if (whole.empty())
        return {};
    const auto sentences = splitSentences(whole, language);
    std::vector<MagpieTextChunk> chunks;
    for (const auto& sentence : mergeShortSentences(sentences, language))
        for (auto& piece : chunkSentence(sentence, language))
            chunks.push_back(std::move(piece));
    return chunks;
}

} // namespace zerrant::MagpieChunker

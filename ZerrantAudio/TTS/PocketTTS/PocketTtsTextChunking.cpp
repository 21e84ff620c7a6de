/*
 * Cuts text into chunks that fit a token budget, readies each chunk for the tokenizer and turns
 * token ids into embedding rows. chunkText goes from coarse to fine, from the whole text to
 * sentences, clauses and words, one level deeper only where a piece is still too long, and then
 * merges neighbours that fit together. Chunks keep their text as cut; prepareText is applied to
 * them later and relies on isMidSentence to leave continuations without a new capital or final
 * period.
 */
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsTextChunking.h"

#include "ZerrantAudio/TTS/PocketTTS/PocketTtsSynthesizerLog.h"
#include "ZerrantAudio/TTS/PocketTTS/SentencePieceTokenizer.h"

#include "Platform/Text/Regex.h"
#include "Platform/Text/TextCase.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Values/Utf8.h"

#include <algorithm>
#include <set>

namespace zerrant::PocketTtsSynthesizer {

namespace {

// Entries are lowercase and lack the final period, because periodEndsSentence brings a word into
// that form before the lookup. New entries must follow suit or they never match.
const std::set<std::string, std::less<>>& englishAbbreviations()
{
    static const std::set<std::string, std::less<>> words {"dr", "mr", "mrs", "ms", "prof", "sr", "jr", "st", "vs", "etc", "inc", "ltd",
        "co", "corp", "dept", "univ", "govt", "approx", "avg", "est", "gen", "gov", "hon", "sgt", "cpl", "pvt", "capt", "lt", "col", "maj",
        "cmdr", "adm", "rev", "sen", "rep"};
    return words;
}

// Replaces the English list instead of adding to it, so words valid in both languages, such as
// "dr" and "etc", stand in both.
const std::set<std::string, std::less<>>& frenchAbbreviations()
{
    static const std::set<std::string, std::less<>> words {"m", "mm", "mme", "mmes", "mlle", "mlles", "mtre", "mtres", "dr", "drs", "pr",
        "prs", "me", "mes", "st", "ste", "sts", "stes", "etc", "cf", "ibid", "op", "cit", "ndlr", "nb", "p", "pp", "vol", "chap", "tome",
        "fig", "av", "bd", "bld", "rte", "no", "nos"};
    return words;
}

// Copies the stretches between matches in one pass and does not search inserted text again, so
// `to` may contain `from`. `from` must not be empty: it would match at `start` each time and the
// loop would not advance.
void replaceAll(std::string& text, std::string_view from, std::string_view to)
{
    if (text.find(from) == std::string::npos)
        return;
    std::string replaced;
    size_t start = 0;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
        replaced.append(text, start, at - start).append(to);
        start = at + from.size();
    }
    replaced.append(text, start, std::string::npos);
    text = std::move(replaced);
}

// Runs in chunkText and again in prepareText. The second pass changes nothing, since no
// replacement produces a character that is itself replaced.
std::string normalizedQuotes(std::string text, PocketTtsLanguage language)
{
    replaceAll(text, "\u2018", "'");
    replaceAll(text, "\u2019", "'");
    replaceAll(text, "\u201C", "\"");
    replaceAll(text, "\u201D", "\"");
    if (language == PocketTtsLanguage::french24L) {
        replaceAll(text, "\u00AB", "\"");
        replaceAll(text, "\u00BB", "\"");
        // Word splitting knows only the plain space, so a no-break space would otherwise glue two
        // words into one.
        replaceAll(text, "\u00A0", " ");
        replaceAll(text, "\u202F", " ");
    }
    return text;
}

int64_t tokenCount(std::string_view text, const SentencePieceTokenizer& tokenizer)
{
    // An empty text counts as 0 without asking the tokenizer, so it fits any budget that is not
    // negative.
    return text.empty() ? 0 : int64_t(tokenizer.encode(text).size());
}

// Runs of spaces give no empty words: "a  b" yields "a" and "b". Only the plain space separates,
// so a tab or newline stays inside a word.
std::vector<std::string> spaceSeparatedWords(std::string_view text)
{
    std::vector<std::string> words;
    size_t start = 0;
    while (start <= text.size()) {
        // min() turns npos into the text size, so the last word ends there and `start` then moves
        // past the end, which stops the loop.
        const size_t end = std::min(text.find(' ', start), text.size());
        if (end > start)
            words.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

std::string joined(const std::vector<std::string>& words, size_t from = 0, size_t to = std::string::npos)
{
    std::string text;
    for (size_t i = from; i < std::min(to, words.size()); ++i)
        text += (i > from ? " " : "") + words[i];
    return text;
}

// Judges a character by its first code point, so an "e" followed by a combining accent counts as
// "e". An empty string gives 0.
char32_t firstScalar(std::string_view character)
{
    const auto scalars = platform::codePoints(character);
    return scalars.empty() ? 0 : scalars.front();
}

bool isNumberCharacter(std::string_view character) { return platform::isNumeric(firstScalar(character)); }

bool isUpperCaseCharacter(std::string_view character)
{
    // The second test excludes characters without case: "3" equals its uppercase form, but its
    // lowercase form too.
    return platform::uppercased(character) == character && platform::lowercased(character) != character;
}

// Whether a "." just appended to `sentence` ends it.
bool periodEndsSentence(const std::string& sentence, const std::string* next, PocketTtsLanguage language)
{
    std::string trimmed = platform::trimmingHorizontalWhitespace(sentence);
    if (trimmed.ends_with('.'))
        trimmed.pop_back();
    const size_t space = trimmed.rfind(' ');
    const std::string lastWord = space == std::string::npos ? trimmed : trimmed.substr(space + 1);
    const auto& abbreviations = language == PocketTtsLanguage::french24L ? frenchAbbreviations() : englishAbbreviations();
    if (abbreviations.contains(platform::lowercased(lastWord)))
        return false;
    // A single capital is taken for an initial, as in "J. Smith".
    if (platform::characterCount(lastWord) == 1 && isUpperCaseCharacter(lastWord))
        return false;
    // `next` directly follows the period, so "3.14" stays whole, while "in 2020. 5 men" is cut
    // because a space comes next. It is null at the end of the text.
    if (next && isNumberCharacter(*next))
        return false;
    return true;
}

// A piece that trims to nothing is dropped, so the sentence and clause splitters can return an
// empty list, which their callers handle.
void addTrimmed(std::vector<std::string>& pieces, const std::string& piece)
{
    auto trimmed = platform::trimmingHorizontalWhitespace(piece);
    if (!trimmed.empty())
        pieces.push_back(std::move(trimmed));
}

} // namespace

// The closing mark stays with its sentence, and whatever follows the last mark becomes a sentence
// too: "Hi! Bye" gives "Hi!" and "Bye".
std::vector<std::string> splitSentences(std::string_view text, PocketTtsLanguage language)
{
    const auto characters = platform::characters(text);
    std::vector<std::string> sentences;
    std::string current;
    for (size_t i = 0; i < characters.size(); ++i) {
        const auto& character = characters[i];
        current += character;
        bool ends = character == "!" || character == "?";
        if (character == ".")
            ends = periodEndsSentence(current, i + 1 < characters.size() ? &characters[i + 1] : nullptr, language);
        if (ends) {
            addTrimmed(sentences, current);
            current.clear();
        }
    }
    addTrimmed(sentences, current);
    return sentences;
}

std::vector<std::string> splitClauses(std::string_view text)
{
    const auto characters = platform::characters(text);
    std::vector<std::string> clauses;
    std::string current;
    for (size_t i = 0; i < characters.size(); ++i) {
        const auto& character = characters[i];
        current += character;
        bool ends = character == ";" || character == ":";
        // A comma between two digits belongs to a number, so "1,000" stays whole while "one, two"
        // is cut after the comma.
        if (character == ",")
            ends = !(i > 0 && i + 1 < characters.size() && isNumberCharacter(characters[i - 1]) && isNumberCharacter(characters[i + 1]));
        if (ends) {
            addTrimmed(clauses, current);
            current.clear();
        }
    }
    addTrimmed(clauses, current);
    return clauses;
}

std::vector<std::string> splitByWords(std::string_view text, const SentencePieceTokenizer& tokenizer, int64_t maxTokensPerChunk)
{
    const auto words = spaceSeparatedWords(text);
    // A single word cannot be divided further and is returned even when it exceeds the budget.
    if (words.size() < 2)
        return {std::string(text)};
    std::vector<std::vector<std::string>> pieces;
    std::vector<std::string> current;
    for (const auto& word : words) {
        auto candidate = current;
        candidate.push_back(word);
        // The first word is taken without counting, so no piece is empty and a word above the
        // budget still gets through as a piece of its own.
        if (current.empty() || tokenCount(joined(candidate), tokenizer) <= maxTokensPerChunk) {
            current = std::move(candidate);
        } else {
            pieces.push_back(std::move(current));
            current = {word};
        }
    }
    if (!current.empty())
        pieces.push_back(std::move(current));
    // Avoids a last piece of one word by borrowing from the piece before: [a b c] [d] becomes [a
    // b] [c d]. The donor must have more than one word, or it would be left empty.
    if (pieces.size() >= 2 && pieces.back().size() == 1 && pieces[pieces.size() - 2].size() > 1) {
        auto& before = pieces[pieces.size() - 2];
        pieces.back().insert(pieces.back().begin(), before.back());
        before.pop_back();
    }
    std::vector<std::string> result;
    for (const auto& piece : pieces)
        result.push_back(joined(piece));
    return result;
}

std::vector<std::string> splitLongSentence(std::string_view sentence, const SentencePieceTokenizer& tokenizer,
    int64_t maxTokensPerChunk)
{
    const auto clauses = splitClauses(sentence);
    if (clauses.empty())
        return {std::string(sentence)};
    std::vector<std::string> result;
    std::string current;
    for (const auto& clause : clauses) {
        // Clauses are packed greedily: each joins the current piece while the joined text, counted
        // afresh, stays within the budget.
        const std::string candidate = current.empty() ? clause : current + " " + clause;
        if (tokenCount(candidate, tokenizer) <= maxTokensPerChunk) {
            current = candidate;
            continue;
        }
        if (!current.empty())
            result.push_back(current);
        // If `current` was empty, the candidate was this same clause, so the count fails again and
        // the clause is split by words.
        if (tokenCount(clause, tokenizer) <= maxTokensPerChunk) {
            current = clause;
        } else {
            for (auto& piece : splitByWords(clause, tokenizer, maxTokensPerChunk))
                result.push_back(std::move(piece));
            // Its text was pushed above; keeping it would emit it twice. The next clause therefore
            // starts a new piece instead of joining the last group of words.
            current.clear();
        }
    }
    if (!current.empty())
        result.push_back(current);
    if (result.empty())
        return {std::string(sentence)};
    return result;
}

std::vector<TextChunk> chunkText(std::string_view text, const SentencePieceTokenizer& tokenizer, int64_t maxTokensPerChunk,
    PocketTtsLanguage language)
{
    const std::string t = normalizedQuotes(platform::trimmingWhitespace(platform::decodeLossy(text)), language);
    // A text within the budget stays one chunk however many sentences it has. An empty text
    // normally leaves here too.
    if (tokenCount(t, tokenizer) <= maxTokensPerChunk)
        return {{t, false}};
    std::vector<TextChunk> chunks;
    for (const auto& sentence : splitSentences(t, language)) {
        if (tokenCount(sentence, tokenizer) > maxTokensPerChunk) {
            const auto pieces = splitLongSentence(sentence, tokenizer, maxTokensPerChunk);
            // Only the first piece opens the sentence; the later ones are flagged so that
            // prepareText does not capitalise them.
            for (size_t i = 0; i < pieces.size(); ++i)
                chunks.push_back({pieces[i], i > 0});
        } else {
            chunks.push_back({sentence, false});
        }
    }
    // Also guards chunks.front() below, which needs at least one element.
    if (chunks.empty())
        return {{t, false}};
    std::vector<TextChunk> merged;
    TextChunk current = chunks.front();
    for (size_t i = 1; i < chunks.size(); ++i) {
        const std::string joinedText = current.text + " " + chunks[i].text;
        // Only chunks with equal flags merge, since prepareText treats a chunk as wholly one kind
        // or the other. With a budget of 50, sentences of 20, 20 and 30 tokens become two chunks
        // if the first two joined count about 40.
        if (chunks[i].isMidSentence == current.isMidSentence && tokenCount(joinedText, tokenizer) <= maxTokensPerChunk) {
            current.text = joinedText;
        } else {
            merged.push_back(std::move(current));
            current = chunks[i];
        }
    }
    // `current` still holds the last chunk here, so the result has at least one entry.
    merged.push_back(std::move(current));
    return merged;
}

// "hello there," loses its comma and gains a capital and a period; with 2 words it comes back as
// eight spaces plus "Hello there." and the count 3. Mid-sentence, only quotes and whitespace are
// changed.
std::pair<std::string, int> prepareText(std::string_view text, bool isMidSentence, PocketTtsLanguage language)
{
    static const auto whiteSpaceRun = platform::Regex::compile("\\s+");
    std::string prepared = normalizedQuotes(platform::trimmingWhitespace(platform::decodeLossy(text)), language);
    prepared = whiteSpaceRun->replaceAll(prepared, " ");
    if (!isMidSentence) {
        while (!prepared.empty() && (prepared.back() == ',' || prepared.back() == ';' || prepared.back() == ':'))
            prepared.pop_back();
        prepared = platform::trimmingHorizontalWhitespace(prepared);
        if (!prepared.empty()) {
            const auto characters = platform::characters(prepared);
            // substr skips the old first character by its length in bytes, which can exceed 1: "é"
            // takes 2. A text that opens with a digit or a quote is left as it is.
            if (platform::isLetter(firstScalar(characters.front())))
                prepared = platform::uppercasedFirstCharacter(prepared) + prepared.substr(characters.front().size());
            // Looking at one byte is enough, because no byte of a longer UTF-8 character equals an
            // ASCII mark.
            const char last = prepared.back();
            if (last != '.' && last != '!' && last != '?')
                prepared += '.';
        }
    }
    const auto words = spaceSeparatedWords(prepared);
    // Words are counted before the padding is added. An empty text has 0 words and takes this path
    // as well.
    if (!isMidSentence && words.size() < 5)
        return {"        " + prepared, 3};
    return {prepared, 1};
}

int64_t estimateMaxFrames(std::string_view text)
{
    // At 80 ms a frame, 12.5 frames last one second, so this allows a second per word plus two.
    // Three words give 5 × 12.5 = 62.5, cut to 62; an empty text gets 25.
    return int64_t((double(spaceSeparatedWords(text).size()) + 2.0) * 12.5);
}

std::vector<std::vector<float>> embedTokens(std::span<const int64_t> ids, std::span<const float> table)
{
    // Integer division ignores an incomplete row at the end of the table.
    const int64_t vocabulary = int64_t(table.size() / 1024);
    std::vector<std::vector<float>> rows;
    rows.reserve(ids.size());
    for (const int64_t id : ids) {
        int64_t row = id;
        if (id < 0 || id >= vocabulary) {
            logger().warning("Token ID " + std::to_string(id) + " out of range [0, " + std::to_string(vocabulary) + "), clamping");
            // With 4000 rows, id 4000 becomes 3999 and -1 becomes 0. The inner max keeps the upper
            // bound at 0 for an empty table, as std::clamp requires bounds in order.
            row = std::clamp<int64_t>(id, 0, std::max<int64_t>(vocabulary - 1, 0));
        }
        // An empty table has no row to copy, so the id gets zeros and the result still has one row
        // per id.
        if (vocabulary == 0) {
            rows.emplace_back(1024, 0.0f);
            continue;
        }
        const auto start = table.begin() + row * 1024;
        // Copies the 1024 values, so the rows do not depend on the table afterwards.
        rows.emplace_back(start, start + 1024);
    }
    return rows;
}

} // namespace zerrant::PocketTtsSynthesizer

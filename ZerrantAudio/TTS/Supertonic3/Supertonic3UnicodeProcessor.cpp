/*
 * Prepares text for the models: it cuts long input into chunks, normalises each one, wraps it in
 * language tags and maps its code points to ids. Chunking goes from paragraphs to sentences,
 * clauses and words, moving to a finer level only for a piece that is too long. Normalising,
 * tagging and measuring all rest on cleanedSupertonicText, so encodedLength() counts the same
 * string that encode() turns into ids. encode() pads every row to a fixed width and returns a mask
 * beside the ids. The indexer table is the only state, and it is read-only.
 */
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3UnicodeProcessor.h"

#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Constants.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Error.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3MultiArray.h"

#include "Platform/Text/CompatibilityDecomposed.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/TextCase.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Values/Utf8.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

namespace zerrant {

namespace {

const platform::Regex* supertonicPattern(int which)
{
    // Compiled once; a pattern that does not compile leaves its step out.
    static const std::array<std::optional<platform::Regex>, 4> patterns{
        platform::Regex::compile(R"(\n\s*\n)"),
        platform::Regex::compile(R"(([.!?])\s+)"),
        platform::Regex::compile(R"(\s+)"),
        platform::Regex::compile(R"re([.!?;:,'"\u201C\u201D\u2018\u2019)\]}…。」』】〉》›»]$)re"),
    };
    // The index is one of the enumerators below. The pointer refers to the static array, so it
    // stays valid between calls.
    const auto& pattern = patterns[static_cast<size_t>(which)];
    return pattern ? &*pattern : nullptr;
}
// These values index the pattern array above, so the two must keep the same order.
enum {
    supertonicParagraphBreak = 0,
    supertonicSentenceEnd = 1,
    supertonicWhiteSpaceRun = 2,
    supertonicEndPunctuation = 3
};

void supertonicReplaceEveryOccurrence(std::string& text, std::string_view from, std::string_view to)
{
    // A single pass from left to right that does not look again at what it has inserted: replacing
    // " ," by "," in "a  ," leaves "a ,". `from` must not be empty, or the search would never
    // advance.
    std::string result;
    size_t start = 0;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
        result.append(text, start, at - start).append(to);
        start = at + from.size();
    }
    // Each match moves start past `from`, so 0 means there was none and the text can stay as it
    // is.
    if (start == 0)
        return;
    result.append(text, start);
    text = std::move(result);
}

bool isSupertonicEmoji(char32_t c)
{
    static constexpr std::pair<char32_t, char32_t> ranges[] = {
        {0x1F300, 0x1F64F},
        {0x1F680, 0x1F6FF},
        {0x1F700, 0x1F7FF},
        {0x1F800, 0x1F9FF},
        {0x1FA00, 0x1FAFF},
        {0x2600, 0x26FF},
        {0x2700, 0x27BF},
        {0x1F1E6, 0x1F1FF},
    };
    return std::any_of(std::begin(ranges), std::end(ranges),
        [c](const auto& range) { return c >= range.first && c <= range.second; });
}

std::string supertonicRemoveEmoji(std::string_view text)
{
    // Works on whole code points, as the emoji ranges could not be matched against single UTF-8
    // bytes.
    auto points = platform::codePoints(text);
    std::erase_if(points, isSupertonicEmoji);
    return platform::fromCodePoints(points);
}

std::vector<std::string> supertonicSplitParagraphs(const std::string& text)
{
    const auto* pattern = supertonicPattern(supertonicParagraphBreak);
    if (!pattern)
        return {text};
    // "A\n \nB" gives "A" and "B". A break at the very end leaves an empty last piece, which is
    // dropped.
    auto pieces = pattern->split(text);
    if (pieces.size() > 1 && pieces.back().empty())
        pieces.pop_back();
    if (pieces.empty())
        return {text};
    return pieces;
}

bool supertonicEndsWithAbbreviation(std::string_view candidate)
{
    static constexpr std::string_view abbreviations[] = {"Dr.", "Mr.", "Mrs.", "Ms.", "Prof.", "Sr.", "Jr.", "St.",
        "Ave.", "Rd.", "Blvd.", "Dept.", "Inc.", "Ltd.", "Co.", "Corp.", "etc.", "vs.", "i.e.", "e.g.", "Ph.D."};
    // A case-sensitive test of the ending, not of a whole word: "revs." also matches "vs.". A
    // match only means that one split is not made.
    return std::any_of(std::begin(abbreviations), std::end(abbreviations),
        [candidate](std::string_view abbreviation) { return candidate.ends_with(abbreviation); });
}

std::vector<std::string> supertonicSplitSentences(const std::string& text)
{
    const auto* pattern = supertonicPattern(supertonicSentenceEnd);
    // When the pattern is unavailable or matching fails, the whole text is returned as one
    // sentence and the finer levels do the cutting.
    const auto matches = pattern ? pattern->byteMatches(text) : std::nullopt;
    if (!matches)
        return {text};
    std::vector<std::string> sentences;
    size_t splitPoint = 0;
    // In "Dr. Lee came. He sat." the first match gives the candidate "Dr.", which is skipped. The
    // second gives "Dr. Lee came.", which is cut off, and "He sat." remains as the rest because no
    // white space follows its full stop.
    for (const auto& match : *matches) {
        const auto whole = *match[0];
        const auto mark = *match[1];
        const auto candidate = platform::trimmingHorizontalWhitespace(
                                   std::string_view(text).substr(splitPoint, whole.offset - splitPoint))
            + text.substr(mark.offset, mark.length);
        // splitPoint stays where it is, so the abbreviation remains part of the sentence that
        // follows it.
        if (supertonicEndsWithAbbreviation(candidate))
            continue;
        // The white space after the mark stays with the sentence, so the pieces together still
        // make up the whole text; the merge trims them later.
        const size_t end = whole.offset + whole.length;
        sentences.push_back(text.substr(splitPoint, end - splitPoint));
        splitPoint = end;
    }
    if (splitPoint < text.size())
        sentences.push_back(text.substr(splitPoint));
    if (sentences.empty())
        return {text};
    return sentences;
}

using SupertonicFinerMerge = void (*)(const std::string&, int64_t, std::vector<std::string>&);

// The greedy merge all three levels share: pieces joined while the chunk
// keeps within maxLength; a piece too long for it goes to the finer level
// when there is one, else becomes a chunk of its own.
void supertonicMergePieces(const std::vector<std::string>& pieces, int64_t maxLength, std::string_view joiner, int64_t joinCost,
    SupertonicFinerMerge finer, std::vector<std::string>& chunks)
{
    std::string current;
    // Emits what has been gathered, if anything, and leaves current empty for the next piece.
    const auto flush = [&] {
        auto trimmed = platform::trimmingWhitespace(current);
        if (!trimmed.empty())
            chunks.push_back(std::move(trimmed));
        current.clear();
    };
    for (const auto& raw : pieces) {
        auto piece = platform::trimmingWhitespace(raw);
        if (piece.empty())
            continue;
        const auto count = static_cast<int64_t>(platform::characterCount(piece));
        if (finer && count > maxLength) {
            // What has been gathered must go out before the finer level adds its own chunks, or
            // the chunks would leave text order.
            flush();
            finer(piece, maxLength, chunks);
        } else if (current.empty()) {
            current = std::move(piece);
        } else if (static_cast<int64_t>(platform::characterCount(current)) + count + joinCost > maxLength) {
            // current is not empty here and was built from trimmed pieces, so it needs neither the
            // trim nor the test in flush().
            chunks.push_back(std::move(current));
            current = std::move(piece);
        } else {
            // joinCost must equal the joiner's length in characters for the limit to hold. With a
            // limit of 10 and a single space, "abcd" and "efghi" come to 4 + 5 + 1 = 10 and are
            // joined; one more character would start a new chunk.
            current.append(joiner).append(piece);
        }
    }
    flush();
}

void supertonicChunkWords(const std::string& text, int64_t maxLength, std::vector<std::string>& chunks)
{
    // The last level: with no finer function, a single word longer than maxLength becomes a chunk
    // above the limit.
    supertonicMergePieces(platform::splitAtWhitespace(text), maxLength, " ", 1, nullptr, chunks);
}

void supertonicChunkClauses(const std::string& text, int64_t maxLength, std::vector<std::string>& chunks)
{
    // The commas are cut out here and put back by the ", " joiner, so "one,two" comes back as
    // "one, two". A comma at which one chunk ends and the next begins is not put back.
    std::vector<std::string> clauses;
    size_t start = 0;
    for (size_t comma = text.find(','); comma != std::string::npos; comma = text.find(',', start)) {
        clauses.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    clauses.push_back(text.substr(start));
    supertonicMergePieces(clauses, maxLength, ", ", 2, supertonicChunkWords, chunks);
}

void supertonicChunkSentences(const std::string& text, int64_t maxLength, std::vector<std::string>& chunks)
{
    // Entry to the three levels: sentences that are too long are passed to the clause level, and
    // clauses that are too long to the word level.
    supertonicMergePieces(supertonicSplitSentences(text), maxLength, " ", 1, supertonicChunkClauses, chunks);
}

void checkSupertonicLanguage(const std::string& language)
{
    // The code must match an entry exactly, including its case.
    const auto& codes = Supertonic3Constants::supportedLanguages();
    if (std::find(codes.begin(), codes.end(), language) == codes.end())
        throw Supertonic3Error::unsupportedLanguage(language);
}

// normalizedText without its emptiness check; empty when nothing is left.
std::string cleanedSupertonicText(std::string_view input, const std::string& language)
{
    // Checked before the text is looked at, so an unsupported language throws even when the text
    // is empty.
    checkSupertonicLanguage(language);
    auto text = supertonicRemoveEmoji(platform::compatibilityDecomposed(platform::decodeLossy(input)));
    // Applied one after another over the whole text, so the order matters. "a_, b" first becomes
    // "a , b" through the "_" entry, and the later " ," entry then makes it "a, b". Double spaces
    // left behind are collapsed further down.
    static constexpr std::pair<std::string_view, std::string_view> replacements[] = {
        {"\u2013", "-"},
        {"\u2011", "-"},
        {"\u2014", "-"},
        {"_", " "},
        {"\u201C", "\""},
        {"\u201D", "\""},
        {"\u2018", "'"},
        {"\u2019", "'"},
        {"\u00B4", "'"},
        {"`", "'"},
        {"[", " "},
        {"]", " "},
        {"|", " "},
        {"/", " "},
        {"#", " "},
        {"\u2192", " "},
        {"\u2190", " "},
        // Removed characters.
        {"\u2665", ""},
        {"\u2606", ""},
        {"\u2661", ""},
        {"\u00A9", ""},
        {"\\", ""},
        // Phrases.
        {"@", " at "},
        {"e.g.,", "for example, "},
        {"i.e.,", "that is, "},
        // No space before punctuation; each occurrence once.
        {" ,", ","},
        {" .", "."},
        {" !", "!"},
        {" ?", "?"},
        {" ;", ";"},
        {" :", ":"},
        {" '", "'"},
    };
    for (const auto& [from, to] : replacements)
        supertonicReplaceEveryOccurrence(text, from, to);
    static constexpr std::pair<std::string_view, std::string_view> collapsed[] = {
        {"\"\"", "\""},
        {"''", "'"},
        {"``", "`"},
    };
    // Repeated because one pass only halves a run: four quotation marks become two, then one. Each
    // pass shortens the text, so the loop ends.
    for (const auto& [doubled, single] : collapsed)
        while (text.find(doubled) != std::string::npos)
            supertonicReplaceEveryOccurrence(text, doubled, single);
    // Comes after the replacements, since many of them insert spaces; the trim that follows
    // removes one left at either end.
    if (const auto* spaces = supertonicPattern(supertonicWhiteSpaceRun))
        text = spaces->replaceAll(text, " ");
    text = platform::trimmingWhitespace(text);
    // Must come before the closing mark is added, or a text with nothing to speak would turn into
    // a lone full stop.
    if (text.empty())
        return text;
    // "Hello" becomes "Hello.", while "Hello!" stays as it is.
    if (const auto* ending = supertonicPattern(supertonicEndPunctuation); ending && !ending->search(text))
        text += ".";
    return text;
}

std::string supertonicTagged(const std::string& normalized, const std::string& language)
{
    // A two-letter code adds nine characters, four in front and five behind, and these count
    // towards the encoded length.
    return "<" + language + ">" + normalized + "</" + language + ">";
}

} // namespace

Supertonic3UnicodeProcessor::Supertonic3UnicodeProcessor(std::vector<int64_t> indexer)
    : indexer_(std::make_shared<const std::vector<int64_t>>(std::move(indexer)))
{
}

std::vector<std::string> Supertonic3UnicodeProcessor::chunkText(std::string_view input, int64_t maxLength)
{
    const auto text = platform::trimmingWhitespace(platform::decodeLossy(input));
    std::vector<std::string> chunks;
    if (text.empty())
        return chunks;
    for (const auto& raw : supertonicSplitParagraphs(text)) {
        auto paragraph = platform::trimmingWhitespace(raw);
        if (paragraph.empty())
            continue;
        // A paragraph that fits is a chunk of its own; short neighbouring paragraphs are not
        // merged. Length is counted in characters of the raw text, so the normalised and tagged
        // form can be longer, and encodedLength() is the one to measure that.
        if (static_cast<int64_t>(platform::characterCount(paragraph)) <= maxLength)
            chunks.push_back(std::move(paragraph));
        else
            supertonicChunkSentences(paragraph, maxLength, chunks);
    }
    return chunks;
}

std::string Supertonic3UnicodeProcessor::normalizedText(std::string_view text, const std::string& language)
{
    auto normalized = cleanedSupertonicText(text, language);
    if (normalized.empty())
        throw Supertonic3Error::emptyText();
    return normalized;
}

std::string Supertonic3UnicodeProcessor::taggedText(std::string_view text, const std::string& language)
{
    return supertonicTagged(normalizedText(text, language), language);
}

std::optional<int64_t> Supertonic3UnicodeProcessor::encodedLength(std::string_view text, const std::string& language)
{
    const auto normalized = cleanedSupertonicText(text, language);
    // Unlike normalizedText(), this reports text with nothing to speak as an absent value instead
    // of throwing; an unsupported language still throws.
    if (normalized.empty())
        return std::nullopt;
    // "Hi" in "en" becomes "<en>Hi.</en>", which counts 4 + 3 + 5 = 12.
    return static_cast<int64_t>(platform::codePoints(supertonicTagged(normalized, language)).size());
}

std::vector<std::vector<float>> Supertonic3UnicodeProcessor::textMask(std::span<const int64_t> lengths, int64_t maxLength)
{
    const auto flat = Supertonic3MultiArray::makeLatentMask(lengths, maxLength);
    // Clamped in the same way as in makeLatentMask, so the row boundaries fall where that function
    // put them.
    const auto width = static_cast<ptrdiff_t>(std::max<int64_t>(maxLength, 0));
    std::vector<std::vector<float>> rows;
    rows.reserve(lengths.size());
    for (size_t b = 0; b < lengths.size(); ++b)
        rows.emplace_back(flat.begin() + static_cast<ptrdiff_t>(b) * width, flat.begin() + static_cast<ptrdiff_t>(b + 1) * width);
    return rows;
}

Supertonic3UnicodeProcessor::Encoded Supertonic3UnicodeProcessor::encode(
    const std::vector<std::string>& texts, const std::vector<std::string>& languages) const
{
    if (texts.size() != languages.size())
        throw Supertonic3Error::inferenceFailed("encode",
            "texts and languages differ in length (" + std::to_string(texts.size()) + " and "
                + std::to_string(languages.size()) + ")");
    constexpr auto width = Supertonic3Constants::maxTextLength;
    std::vector<std::u32string> tagged;
    tagged.reserve(texts.size());
    // Every text is normalised and tagged before any row is built, so one empty text or
    // unsupported language fails the whole batch.
    for (size_t i = 0; i < texts.size(); ++i)
        tagged.push_back(platform::codePoints(taggedText(texts[i], languages[i])));

    Encoded encoded;
    std::vector<int64_t> lengths;
    const auto& table = *indexer_;
    for (const auto& points : tagged) {
        // Code points beyond the width are left out, the closing tag among them, so callers that
        // need the whole text must keep encodedLength() within the width.
        const auto length = std::min<int64_t>(static_cast<int64_t>(points.size()), width);
        std::vector<int64_t> ids(static_cast<size_t>(width), 0);
        for (int64_t p = 0; p < length; ++p) {
            const auto value = static_cast<size_t>(points[static_cast<size_t>(p)]);
            // A code point beyond the end of the table gets -1, while padding keeps 0. A 12-point
            // text thus has 12 looked-up ids followed by zeros, and its mask has 12 ones.
            ids[static_cast<size_t>(p)] = value < table.size() ? table[value] : -1;
        }
        encoded.textIds.push_back(std::move(ids));
        lengths.push_back(length);
    }
    // Each mask row is wrapped in a list of one, giving batch, 1, width, the layout the
    // synthesizer passes on as {1, 1, n}.
    for (auto& row : textMask(lengths, width))
        encoded.textMask.push_back({std::move(row)});
    return encoded;
}

} // namespace zerrant

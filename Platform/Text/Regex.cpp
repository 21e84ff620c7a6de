/*
 * Runs ICU regular expressions over text held in two ways. Some functions convert UTF-8 to a
 * UTF-16 string and turn their results back, while byteMatches and matchAt read the UTF-8 bytes in
 * place, so that positions come out as byte offsets. Each call makes its own matcher from the
 * shared pattern, which keeps the state of a match out of the Regex object. ICU reports failure
 * through a status, and every function turns a failed status into its own fallback result instead
 * of throwing.
 */
#include "Platform/Text/Regex.h"

#include "Platform/Text/IcuString.h"

#include <unicode/regex.h>
#include <unicode/utext.h>

#include <algorithm>

namespace platform {

using icutext::unicode;
using icutext::utf8;

// Held through a shared_ptr to const, so copies of a Regex share one compiled pattern and ICU's
// types stay out of the header.
struct Regex::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

// Puts a backslash before each byte found in `special`. Going byte by byte suits UTF-8, since the
// callers' special characters are ASCII and no byte of a multi-byte sequence is. With "." special,
// "a.b" becomes "a\.b".
std::string escaped(std::string_view text, std::string_view special)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        if (special.find(c) != std::string_view::npos)
            out += '\\';
        out += c;
    }
    return out;
}

// UTF-8 text as ICU reads it in place: native indexes are byte offsets.
struct Utf8Text {
    // Null when ICU could not open the text; callers test this before they hand it to a matcher.
    UText* text = nullptr;
    explicit Utf8Text(std::string_view bytes)
    {
        UErrorCode status = U_ZERO_ERROR;
        // The UText points into `bytes` without copying them, so the caller's text must outlive
        // this object.
        text = utext_openUTF8(nullptr, bytes.data(), static_cast<int64_t>(bytes.size()), &status);
        if (U_FAILURE(status))
            text = nullptr;
    }
    ~Utf8Text()
    {
        if (text)
            utext_close(text);
    }
    // A copy would close the same UText a second time.
    Utf8Text(const Utf8Text&) = delete;
    Utf8Text& operator=(const Utf8Text&) = delete;
};

// Reads the groups of the match the matcher has just made. It must follow a successful find or
// lookingAt, since ICU otherwise sets an error, which gives none here.
std::optional<Regex::ByteMatch> currentByteMatch(icu::RegexMatcher& matcher)
{
    UErrorCode status = U_ZERO_ERROR;
    const int32_t groups = matcher.groupCount();
    Regex::ByteMatch match;
    match.reserve(static_cast<size_t>(groups) + 1);
    for (int32_t group = 0; group <= groups; ++group) {
        const int64_t start = matcher.start64(group, status);
        const int64_t end = matcher.end64(group, status);
        if (U_FAILURE(status))
            return std::nullopt;
        // ICU gives -1 for a group that took no part. Matching "(a)|(b)" against "b" gives the
        // range 0 long 1, then none, then 0 long 1 again.
        if (start < 0)
            match.emplace_back(std::nullopt);
        else
            match.emplace_back(Regex::ByteRange{static_cast<size_t>(start), static_cast<size_t>(end - start)});
    }
    return match;
}

} // namespace

std::optional<Regex> Regex::compile(std::string_view pattern, Options options)
{
    uint32_t flags = 0;
    if (options.caseInsensitive)
        flags |= UREGEX_CASE_INSENSITIVE;
    if (options.literal)
        flags |= UREGEX_LITERAL;
    if (options.multiline)
        flags |= UREGEX_MULTILINE;
    if (options.dotMatchesLineEnds)
        flags |= UREGEX_DOTALL;
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(unicode(pattern), flags, parseError, status));
    if (U_FAILURE(status) || !compiled)
        return std::nullopt;
    auto holder = std::make_shared<Compiled>();
    holder->pattern = std::move(compiled);
    return Regex(std::move(holder));
}

std::string Regex::escapedPattern(std::string_view text)
{
    // Every ASCII character that has a meaning in ICU pattern syntax; spaces
    // stay literal because free-spacing mode is never turned on.
    return escaped(text, "\\^$.|?*+()[]{}-#&~");
}

// These two characters are the ones with a meaning in an ICU replacement, so "$5" becomes "\$5"
// and is not read as group 5.
std::string Regex::escapedTemplate(std::string_view text)
{
    return escaped(text, "\\$");
}

// When ICU fails, for instance because a match is replaced by a reference to a group the pattern
// lacks, the text comes back unchanged.
std::string Regex::replaceAll(std::string_view text, std::string_view replacement) const
{
    UErrorCode status = U_ZERO_ERROR;
    auto input = unicode(text);
    // The matcher refers to `input` instead of copying it, so the converted string has to be a
    // named local that outlives the matcher.
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(input, status));
    if (U_FAILURE(status))
        return std::string(text);
    auto result = matcher->replaceAll(unicode(replacement), status);
    if (U_FAILURE(status))
        return std::string(text);
    return utf8(result);
}

bool Regex::search(std::string_view text) const
{
    UErrorCode status = U_ZERO_ERROR;
    auto input = unicode(text);
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(input, status));
    // A search the engine gives up on counts as no match.
    return U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status);
}

std::optional<std::string> Regex::firstMatchGroup(std::string_view text, int group) const
{
    UErrorCode status = U_ZERO_ERROR;
    auto input = unicode(text);
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(input, status));
    if (U_FAILURE(status) || !matcher->find(status) || U_FAILURE(status))
        return std::nullopt;
    if (group > matcher->groupCount())
        return std::nullopt;
    // Asked before the text is taken, because ICU returns an empty string for a group that took no
    // part. So "(a)?b" on "b" gives none for group 1, while "(a*)b" gives "". A negative group
    // number fails here too.
    if (matcher->start(group, status) < 0 || U_FAILURE(status))
        return std::nullopt;
    auto value = matcher->group(group, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return utf8(value);
}

// Cuts out the text between one match's end and the next one's start. Splitting "a,,b" at ","
// finds matches at 1 and 2 and gives "a", "" and "b".
std::vector<std::string> Regex::split(std::string_view text) const
{
    UErrorCode status = U_ZERO_ERROR;
    const auto input = unicode(text);
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(input, status));
    if (U_FAILURE(status))
        return {std::string(text)};
    std::vector<std::string> pieces;
    int32_t pieceStart = 0;
    while (matcher->find(status) && U_SUCCESS(status)) {
        const int32_t start = matcher->start(status);
        const int32_t end = matcher->end(status);
        if (U_FAILURE(status))
            break;
        pieces.push_back(utf8(icu::UnicodeString(input, pieceStart, start - pieceStart)));
        pieceStart = end;
    }
    // What follows the last match, or the whole text without one. If the engine fails part way,
    // everything not yet cut ends up in this piece.
    pieces.push_back(utf8(icu::UnicodeString(input, pieceStart)));
    return pieces;
}

std::vector<Regex::Match> Regex::matches(std::u16string_view text) const
{
    // This constructor makes a read-only alias of the caller's buffer, so nothing is copied;
    // `false` says that the buffer need not end in a NUL.
    const icu::UnicodeString input(false, text.data(), static_cast<int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(input, status));
    if (U_FAILURE(status))
        return {};
    std::vector<Match> found;
    const int32_t groups = matcher->groupCount();
    // An engine failure ends the loop, and the matches found so far are returned, unlike in
    // byteMatches.
    while (matcher->find(status) && U_SUCCESS(status)) {
        Match match;
        match.reserve(static_cast<size_t>(groups) + 1);
        for (int32_t group = 0; group <= groups; ++group) {
            const int32_t start = matcher->start(group, status);
            const int32_t end = matcher->end(group, status);
            if (U_FAILURE(status) || start < 0)
                match.emplace_back(std::nullopt);
            else
                match.emplace_back(Range{start, end - start});
        }
        found.push_back(std::move(match));
    }
    return found;
}

std::optional<std::vector<Regex::ByteMatch>> Regex::byteMatches(std::string_view text) const
{
    Utf8Text input(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(status));
    if (!input.text || U_FAILURE(status))
        return std::nullopt;
    // Only reset gives this matcher its input, so it comes before any search.
    matcher->reset(input.text);
    std::vector<ByteMatch> found;
    while (matcher->find(status)) {
        auto match = currentByteMatch(*matcher);
        if (!match)
            return std::nullopt;
        found.push_back(std::move(*match));
    }
    // find returns false both at the end of the text and on failure; the status tells them apart,
    // and a partial list is never returned.
    if (U_FAILURE(status))
        return std::nullopt;
    return found;
}

Regex::Attempt Regex::matchAt(std::string_view text, size_t start, size_t end) const
{
    // An `end` beyond the text means the end of the text; a `start` beyond that is reported as no
    // match, not as an engine failure.
    end = std::min(end, text.size());
    if (start > end)
        return {};
    Utf8Text input(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(status));
    if (!input.text || U_FAILURE(status))
        return {std::nullopt, true};
    matcher->reset(input.text);
    // With ICU's default bounds, ^ and $ match at the edges of the region, and look-around cannot
    // see past them.
    matcher->region(static_cast<int64_t>(start), static_cast<int64_t>(end), status);
    if (U_FAILURE(status))
        return {std::nullopt, true};
    // lookingAt ties the match to the region's start but lets it stop before the end. With "a+" on
    // "baac", start 1 and end 4, the match has offset 1 and length 2, counted from the start of
    // the whole text.
    const bool found = matcher->lookingAt(status);
    if (U_FAILURE(status))
        return {std::nullopt, true};
    if (!found)
        return {};
    auto match = currentByteMatch(*matcher);
    if (!match)
        return {std::nullopt, true};
    return {std::move(match), false};
}

Regex::Regex(std::shared_ptr<const Compiled> compiled)
    : compiled_(std::move(compiled))
{
}

Regex::Regex(const Regex&) = default;
Regex& Regex::operator=(const Regex&) = default;
// A moved-from Regex holds no pattern and must not be used for matching until another is assigned
// to it.
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;
Regex::~Regex() = default;

} // namespace platform

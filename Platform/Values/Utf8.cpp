/*
 * Checks, repairs and produces UTF-8. utf8SequenceAt holds the rules for one sequence, and both
 * the validity check and the lossy decoders walk the text with it, so they agree on what is
 * ill-formed. Its sign tells the two outcomes apart and its magnitude is how far to advance, which
 * is never zero, so the walks always end.
 */
#include "Platform/Values/Utf8.h"

namespace platform {
namespace {

int sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    // Continuation bytes (80 to BF) cannot lead, C0 and C1 could only begin overlong forms, and F5
    // upwards would exceed U+10FFFF.
    return 0;
}

// The range the second byte of a sequence must lie in (excludes overlong
// forms and surrogates).
bool secondByteValid(unsigned char lead, unsigned char second)
{
    if (lead == 0xE0)
        return second >= 0xA0 && second <= 0xBF;
    if (lead == 0xED)
        return second >= 0x80 && second <= 0x9F;
    if (lead == 0xF0)
        return second >= 0x90 && second <= 0xBF;
    if (lead == 0xF4)
        return second >= 0x80 && second <= 0x8F;
    return second >= 0x80 && second <= 0xBF;
}

} // namespace

int utf8SequenceAt(std::string_view text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = sequenceLength(lead);
    if (length == 0)
        return -1;
    // On failure, k counts the bytes that were still acceptable. E2 82 at the end of the text
    // gives -2, while E0 80 gives -1 because the second byte is already out of range; the 80 is
    // then judged on its own.
    for (int k = 1; k < length; ++k) {
        if (i + k >= text.size())
            return -k;
        const auto byte = static_cast<unsigned char>(text[i + k]);
        const bool ok = k == 1 ? secondByteValid(lead, byte) : (byte >= 0x80 && byte <= 0xBF);
        if (!ok)
            return -k;
    }
    return length;
}

bool isValidUtf8(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const int length = utf8SequenceAt(bytes, i);
        if (length < 0)
            return false;
        i += std::size_t(length);
    }
    return true;
}

namespace {

std::string decodedLossily(std::string_view bytes, bool replaceNul)
{
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const int length = utf8SequenceAt(bytes, i);
        // This test comes first because NUL is a well-formed one-byte sequence that the next
        // branch would copy.
        if (replaceNul && bytes[i] == '\0') {
            text += "\xEF\xBF\xBD";
            ++i;
        } else if (length > 0) {
            text.append(bytes.substr(i, std::size_t(length)));
            i += std::size_t(length);
        } else {
            text += "\xEF\xBF\xBD";
            i += std::size_t(-length);
        }
    }
    return text;
}

} // namespace

std::string decodeLossy(std::string_view bytes) { return decodedLossily(bytes, false); }

std::string decodeLossyWithoutNul(std::string_view bytes) { return decodedLossily(bytes, true); }

void appendUtf8(std::string& out, char32_t codePoint)
{
    // Each continuation byte carries six bits and the lead byte the rest: U+20AC becomes E2 82 AC.
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

} // namespace platform

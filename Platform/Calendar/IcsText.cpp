/*
 * Prepares calendar text for libical and feeds it to the parser in bounded chunks. saneText() has
 * to run first, because parseComponents() checks neither for NULs nor for line length. The parser
 * pulls its input through nextChunk(), which moves a LineSource position over the caller's text
 * without copying the whole.
 */
#include "Platform/Calendar/IcsText.h"

#include "Platform/Calendar/IcsCalendar.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Values/Utf8.h"

#include <algorithm>
#include <cstring>

namespace platform::ics {

namespace {

constexpr std::size_t maxLineBytes = 64 * 1024;

void refuseLongLines(std::string_view text)
{
    std::size_t number = 1;
    for (std::size_t lineStart = 0; lineStart < text.size(); ++number) {
        const std::size_t end = std::min(text.find('\n', lineStart), text.size());
        // The newline is not counted, so a line of exactly 65536 bytes passes and one of 65537
        // throws.
        if (end - lineStart > maxLineBytes)
            throw IcsCalendarError("The calendar file has a line longer than " + std::to_string(maxLineBytes / 1024)
                                   + " KiB (line " + std::to_string(number) + ")");
        lineStart = end + 1;
    }
}

// The library's own string reader looks for the next line end from its
// position on every chunk it hands out, which takes quadratic time on a long
// line; this one looks only within the chunk.
struct LineSource {
    std::string_view text;
    std::size_t position = 0;
};

char* nextChunk(char* out, std::size_t size, void* data)
{
    LineSource& source = *static_cast<LineSource*>(data);
    if (source.position >= source.text.size() || size < 2)
        return nullptr;
    const char* begin = source.text.data() + source.position;
    // One byte of the buffer is kept for the NUL: with size 80, a line of 200 bytes goes out as
    // 79, 79 and 42, and only the last chunk ends in the newline.
    std::size_t length = std::min(source.text.size() - source.position, size - 1);
    if (const void* newline = std::memchr(begin, '\n', length))
        length = static_cast<std::size_t>(static_cast<const char*>(newline) - begin) + 1;
    std::memcpy(out, begin, length);
    out[length] = '\0';
    source.position += length;
    return out;
}

} // namespace

std::string saneText(std::string_view text)
{
    std::string sane = decodeLossy(text);
    // The replacement holds no NUL, so searching again from the same place moves on. It turns one
    // byte into three, which is why the line check comes after.
    for (std::size_t at = sane.find('\0'); at != std::string::npos; at = sane.find('\0', at))
        sane.replace(at, 1, "\xEF\xBF\xBD");
    refuseLongLines(sane);
    return sane;
}

icalcomponent* parseComponents(std::string_view text)
{
    icalparser* parser = icalparser_new();
    if (!parser)
        return nullptr;
    LineSource source{text};
    icalparser_set_gen_data(parser, &source);
    icalcomponent* root = icalparser_parse(parser, nextChunk);
    icalparser_free(parser);
    return root;
}

} // namespace platform::ics

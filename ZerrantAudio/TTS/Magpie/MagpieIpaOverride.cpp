/*
 * Splits text in one pass, collecting characters in a buffer that each bar closes as plain text or
 * as IPA tokens.
 */
#include "ZerrantAudio/TTS/Magpie/MagpieIpaOverride.h"

#include "Platform/Text/UnicodeText.h"

namespace zerrant::MagpieIpaOverride {

std::vector<Segment> parse(std::string_view text)
{
    std::vector<Segment> segments;
    // Without a bar the text is one plain segment, and empty text gives none.
    if (text.find('|') == std::string_view::npos) {
        if (!text.empty())
            segments.push_back(Segment::plain(std::string(text)));
        return segments;
    }
    std::string buffer;
    bool inside = false;
    for (const auto& character : platform::characters(text)) {
        if (character != "|") {
            buffer += character;
            continue;
        }
        if (!inside) {
            if (!buffer.empty())
                segments.push_back(Segment::plain(buffer));
            inside = true;
        } else {
            // A pair holding only whitespace yields nothing: "a| |b" becomes plain "a" and plain
            // "b".
            auto tokens = platform::splitAtWhitespace(buffer);
            if (!tokens.empty())
                segments.push_back(Segment::ipa(std::move(tokens)));
            inside = false;
        }
        buffer.clear();
    }
    // The opening bar was consumed, so it is put back: "a|b" gives "a" and "|b".
    if (inside)
        segments.push_back(Segment::plain("|" + buffer));
    else if (!buffer.empty())
        segments.push_back(Segment::plain(buffer));
    return segments;
}

} // namespace zerrant::MagpieIpaOverride

#include "VondrelCore/Markdown/InlineMarkup.h"

#include "Platform/Text/MarkdownParser.h"
#include "Platform/Values/Utf8.h"

#include <cstdint>

namespace vondrel {

namespace {

// The parser reads whole documents. To keep it to inline syntax, every line
// it sees starts with a no-break space, so no line can open a block (a
// heading, list item, quote, fence, indented code, or a break between
// paragraphs): the text is one paragraph. The space is white space to the
// emphasis rules, like the start of a line. A line ending in spaces or tabs
// gets one at its end too, so that they are text and not a line-break mark.
// The added characters map to no unit of the text and are never shown.
constexpr std::string_view shield = "\xC2\xA0";

// The UTF-8 form of the text with, for each byte, the unit of the text it
// comes from (-1 for a shield).
struct Source {
    std::string bytes;
    std::vector<int64_t> units;

    void add(std::string_view piece, int64_t unit)
    {
        bytes += piece;
        units.insert(units.end(), piece.size(), unit);
    }
    void addShield() { add(shield, -1); }
    bool endsInBlank() const { return !bytes.empty() && (bytes.back() == ' ' || bytes.back() == '\t'); }
};

using platform::appendUtf8;

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c < 0xE000; }
bool isLineBreak(char16_t c) { return c == u'\n' || c == u'\r'; }

std::optional<Source> shieldedSource(std::u16string_view text)
{
    Source source;
    bool atLineStart = true;
    for (size_t i = 0; i < text.size();) {
        char32_t c = text[i];
        size_t length = 1;
        if (isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            c = 0x10000 + ((static_cast<char32_t>(text[i]) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            length = 2;
        } else if (isHighSurrogate(text[i]) || isLowSurrogate(text[i])) {
            return std::nullopt;
        }
        if (isLineBreak(text[i])) {
            if (atLineStart || source.endsInBlank())
                source.addShield();
            atLineStart = !(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n');
        } else if (atLineStart) {
            source.addShield();
            atLineStart = false;
        }
        std::string piece;
        appendUtf8(piece, c);
        source.add(piece, static_cast<int64_t>(i));
        i += length;
    }
    if (source.endsInBlank())
        source.addShield();
    return source;
}

class Reader {
public:
    Reader(std::u16string_view text, const Source& source)
        : text_(text)
        , source_(source)
    {
        markup_.units.resize(text.size());
    }

    bool read()
    {
        using Parser = platform::MarkdownParser;
        const Parser::Events events{
            .enterSpan = [this](Parser::Span span, std::string_view target) { enter(span, target); },
            .leaveSpan = [this](Parser::Span span) { leave(span); },
            .text = [this](std::string_view text, std::optional<size_t> offset) { show(offset, text.size()); },
        };
        if (!Parser::parse(source_.bytes, events, {.html = false, .strikethrough = true}))
            return false;
        // Line breaks are white space as written, never a mark.
        for (size_t i = 0; i < text_.size(); ++i)
            if (isLineBreak(text_[i]) && !markup_.units[i])
                markup_.units[i] = InlineMarkup::Look{};
        return true;
    }

    InlineMarkup take() { return std::move(markup_); }

private:
    using Span = platform::MarkdownParser::Span;

    void enter(Span span, std::string_view target)
    {
        switch (span) {
        case Span::emphasis: ++look_.emphasis; break;
        case Span::strong: ++look_.strong; break;
        case Span::strikethrough: ++look_.strikethrough; break;
        case Span::code: ++look_.code; break;
        case Span::link:
            links_.push_back(static_cast<int>(markup_.linkTargets.size()));
            markup_.linkTargets.emplace_back(target);
            break;
        case Span::other: break;
        }
    }

    void leave(Span span)
    {
        switch (span) {
        case Span::emphasis: --look_.emphasis; break;
        case Span::strong: --look_.strong; break;
        case Span::strikethrough: --look_.strikethrough; break;
        case Span::code: --look_.code; break;
        case Span::link:
            if (!links_.empty())
                links_.pop_back();
            break;
        case Span::other: break;
        }
    }

    // Text the parser shows. Only text that lies in the source is the
    // text's own; the parser's own pieces (a line break, a replacement
    // character) are not.
    void show(std::optional<size_t> offset, size_t size)
    {
        if (!offset)
            return;
        const InlineMarkup::Look look{
            .strong = look_.strong > 0,
            .emphasis = look_.emphasis > 0,
            .strikethrough = look_.strikethrough > 0,
            .code = look_.code > 0,
            .link = links_.empty() ? -1 : links_.back(),
        };
        for (size_t byte = *offset; byte < *offset + size; ++byte) {
            const int64_t unit = source_.units[byte];
            if (unit < 0)
                continue;
            markup_.units[static_cast<size_t>(unit)] = look;
            if (isHighSurrogate(text_[static_cast<size_t>(unit)]))
                markup_.units[static_cast<size_t>(unit) + 1] = look;
        }
    }

    struct Depths {
        int strong = 0;
        int emphasis = 0;
        int strikethrough = 0;
        int code = 0;
    };

    std::u16string_view text_;
    const Source& source_;
    InlineMarkup markup_;
    Depths look_;
    std::vector<int> links_;
};

} // namespace

std::optional<InlineMarkup> InlineMarkup::parse(std::u16string_view text)
{
    const auto source = shieldedSource(text);
    if (!source)
        return std::nullopt;
    Reader reader(text, *source);
    if (!reader.read())
        return std::nullopt;
    return reader.take();
}

} // namespace vondrel

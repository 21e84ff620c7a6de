/*
 * Turns md4c's C callbacks into calls on the caller's Events, in document order and while parse()
 * runs. Each callback finds the caller's handlers through the Reading passed as user data, maps
 * md4c's type to the class's own enum and skips a handler that is not set. Nothing is kept once
 * parse() returns.
 */
#include "Platform/Text/MarkdownParser.h"

#include <md4c.h>

namespace platform {

namespace {

// What the callbacks need, handed to them as md4c's user data. It owns neither the text nor the
// handlers, which suffices because md_parse finishes before parse() returns.
struct Reading {
    std::string_view document;
    const MarkdownParser::Events& events;
};

MarkdownParser::Span spanOf(MD_SPANTYPE type)
{
    switch (type) {
    case MD_SPAN_EM: return MarkdownParser::Span::emphasis;
    case MD_SPAN_STRONG: return MarkdownParser::Span::strong;
    case MD_SPAN_DEL: return MarkdownParser::Span::strikethrough;
    case MD_SPAN_CODE: return MarkdownParser::Span::code;
    case MD_SPAN_A: return MarkdownParser::Span::link;
    // Images arrive here too, and as a target is filled in for MD_SPAN_A alone, their address is
    // not passed on.
    default: return MarkdownParser::Span::other;
    }
}

MarkdownParser::Block blockOf(MD_BLOCKTYPE type)
{
    switch (type) {
    case MD_BLOCK_DOC: return MarkdownParser::Block::document;
    case MD_BLOCK_P: return MarkdownParser::Block::paragraph;
    case MD_BLOCK_H: return MarkdownParser::Block::heading;
    case MD_BLOCK_UL: return MarkdownParser::Block::bulletList;
    case MD_BLOCK_OL: return MarkdownParser::Block::orderedList;
    case MD_BLOCK_LI: return MarkdownParser::Block::listItem;
    case MD_BLOCK_HR: return MarkdownParser::Block::rule;
    case MD_BLOCK_QUOTE: return MarkdownParser::Block::quote;
    case MD_BLOCK_CODE: return MarkdownParser::Block::code;
    default: return MarkdownParser::Block::other;
    }
}

} // namespace

bool MarkdownParser::parse(std::string_view document, const Events& events, Options options)
{
    Reading reading{document, events};
    MD_PARSER parser{};
    parser.flags = (options.html ? 0 : MD_FLAG_NOHTML) | (options.strikethrough ? MD_FLAG_STRIKETHROUGH : 0);
    // These lambdas capture nothing, as they must convert to plain C function pointers. Each
    // returns 0 because any other value would make md4c stop parsing.
    parser.enter_block = [](MD_BLOCKTYPE type, void* detail, void* data) {
        const auto& self = *static_cast<const Reading*>(data);
        if (!self.events.enterBlock)
            return 0;
        BlockDetail told;
        // The type decides which struct detail points to, so it is cast only after the type is
        // known; other blocks keep the defaults of BlockDetail.
        if (type == MD_BLOCK_H)
            told.headingLevel = static_cast<int>(static_cast<const MD_BLOCK_H_DETAIL*>(detail)->level);
        else if (type == MD_BLOCK_OL)
            told.firstNumber = static_cast<const MD_BLOCK_OL_DETAIL*>(detail)->start;
        self.events.enterBlock(blockOf(type), told);
        return 0;
    };
    parser.leave_block = [](MD_BLOCKTYPE type, void*, void* data) {
        const auto& self = *static_cast<const Reading*>(data);
        if (self.events.leaveBlock)
            self.events.leaveBlock(blockOf(type));
        return 0;
    };
    parser.enter_span = [](MD_SPANTYPE type, void* detail, void* data) {
        const auto& self = *static_cast<const Reading*>(data);
        if (!self.events.enterSpan)
            return 0;
        std::string_view target;
        if (type == MD_SPAN_A) {
            const MD_ATTRIBUTE& href = static_cast<const MD_SPAN_A_DETAIL*>(detail)->href;
            // The view borrows md4c's memory, so a handler that needs the target after it returns
            // must copy it.
            target = std::string_view(href.text, href.size);
        }
        self.events.enterSpan(spanOf(type), target);
        return 0;
    };
    parser.leave_span = [](MD_SPANTYPE type, void*, void* data) {
        const auto& self = *static_cast<const Reading*>(data);
        if (self.events.leaveSpan)
            self.events.leaveSpan(spanOf(type));
        return 0;
    };
    parser.text = [](MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* data) {
        const auto& self = *static_cast<const Reading*>(data);
        // Without a lineBreak handler, a break falls through to the text handler as the newline
        // md4c supplies for it.
        if ((type == MD_TEXT_BR || type == MD_TEXT_SOFTBR) && self.events.lineBreak) {
            self.events.lineBreak(type == MD_TEXT_BR);
            return 0;
        }
        if (!self.events.text)
            return 0;
        const MD_CHAR* begin = self.document.data();
        // Set when the text lies inside the document: in "a *b*" the text "b" gets offset 3. Text
        // that md4c supplies from its own storage, such as the newline of a break, gets none.
        std::optional<size_t> offset;
        if (text >= begin && text + size <= begin + self.document.size())
            offset = static_cast<size_t>(text - begin);
        self.events.text(std::string_view(text, size), offset);
        return 0;
    };
    // As the callbacks return 0, a false result comes from md4c itself, and events sent before the
    // failure have already reached the caller.
    return md_parse(document.data(), static_cast<MD_SIZE>(document.size()), &parser, &reading) == 0;
}

} // namespace platform

#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace platform {

struct MarkdownOptions {
    // Raw HTML is markup; off, it is shown as text.
    bool html = false;
    // ~text~ and ~~text~~ are struck through.
    bool strikethrough = false;
};

// A CommonMark reader (md4c) that reports a document's blocks, inline spans
// and the text it shows, in document order.
struct MarkdownParser {
    using Options = MarkdownOptions;

    enum class Span {
        emphasis,
        strong,
        strikethrough,
        code,
        link, // inline links and autolinks
        other, // images and the like
    };

    enum class Block {
        document,
        paragraph,
        heading,
        bulletList,
        orderedList,
        listItem,
        rule,
        quote,
        code, // indented or fenced
        other, // raw HTML blocks, tables and the like
    };

    struct BlockDetail {
        int headingLevel = 0; // 1 to 6 for a heading
        unsigned firstNumber = 1; // an ordered list's first item's number
    };

    struct Events {
        // Blocks nest: a list holds items, an item its paragraphs. The items
        // of a tight list hold their text directly, without a paragraph.
        std::function<void(Block block, const BlockDetail& detail)> enterBlock;
        std::function<void(Block block)> leaveBlock;
        // A line break inside a block: `hard` when written as one (two
        // trailing spaces or a backslash), else a soft one that shows as a
        // space. When set, line breaks come here instead of as text.
        std::function<void(bool hard)> lineBreak;
        // `linkTarget` is a link's destination as written; empty for other spans.
        std::function<void(Span span, std::string_view linkTarget)> enterSpan;
        std::function<void(Span span)> leaveSpan;
        // Shown text, with the byte offset where it lies in the document;
        // none for text the parser makes up (a line break, a replacement
        // character).
        std::function<void(std::string_view text, std::optional<size_t> offset)> text;
    };

    // False when the parser fails. Events left empty are not reported.
    static bool parse(std::string_view document, const Events& events, Options options = {});
};

} // namespace platform

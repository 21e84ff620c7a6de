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

// A CommonMark reader (md4c) that reports a document's inline spans and the
// text it shows, in document order. Block structure is read but not reported.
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

    struct Events {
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

#include "VondrelCore/Markdown/InlineMarkdown.h"

#include "VondrelCore/Markdown/MarkdownPatterns.h"

#include <string_view>
#include <vector>

namespace vondrel {

namespace {

// What one UTF-16 unit of the text turns into.
struct Unit {
    bool hidden = false;   // a mark of the syntax, not shown
    bool reserved = false; // taken by a mark or a code span: no other mark may sit here
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool code = false;
    int link = -1;

    bool sameLook(const Unit& other) const
    {
        return bold == other.bold && italic == other.italic && strike == other.strike && code == other.code
            && link == other.link;
    }
};

bool isWellFormed(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return false;
    }
    return true;
}

class Styler {
public:
    explicit Styler(qsizetype length)
        : units_(static_cast<size_t>(length))
    {
    }

    // Hides the marks of `span` and styles its content, unless one of its
    // marks sits where an earlier span already claimed the text: code wins
    // over everything, links over emphasis.
    template <typename Apply>
    bool mark(const DelimitedRange& span, Apply&& apply, bool reserveContent = false)
    {
        const TextRange& full = span.fullRange;
        const TextRange& content = span.contentRange;
        for (int64_t i = full.location; i < full.end(); ++i)
            if (!inside(content, i) && units_[i].reserved)
                return false;
        for (int64_t i = full.location; i < full.end(); ++i) {
            Unit& unit = units_[i];
            if (inside(content, i)) {
                apply(unit);
                unit.reserved = unit.reserved || reserveContent;
            } else {
                unit.hidden = true;
                unit.reserved = true;
            }
        }
        return true;
    }

    const std::vector<Unit>& units() const { return units_; }

private:
    static bool inside(const TextRange& range, int64_t i) { return i >= range.location && i < range.end(); }

    std::vector<Unit> units_;
};

QString css(const Unit& unit, const InlineMarkdown::Style& style)
{
    QString declarations;
    if (unit.bold)
        declarations += QStringLiteral("font-weight:700;");
    if (unit.italic)
        declarations += QStringLiteral("font-style:italic;");
    if (unit.code)
        declarations += QStringLiteral("font-family:'%1';").arg(style.codeFontFamily.toHtmlEscaped());
    if (unit.link >= 0)
        declarations += QStringLiteral("color:%1;").arg(style.linkColor.name());
    if (unit.strike || unit.link >= 0)
        declarations += QStringLiteral("text-decoration:%1%2;")
                            .arg(unit.link >= 0 ? QStringLiteral("underline ") : QString(),
                                 unit.strike ? QStringLiteral("line-through") : QString());
    return declarations;
}

// Escapes a run for HTML; line breaks (LF, CRLF or CR) become <br>.
QString escapedRun(QStringView run)
{
    QString out;
    for (qsizetype i = 0; i < run.size(); ++i) {
        const QChar c = run[i];
        if (c == u'\r') {
            if (i + 1 < run.size() && run[i + 1] == u'\n')
                continue;
            out += QStringLiteral("<br/>");
        } else if (c == u'\n') {
            out += QStringLiteral("<br/>");
        } else if (c == u'&') {
            out += QStringLiteral("&amp;");
        } else if (c == u'<') {
            out += QStringLiteral("&lt;");
        } else if (c == u'>') {
            out += QStringLiteral("&gt;");
        } else if (c == u'"') {
            out += QStringLiteral("&quot;");
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

std::optional<QString> InlineMarkdown::toRichText(QStringView text, const Style& style)
{
    if (!isWellFormed(text))
        return std::nullopt;
    const std::u16string_view view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));

    Styler styler(text.size());
    for (const DelimitedRange& span : MarkdownPatterns::inlineCodeRanges(view))
        styler.mark(span, [](Unit& unit) { unit.code = true; }, true);
    std::vector<QString> targets;
    for (const LinkRange& link : MarkdownPatterns::linkRanges(view)) {
        // The target is part of the link's marks: nothing inside it is styled.
        const int index = static_cast<int>(targets.size());
        if (styler.mark({link.fullRange, link.textRange}, [index](Unit& unit) { unit.link = index; }))
            targets.push_back(QString::fromStdString(link.url));
    }
    for (const DelimitedRange& span : MarkdownPatterns::boldRanges(view))
        styler.mark(span, [](Unit& unit) { unit.bold = true; });
    for (const DelimitedRange& span : MarkdownPatterns::italicRanges(view))
        styler.mark(span, [](Unit& unit) { unit.italic = true; });
    for (const DelimitedRange& span : MarkdownPatterns::strikethroughRanges(view))
        styler.mark(span, [](Unit& unit) { unit.strike = true; });

    // Runs of units that look the same become one element each, so the
    // markup never needs nesting across runs.
    const std::vector<Unit>& units = styler.units();
    QString html = QStringLiteral("<span style=\"white-space:pre-wrap;\">");
    qsizetype i = 0;
    while (i < text.size()) {
        if (units[i].hidden) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < text.size() && !units[end].hidden && units[end].sameLook(units[i]))
            ++end;
        const Unit& look = units[i];
        QString run = escapedRun(text.sliced(i, end - i));
        const QString declarations = css(look, style);
        if (!declarations.isEmpty())
            run = QStringLiteral("<span style=\"%1\">%2</span>").arg(declarations, run);
        if (look.link >= 0)
            run = QStringLiteral("<a href=\"%1\">%2</a>").arg(targets[look.link].toHtmlEscaped(), run);
        html += run;
        i = end;
    }
    html += QStringLiteral("</span>");
    return html;
}

QVariant InlineMarkdown::richText(const QString& text, const QColor& linkColor, const QString& codeFontFamily)
{
    if (auto html = toRichText(text, {linkColor, codeFontFamily}))
        return *html;
    return {};
}

} // namespace vondrel

/*
 * Turns text into Qt rich text by walking the per-unit looks that InlineMarkup::parse returns.
 * Consecutive units with equal looks form a run, which is escaped, given inline CSS and, inside a
 * link, wrapped in an anchor. Units without a look are syntax marks and are left out of the
 * output. The QML entry point forwards to the same conversion and turns a failed parse into an
 * invalid QVariant.
 */
#include "VondrelCore/Markdown/InlineMarkdown.h"

#include "VondrelCore/Markdown/InlineMarkup.h"

#include <string_view>

namespace vondrel {

namespace {

QString css(const InlineMarkup::Look& unit, const InlineMarkdown::Style& style)
{
    QString declarations;
    if (unit.strong)
        declarations += QStringLiteral("font-weight:700;");
    if (unit.emphasis)
        declarations += QStringLiteral("font-style:italic;");
    if (unit.code)
        declarations += QStringLiteral("font-family:'%1';").arg(style.codeFontFamily.toHtmlEscaped());
    if (unit.link >= 0)
        declarations += QStringLiteral("color:%1;").arg(style.linkColor.name());
    // Both decorations go into one declaration, since a second text-decoration would replace the
    // first: a struck link gets "underline line-through".
    if (unit.strikethrough || unit.link >= 0)
        declarations += QStringLiteral("text-decoration:%1%2;")
                            .arg(unit.link >= 0 ? QStringLiteral("underline ") : QString(),
                                unit.strikethrough ? QStringLiteral("line-through") : QString());
    return declarations;
}

// Escapes a run for HTML; line breaks (LF, CRLF or CR) become <br>.
QString escapedRun(QStringView run)
{
    QString out;
    for (qsizetype i = 0; i < run.size(); ++i) {
        const QChar c = run[i];
        if (c == u'\r') {
            // In a CRLF pair the LF writes the break, so the pair gives one <br/> and not two.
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
    const auto markup
        = InlineMarkup::parse(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
    if (!markup)
        return std::nullopt;

    // Runs of units that look the same become one element each, so the
    // markup never needs nesting across runs.
    const auto& units = markup->units;
    // Without pre-wrap, HTML would collapse runs of spaces.
    QString html = QStringLiteral("<span style=\"white-space:pre-wrap;\">");
    qsizetype i = 0;
    while (i < text.size()) {
        if (!units[i]) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        // A mark or a different look ends the run, so "a **b**" gives "a " and a bold "b".
        // Neighbouring links differ in index and stay separate, even with equal targets. Both
        // halves of a surrogate pair carry the same look, so no run splits a character.
        while (end < text.size() && units[end] == units[i])
            ++end;
        const InlineMarkup::Look& look = *units[i];
        QString run = escapedRun(text.sliced(i, end - i));
        const QString declarations = css(look, style);
        if (!declarations.isEmpty())
            run = QStringLiteral("<span style=\"%1\">%2</span>").arg(declarations, run);
        // The anchor goes outside the styled span so that the span's link colour is the innermost
        // and applies to the text.
        if (look.link >= 0)
            run = QStringLiteral("<a href=\"%1\">%2</a>").arg(QString::fromStdString(markup->linkTargets[look.link]).toHtmlEscaped(), run);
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

#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <map>
#include <string_view>

class QTextDocument;

namespace vondrel {

// How formatted Markdown looks: the body's font and colours, and a size per
// heading level in the body font's units (pixels when it is sized in pixels,
// else points). A level without a size keeps the body's size; every heading
// is bold.
struct FormattedMarkdownStyle {
    QFont font;
    QColor textColor = Qt::black;
    // Quotes.
    QColor mutedColor = QColor(0x66, 0x66, 0x66);
    QColor codeBackground = QColor(0xEE, 0xEE, 0xEE);
    QString codeFamily = QStringLiteral("monospace");
    std::map<int, double> headingSizes = {{1, 22}, {2, 18}, {3, 15}};
};

// Replaces `document`'s contents with `markdown` read as CommonMark (the
// program's reading, with ~strikethrough~) and laid out as formatted text:
// headings larger and bold, emphasis, strong emphasis, strikethrough, code
// and links in their looks with their marks gone, bulleted and numbered
// lists (nested ones indented), rules as lines across the page, quotes
// indented in the muted colour and code blocks in the code font on their
// background. A line break within a paragraph stays a line break, as the
// notes editor shows it. HTML and entities stay as written. When the text cannot be read, the document holds it as plain text
// and the result is false.
bool setFormattedMarkdown(QTextDocument& document, std::string_view markdown, const FormattedMarkdownStyle& style);

} // namespace vondrel

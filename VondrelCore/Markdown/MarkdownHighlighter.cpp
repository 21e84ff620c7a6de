#include "VondrelCore/Markdown/MarkdownHighlighter.h"

#include "VondrelCore/Markdown/MarkdownBlockStyle.h"
#include "VondrelCore/Markdown/MarkdownPatterns.h"
#include "VondrelCore/Theme/VondrelFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <limits>
#include <string_view>

namespace vondrel {

namespace {

// A change of more lines than this (a paste, a new text) is left plain
// until the restyle that follows it, rather than styled line by line.
constexpr int kAloneLineLimit = 32;

std::u16string_view utf16(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

QTextCharFormat fontFormat(const QFont& font)
{
    QTextCharFormat format;
    format.setFont(font);
    return format;
}

QTextCharFormat colorFormat(const QColor& color)
{
    QTextCharFormat format;
    format.setForeground(color);
    return format;
}

// The layers of one restyle, each range held to the text by the range rule:
// nothing from the text's end on, and nothing empty.
class LayerList {
public:
    LayerList(MarkdownHighlighter::Styling& styling, int64_t textLength) : styling_(styling), textLength_(textLength) { }

    int look(const QTextCharFormat& format)
    {
        styling_.looks.push_back(format);
        return static_cast<int>(styling_.looks.size()) - 1;
    }

    void add(TextRange range, int look)
    {
        if (range.location < 0 || range.location >= textLength_)
            return;
        range.length = std::min(range.length, textLength_ - range.location);
        if (range.length >= 1)
            styling_.layers.push_back({range, look});
    }

    // The marks before and after a delimited span's content.
    void addMarks(const DelimitedRange& span, int look)
    {
        add({span.fullRange.location, span.contentRange.location - span.fullRange.location}, look);
        add({span.contentRange.end(), span.fullRange.end() - span.contentRange.end()}, look);
    }

private:
    MarkdownHighlighter::Styling& styling_;
    int64_t textLength_;
};

// Bold at `size` design points: the base family's own bold face, else the
// system font's.
QFont boldFont(const QFont& base, bool baseHasBold, qreal size)
{
    QFont font = baseHasBold ? base : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setWeight(QFont::Bold);
    font.setItalic(false);
    return VondrelFonts::sized(font, size);
}

} // namespace

MarkdownHighlighter::Styling MarkdownHighlighter::styling(const QString& text, const Style& style)
{
    Styling styling;
    styling.base.setFont(style.font);
    styling.base.setForeground(style.textColor);
    const std::u16string_view source = utf16(text);
    LayerList list(styling, text.size());

    const qreal baseSize = VondrelFonts::designSize(style.font);
    const bool realBold = hasBoldFace(style.font);
    QFont italic = style.font;
    italic.setItalic(true);
    QFont code = VondrelFonts::sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), baseSize);
    code.setWeight(QFont::Normal);
    QTextCharFormat codeFormat = fontFormat(code);
    codeFormat.setBackground(style.codeBackground);
    const int codeLook = list.look(codeFormat);
    styling.codeBlockLook = codeLook;
    const int muted = list.look(colorFormat(style.mutedColor));

    std::map<int, int> headingLooks;
    for (const HeaderRange& heading : MarkdownPatterns::headerRanges(source)) {
        auto look = headingLooks.find(heading.level);
        if (look == headingLooks.end()) {
            const auto size = style.headingSizes.find(heading.level);
            QTextCharFormat format = fontFormat(boldFont(style.font, realBold,
                size != style.headingSizes.end() ? size->second : baseSize));
            format.setForeground(style.textColor);
            look = headingLooks.emplace(heading.level, list.look(format)).first;
        }
        list.add(heading.fullRange, look->second);
        list.add({heading.fullRange.location, heading.contentRange.location - heading.fullRange.location}, muted);
    }
    for (const DelimitedRange& block : MarkdownPatterns::codeBlockRanges(source)) {
        list.add(block.fullRange, codeLook);
        styling.codeBlocks.push_back(block.fullRange);
    }
    for (const DelimitedRange& span : MarkdownPatterns::inlineCodeRanges(source)) {
        list.add(span.contentRange, codeLook);
        list.add({span.fullRange.location, 1}, muted);
        list.add({span.fullRange.end() - 1, 1}, muted);
    }
    const int bold = list.look(fontFormat(boldFont(style.font, realBold, baseSize)));
    for (const DelimitedRange& span : MarkdownPatterns::boldRanges(source)) {
        list.add(span.contentRange, bold);
        list.addMarks(span, muted);
    }
    const int italicLook = list.look(fontFormat(italic));
    for (const DelimitedRange& span : MarkdownPatterns::italicRanges(source)) {
        list.add(span.contentRange, italicLook);
        list.addMarks(span, muted);
    }
    QTextCharFormat struck;
    struck.setFontStrikeOut(true);
    const int struckLook = list.look(struck);
    for (const DelimitedRange& span : MarkdownPatterns::strikethroughRanges(source)) {
        list.add(span.contentRange, struckLook);
        list.addMarks(span, muted);
    }
    QTextCharFormat link = colorFormat(style.accentColor);
    link.setFontUnderline(true);
    const int linkLook = list.look(link);
    for (const LinkRange& found : MarkdownPatterns::linkRanges(source)) {
        list.add(found.textRange, linkLook);
        list.add({found.fullRange.location, found.textRange.location - found.fullRange.location}, muted);
        list.add({found.textRange.end(), found.urlRange.location - found.textRange.end()}, muted);
        list.add(found.urlRange, muted);
        list.add({found.urlRange.end(), found.fullRange.end() - found.urlRange.end()}, muted);
    }
    for (const auto& markers : {MarkdownPatterns::bulletMarkerRanges(source), MarkdownPatterns::numberedMarkerRanges(source)})
        for (const TextRange& marker : markers)
            list.add(marker, muted);
    return styling;
}

std::vector<QList<QTextLayout::FormatRange>> MarkdownHighlighter::lineFormats(const Styling& styling,
    const std::vector<TextRange>& lines)
{
    // Which layers reach each line, in their order.
    std::vector<std::vector<const Layer*>> reaching(lines.size());
    for (const Layer& layer : styling.layers) {
        auto line = std::partition_point(lines.begin(), lines.end(),
            [&](const TextRange& candidate) { return candidate.end() <= layer.range.location; });
        for (; line != lines.end() && line->location < layer.range.end(); ++line)
            if (line->intersectionLength(layer.range) > 0)
                reaching[static_cast<size_t>(line - lines.begin())].push_back(&layer);
    }

    // Pieces under the same looks in the same order share one merged format.
    std::map<std::vector<int>, QTextCharFormat> merged;
    std::vector<QList<QTextLayout::FormatRange>> formats(lines.size());
    std::vector<int64_t> cuts;
    std::vector<int> looks;
    std::vector<int> previousLooks;
    for (size_t index = 0; index < lines.size(); ++index) {
        const TextRange& line = lines[index];
        if (line.length <= 0)
            continue;
        // Cut the line where any of its layers starts or ends; each piece
        // takes the base and then every layer over it.
        cuts = {line.location, line.end()};
        for (const Layer* layer : reaching[index]) {
            cuts.push_back(std::clamp(layer->range.location, line.location, line.end()));
            cuts.push_back(std::clamp(layer->range.end(), line.location, line.end()));
        }
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        QList<QTextLayout::FormatRange>& pieces = formats[index];
        for (size_t cut = 0; cut + 1 < cuts.size(); ++cut) {
            const TextRange piece{cuts[cut], cuts[cut + 1] - cuts[cut]};
            looks.clear();
            for (const Layer* layer : reaching[index])
                if (layer->range.location <= piece.location && layer->range.end() >= piece.end())
                    looks.push_back(layer->look);
            if (!pieces.isEmpty() && looks == previousLooks) {
                pieces.back().length += static_cast<int>(piece.length);
                continue;
            }
            auto format = merged.find(looks);
            if (format == merged.end()) {
                QTextCharFormat made = styling.base;
                for (int look : looks)
                    made.merge(styling.looks[static_cast<size_t>(look)]);
                format = merged.emplace(looks, made).first;
            }
            pieces.append({static_cast<int>(piece.location - line.location), static_cast<int>(piece.length), format->second});
            previousLooks = looks;
        }
    }
    return formats;
}

bool MarkdownHighlighter::hasBoldFace(const QFont& font)
{
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    // A family without a bold face is made bold by thickening its regular
    // face; the face the font system picks then is not a bold one itself.
    const QFontInfo picked(bold);
    return QFontDatabase::weight(picked.family(), picked.styleName()) >= QFont::DemiBold;
}

bool MarkdownHighlighter::isMarkedEdited(const QTextBlock& block)
{
    const auto* stored = static_cast<const MarkdownBlockStyle*>(block.userData());
    return stored && stored->edited;
}

MarkdownHighlighter::MarkdownHighlighter(QObject* parent) : QSyntaxHighlighter(parent) { }

void MarkdownHighlighter::setTextDocument(QQuickTextDocument* document)
{
    if (document == textDocument_)
        return;
    textDocument_ = document;
    attach(document ? document->textDocument() : nullptr);
    emit textDocumentChanged();
}

void MarkdownHighlighter::attach(QTextDocument* document)
{
    disconnect(changeConnection_);
    // Connected before the base class's own, so each change is known
    // before the base class asks for the changed lines' highlight.
    if (document) {
        // A document reports its changes only once it has a layout.
        document->documentLayout();
        changeConnection_ = connect(document, &QTextDocument::contentsChange, this,
            [this](int position, int, int charsAdded) { noteChange(position, charsAdded); });
    }
    // The whole-document highlight the base class asks for on attaching
    // waits for restyle().
    changedLines_ = std::numeric_limits<int>::max();
    setDocument(document);
}

void MarkdownHighlighter::noteChange(int position, int charsAdded)
{
    const QTextDocument* document = this->document();
    changedLines_ = document->findBlock(position + charsAdded).blockNumber() - document->findBlock(position).blockNumber() + 1;
}

void MarkdownHighlighter::setStyle(Style style)
{
    style_ = std::move(style);
    emit styleChanged();
}

QList<int> MarkdownHighlighter::editedLines() const
{
    return {style_.editedLines.begin(), style_.editedLines.end()};
}

void MarkdownHighlighter::setEditedLines(const QList<int>& lines)
{
    change(style_.editedLines, std::set<int>(lines.begin(), lines.end()));
}

void MarkdownHighlighter::restyle()
{
    QTextDocument* document = this->document();
    if (!document || document->isEmpty())
        return;
    QString text = document->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    std::vector<TextRange> lines;
    lines.reserve(static_cast<size_t>(document->blockCount()));
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        lines.push_back({block.position(), block.length() - 1});

    const Styling styled = styling(text, style_);
    const std::vector<QList<QTextLayout::FormatRange>> formats = lineFormats(styled, lines);

    // The formats go onto the blocks' layouts directly and the changed span
    // is laid out again once, as one batch: the base class's own whole
    // highlight would lay the rest of the document out again after each line.
    int dirtyFrom = -1;
    int dirtyTo = -1;
    auto codeBlock = styled.codeBlocks.begin();
    size_t index = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next(), ++index) {
        while (codeBlock != styled.codeBlocks.end() && codeBlock->end() <= lines[index].location)
            ++codeBlock;
        auto* fresh = new MarkdownBlockStyle;
        fresh->text = block.text();
        fresh->formats = formats[index];
        fresh->edited = style_.editedLines.count(static_cast<int>(index)) > 0;
        fresh->inCodeBlock = codeBlock != styled.codeBlocks.end() && codeBlock->location <= lines[index].location;
        if (block.layout()->formats() != fresh->formats) {
            block.layout()->setFormats(fresh->formats);
            if (dirtyFrom < 0)
                dirtyFrom = block.position();
            dirtyTo = block.position() + block.length();
        }
        block.setUserData(fresh);
    }
    if (dirtyFrom >= 0) {
        // An edit block that edits nothing: closing it tells the views of
        // the document (a text field) that its look changed, as the base
        // class's own highlight does.
        QTextCursor batch(document);
        batch.beginEditBlock();
        document->markContentsDirty(dirtyFrom, dirtyTo - dirtyFrom);
        batch.endEditBlock();
    }
    ++restyleCount_;
    emit restyled();
}

void MarkdownHighlighter::highlightBlock(const QString& text)
{
    const auto* stored = static_cast<const MarkdownBlockStyle*>(currentBlockUserData());
    if (stored && stored->text == text) {
        for (const QTextLayout::FormatRange& range : stored->formats)
            setFormat(range.start, range.length, range.format);
        return;
    }
    if (changedLines_ > kAloneLineLimit)
        return;
    styleAlone(text, stored && stored->edited, stored && stored->inCodeBlock);
}

void MarkdownHighlighter::styleAlone(const QString& text, bool edited, bool inCodeBlock)
{
    Styling styled = styling(text, style_);
    if (inCodeBlock)
        styled.layers.insert(styled.layers.begin(), Layer{{0, text.size()}, styled.codeBlockLook});
    auto* fresh = new MarkdownBlockStyle;
    fresh->text = text;
    fresh->formats = lineFormats(styled, {{0, text.size()}}).front();
    fresh->edited = edited;
    fresh->inCodeBlock = inCodeBlock;
    for (const QTextLayout::FormatRange& range : fresh->formats)
        setFormat(range.start, range.length, range.format);
    setCurrentBlockUserData(fresh);
}

} // namespace vondrel

/*
 * Turns Markdown into a formatted QTextDocument. The parser reports blocks, spans and text as
 * events, and a Writer answers them by moving one cursor forward through the document. Block
 * events start text blocks and track list and quote nesting, span events only change counters, and
 * text is inserted with the format that this state adds up to. The order of events therefore
 * matters: each enter must be matched by its leave. If parsing fails, the source is shown as plain
 * text.
 */
#include "VondrelCore/Markdown/FormattedMarkdown.h"

#include "Platform/Text/MarkdownParser.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLength>
#include <QTextList>

#include <vector>

namespace vondrel {

namespace {

using Parser = platform::MarkdownParser;

// The indent of one list or quote level, in the body font's units.
constexpr double kIndent = 20;

// Holds the state of one pass over one document, so a new parse needs a new Writer. It refers to
// the style without copying it, and the style must outlive it.
class Writer {
public:
    Writer(QTextDocument& document, const FormattedMarkdownStyle& style)
        : cursor_(&document)
        , style_(style)
    {
        // Leaves a single empty block, which startBlock counts on for the first block it writes.
        document.clear();
        document.setDefaultFont(style.font);
    }

    // The callbacks capture this, so the returned events must not be used after the Writer is
    // gone.
    Parser::Events events()
    {
        return {
            .enterBlock = [this](Parser::Block block, const Parser::BlockDetail& detail) { enter(block, detail); },
            .leaveBlock = [this](Parser::Block block) { leave(block); },
            // A line break stays one, soft or hard: the notes are read line
            // by line, as they were typed.
            .lineBreak = [this](bool) { insert(QString(QChar::LineSeparator)); },
            .enterSpan = [this](Parser::Span span, std::string_view target) { enterSpan(span, target); },
            .leaveSpan = [this](Parser::Span span) { leaveSpan(span); },
            .text = [this](std::string_view text, std::optional<size_t>) { insert(QString::fromUtf8(text.data(), qsizetype(text.size()))); },
        };
    }

private:
    // A bulleted level is a text list, which draws its markers; a numbered
    // one writes its numbers, since a text list here always counts from 1.
    struct ListLevel {
        bool numbered = false;
        QTextListFormat::Style style = QTextListFormat::ListDisc;
        int nextNumber = 1;
        // Null until the level's first bulleted item creates the list.
        QTextList* list = nullptr;
    };

    QTextCharFormat bodyFormat() const
    {
        QTextCharFormat format;
        format.setFont(style_.font, QTextCharFormat::FontPropertiesAll);
        // The colour is chosen when a block starts, so text in a quote is muted at any depth above
        // 0.
        format.setForeground(quoteDepth_ > 0 ? style_.mutedColor : style_.textColor);
        return format;
    }

    // Lists and quotes count alike: a list inside a list inside a quote gives 20 * (2 + 1) = 60.
    double indent() const { return kIndent * double(lists_.size() + size_t(quoteDepth_)); }

    QTextBlockFormat blockFormat(double before, double after) const
    {
        QTextBlockFormat format;
        format.setTopMargin(before);
        format.setBottomMargin(after);
        format.setLeftMargin(indent());
        return format;
    }

    // The document's first block is there from the start: the first block
    // written takes it.
    void startBlock(const QTextBlockFormat& block, const QTextCharFormat& text)
    {
        // Kept as the base for spanFormat, so that text after a span falls back to the block's own
        // look, such as a heading's bold.
        blockText_ = text;
        if (empty_) {
            cursor_.setBlockFormat(block);
            cursor_.setBlockCharFormat(text);
            empty_ = false;
        } else {
            cursor_.insertBlock(block, text);
        }
    }

    void enter(Parser::Block block, const Parser::BlockDetail& detail)
    {
        switch (block) {
        case Parser::Block::document:
        case Parser::Block::other:
            break;
        case Parser::Block::paragraph:
            // An item's first paragraph is the item's own line.
            if (!itemAwaitsText_)
                startBlock(blockFormat(0, 6), bodyFormat());
            // Only the first paragraph joins the item's line; a second one in the same item starts
            // its own block at the same indent.
            itemAwaitsText_ = false;
            break;
        case Parser::Block::heading: {
            QFont font = style_.font;
            // A level missing from the map keeps the body size and is only made bold.
            if (const auto size = style_.headingSizes.find(detail.headingLevel); size != style_.headingSizes.end()) {
                // A QFont has either a pixel or a point size, and the unset one reads as -1, so
                // the heading uses the unit of the body font. Pixel sizes are whole numbers,
                // rounded to the nearest: 17.6 becomes int(18.1) = 18.
                if (font.pixelSize() > 0)
                    font.setPixelSize(int(size->second + 0.5));
                else
                    font.setPointSizeF(size->second);
            }
            font.setWeight(QFont::Bold);
            QTextCharFormat text = bodyFormat();
            text.setFont(font, QTextCharFormat::FontPropertiesAll);
            startBlock(blockFormat(12, 4), text);
            itemAwaitsText_ = false;
            break;
        }
        case Parser::Block::bulletList:
            // The size is read before the push: the outermost list sees 0 and gets discs, the next
            // level sees 1 and gets circles, the third discs again. Numbered levels count too.
            lists_.push_back({false, lists_.size() % 2 == 0 ? QTextListFormat::ListDisc : QTextListFormat::ListCircle});
            break;
        case Parser::Block::orderedList:
            // Numbering starts where the source does: a list that begins at 3 writes 3, then 4.
            lists_.push_back({true, QTextListFormat::ListDecimal, int(detail.firstNumber)});
            break;
        case Parser::Block::listItem: {
            ListLevel& level = lists_.back();
            if (level.numbered) {
                // The number hangs in the level's indent.
                QTextBlockFormat item = blockFormat(0, 3);
                // At one level the left margin is 20, so the first line starts at 20 - 20 = 0 with
                // its number, and wrapped lines start at 20.
                item.setTextIndent(-kIndent);
                item.setTabPositions({QTextOption::Tab(indent(), QTextOption::LeftTab)});
                startBlock(item, bodyFormat());
                cursor_.insertText(QString::number(level.nextNumber++) + QStringLiteral(".\t"), blockText_);
            } else {
                startBlock(blockFormat(0, 3), bodyFormat());
                // Later items join the list their first sibling created, so all of them belong to
                // one QTextList.
                if (level.list) {
                    level.list->add(cursor_.block());
                } else {
                    QTextListFormat format;
                    format.setStyle(level.style);
                    // The marker stands in the level's indent.
                    format.setIndent(0);
                    level.list = cursor_.createList(format);
                }
            }
            // Set after the block is started, to tell the paragraph event that may follow that its
            // line already exists.
            itemAwaitsText_ = true;
            break;
        }
        case Parser::Block::rule: {
            QTextBlockFormat rule = blockFormat(4, 8);
            // The rule is an otherwise empty block that carries this property; 100 percent spans
            // the available width.
            rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
            startBlock(rule, bodyFormat());
            itemAwaitsText_ = false;
            break;
        }
        case Parser::Block::quote:
            // A quote writes no block of its own: it indents and mutes the blocks started before
            // it is left.
            ++quoteDepth_;
            break;
        case Parser::Block::code: {
            QTextBlockFormat code = blockFormat(2, 8);
            code.setBackground(style_.codeBackground);
            startBlock(code, codeFormat(bodyFormat()));
            inCodeBlock_ = true;
            itemAwaitsText_ = false;
            break;
        }
        }
    }

    void leave(Parser::Block block)
    {
        switch (block) {
        case Parser::Block::bulletList:
        case Parser::Block::orderedList:
            // Forgets the level's counter and list, so a following list at the same depth starts
            // afresh.
            lists_.pop_back();
            break;
        case Parser::Block::listItem:
            // An item without a paragraph would otherwise leave the flag set, and the next
            // paragraph after the list would run on in the item's line.
            itemAwaitsText_ = false;
            break;
        case Parser::Block::quote:
            --quoteDepth_;
            break;
        case Parser::Block::code:
            inCodeBlock_ = false;
            // Discards the final line feed still pending; kept, it would open the next code block
            // with an empty line.
            codeLineEnded_ = false;
            break;
        default:
            break;
        }
    }

    QTextCharFormat codeFormat(QTextCharFormat format) const
    {
        format.setFontFamilies({style_.codeFamily});
        format.setFontFixedPitch(true);
        return format;
    }

    void enterSpan(Parser::Span span, std::string_view target)
    {
        switch (span) {
        // Counters rather than flags: when strong text is nested in strong text, leaving the inner
        // span takes 2 to 1 and the rest stays bold.
        case Parser::Span::emphasis: ++emphasis_; break;
        case Parser::Span::strong: ++strong_; break;
        case Parser::Span::strikethrough: ++strikethrough_; break;
        case Parser::Span::code: ++code_; break;
        case Parser::Span::link: links_.push_back(QString::fromUtf8(target.data(), qsizetype(target.size()))); break;
        case Parser::Span::other: break;
        }
    }

    void leaveSpan(Parser::Span span)
    {
        switch (span) {
        case Parser::Span::emphasis: --emphasis_; break;
        case Parser::Span::strong: --strong_; break;
        case Parser::Span::strikethrough: --strikethrough_; break;
        case Parser::Span::code: --code_; break;
        case Parser::Span::link:
            // Calling pop_back on an empty vector is undefined, hence the check.
            if (!links_.empty())
                links_.pop_back();
            break;
        case Parser::Span::other: break;
        }
    }

    QTextCharFormat spanFormat() const
    {
        QTextCharFormat format = blockText_;
        if (strong_ > 0)
            format.setFontWeight(QFont::Bold);
        if (emphasis_ > 0)
            format.setFontItalic(true);
        if (strikethrough_ > 0)
            format.setFontStrikeOut(true);
        if (code_ > 0) {
            // Replaces only the family and pitch, so bold, italic and strikeout set above survive
            // in inline code.
            format = codeFormat(format);
            format.setBackground(style_.codeBackground);
        }
        if (!links_.empty()) {
            format.setAnchor(true);
            // The innermost link wins when links are nested.
            format.setAnchorHref(links_.back());
            format.setFontUnderline(true);
        }
        return format;
    }

    void insert(QString text)
    {
        // Text that arrives before any block gets a paragraph to stand in, so the first block is
        // always formatted.
        if (empty_)
            startBlock(blockFormat(0, 6), bodyFormat());
        if (inCodeBlock_) {
            // A code block's lines end in line feeds: they become lines of
            // one block, and the last one's ends nothing.
            if (codeLineEnded_)
                text.prepend(QChar::LineSeparator);
            // Remembers a line feed at the end instead of writing it. For "a\n" then "b\n", the
            // first call inserts a, the second a separator and b; the last line feed is never
            // written, so no empty line follows.
            codeLineEnded_ = text.endsWith(u'\n');
            if (codeLineEnded_)
                text.chop(1);
            // insertText would start a new block at each line feed, splitting the code block and
            // its background.
            text.replace(u'\n', QChar::LineSeparator);
        }
        cursor_.insertText(text, spanFormat());
    }

    QTextCursor cursor_;
    const FormattedMarkdownStyle& style_;
    QTextCharFormat blockText_;
    std::vector<ListLevel> lists_;
    std::vector<QString> links_;
    int quoteDepth_ = 0;
    int emphasis_ = 0;
    int strong_ = 0;
    int strikethrough_ = 0;
    int code_ = 0;
    // True until the first block is written; from then on blocks are inserted rather than taken
    // over.
    bool empty_ = true;
    bool itemAwaitsText_ = false;
    bool inCodeBlock_ = false;
    bool codeLineEnded_ = false;
};

} // namespace

// Replaces whatever the document held. The result is false when the parser failed and the document
// shows the raw source instead.
bool setFormattedMarkdown(QTextDocument& document, std::string_view markdown, const FormattedMarkdownStyle& style)
{
    bool read = false;
    {
        // The inner scope ends the Writer and its cursor before the fallback touches the document.
        Writer writer(document, style);
        read = Parser::parse(markdown, writer.events(), {.html = false, .strikethrough = true});
    }
    if (!read) {
        // Parsing may have failed midway, so the part already written is removed before the plain
        // text goes in.
        document.clear();
        document.setDefaultFont(style.font);
        document.setPlainText(QString::fromUtf8(markdown.data(), qsizetype(markdown.size())));
    }
    return read;
}

} // namespace vondrel

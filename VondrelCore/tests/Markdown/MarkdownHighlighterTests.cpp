/*
 * Checks the highlighter that styles Markdown while leaving its marks in the text. Styled sets up
 * a document with an attached highlighter and lets the pending first highlight pass; a test then
 * calls restyle() or edits the text and reads the formats from the block layouts. Those formats
 * lie beside the document's content, which is why styling can leave the text, the modified flag
 * and the undo history alone. Expected looks are given per character position, and restyleCount()
 * tells full restyles from the highlighting that follows an edit.
 */
#include "VondrelCore/Markdown/MarkdownHighlighter.h"

#include "VondrelCore/Theme/VondrelColors.h"
#include "VondrelCore/Theme/VondrelFonts.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace vondrel;

namespace {

const QColor kText = VondrelColors::lightText();
const QColor kMuted = VondrelColors::lightTextTertiary();
const QColor kCode = VondrelColors::lightSurface();
const QColor kAccent = VondrelColors::lightAccent();

QFont baseFont(const QString& family = QStringLiteral("DejaVu Serif"))
{
    return VondrelFonts::sized(QFont(family), 15);
}

// editedLines holds zero-based line numbers; left empty, no line is marked as edited.
MarkdownHighlighter::Style editorStyle(const QFont& font, std::set<int> editedLines = {})
{
    MarkdownHighlighter::Style style;
    style.font = font;
    style.textColor = kText;
    style.mutedColor = kMuted;
    style.codeBackground = kCode;
    style.accentColor = kAccent;
    style.editedLines = std::move(editedLines);
    return style;
}

// A document with a highlighter attached and the base class's own first
// highlight (it comes from the event loop) already past.
struct Styled {
    explicit Styled(const QString& text, MarkdownHighlighter::Style style = editorStyle(baseFont()))
    {
        // The text is set before attaching, so the highlighter first meets a filled document.
        document.setPlainText(text);
        highlighter.setStyle(std::move(style));
        highlighter.attach(&document);
        // Runs the highlight that attaching has queued; otherwise it could fire in the middle of a
        // test and blur what restyle() itself did.
        QCoreApplication::processEvents();
    }

    // Declared before the highlighter, so it is destroyed after it and the highlighter never
    // outlives the document it is attached to.
    QTextDocument document;
    MarkdownHighlighter highlighter;
};

// The format the styles give the character at `position`; an empty format
// where none is set.
QTextCharFormat formatAt(const QTextDocument& document, int position)
{
    // Positions count the whole document, while layout ranges count from the start of their block,
    // hence the subtraction below. In "# Title\nbody" position 8 is the b: its block starts at 8,
    // so offset 0 is looked up.
    const QTextBlock block = document.findBlock(position);
    // These are the layout's extra formats, where a syntax highlighter puts its styles; the
    // character formats of the document itself would not show them.
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (position - block.position() >= range.start && position - block.position() < range.start + range.length)
            return range.format;
    return {};
}

// Every block's formats, for comparing one restyle with another.
std::vector<QList<QTextLayout::FormatRange>> allFormats(const QTextDocument& document)
{
    std::vector<QList<QTextLayout::FormatRange>> formats;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        formats.push_back(block.layout()->formats());
    return formats;
}

// What one character should look like; unset fields are not checked.
struct CharLook {
    // Position in the whole document, where each line break counts as one character.
    int at;
    std::optional<QColor> color = std::nullopt;
    std::optional<qreal> size = std::nullopt;
    std::optional<bool> bold = std::nullopt;
    std::optional<bool> italic = std::nullopt;
    std::optional<bool> mono = std::nullopt;
    // An invalid QColor() asks for no background at all, which differs from leaving the field
    // unset.
    std::optional<QColor> background = std::nullopt;
    std::optional<bool> underline = std::nullopt;
    std::optional<bool> struck = std::nullopt;
    std::optional<QString> family = std::nullopt;
};

void expectLook(const QTextDocument& document, const CharLook& look, const std::string& name)
{
    const QTextCharFormat format = formatAt(document, look.at);
    const QFont font = format.font();
    const std::string where = name + " at " + std::to_string(look.at);
    if (look.color) {
        EXPECT_EQ(format.foreground().color(), *look.color) << where;
    }
    if (look.size) {
        // Compares the design size, the unit in which baseFont asks VondrelFonts for 15, and not
        // the raw size of the font.
        EXPECT_DOUBLE_EQ(VondrelFonts::designSize(font), *look.size) << where;
    }
    if (look.bold) {
        EXPECT_EQ(font.weight() >= QFont::Bold, *look.bold) << where;
    }
    if (look.italic) {
        EXPECT_EQ(font.italic(), *look.italic) << where;
    }
    if (look.mono) {
        EXPECT_EQ(VondrelFonts::isMonospaced(font), *look.mono) << where;
    }
    if (look.background) {
        // A format without a brush still reports a colour, so a missing background is turned into
        // an invalid QColor to match the expectation.
        EXPECT_EQ(format.background().style() == Qt::NoBrush ? QColor() : format.background().color(), *look.background)
            << where;
    }
    if (look.underline) {
        EXPECT_EQ(format.fontUnderline(), *look.underline) << where;
    }
    if (look.struck) {
        EXPECT_EQ(format.fontStrikeOut(), *look.struck) << where;
    }
    if (look.family) {
        // QFontInfo names the family really used for drawing, after any substitution by the font
        // system.
        EXPECT_EQ(QFontInfo(font).family(), *look.family) << where;
    }
}

} // namespace

TEST(MarkdownHighlighter, StylesMarkdownInPlace)
{
    // Resolved through QFontInfo like the families in expectLook, because a requested name may be
    // an alias of the font that is used.
    const QString serif = QFontInfo(baseFont()).family();
    const QString system = QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
    // A family with one regular face and no bold one.
    const QFont noBold = baseFont(QStringLiteral("DejaVu Math TeX Gyre"));
    // The last case relies on a family without a bold face. If the installed fonts don't provide
    // that, the test stops here instead of failing with confusing looks.
    ASSERT_FALSE(MarkdownHighlighter::hasBoldFace(noBold));
    ASSERT_TRUE(MarkdownHighlighter::hasBoldFace(baseFont()));

    struct Case {
        const char* name;
        QString text;
        std::vector<CharLook> looks;
        // Cases use the base font unless they end with another one.
        QFont font = baseFont();
    };
    // Positions are counted by hand. In "## Two\n### Three" the first line fills 0 to 5 and the
    // break is 6, so the second starts at 7 and its T is at 11. Size 15 there equals the body
    // size, so a third-level heading stands out by weight alone. In "# a **b**" the b at 6 drops
    // from the heading's 22 to 15, because the bold span's font replaces the heading's.
    const std::vector<Case> cases = {
        {"heading at 22 with muted marks", QStringLiteral("# Title\nbody"),
            {{.at = 0, .color = kMuted, .size = 22, .bold = true}, {.at = 1, .color = kMuted, .size = 22},
                {.at = 2, .color = kText, .size = 22, .bold = true, .family = serif},
                {.at = 8, .color = kText, .size = 15, .bold = false}}},
        {"second and third levels", QStringLiteral("## Two\n### Three"),
            {{.at = 3, .size = 18, .bold = true}, {.at = 11, .size = 15, .bold = true}}},
        {"four hashes are no heading", QStringLiteral("#### four"),
            {{.at = 0, .color = kText, .size = 15, .bold = false}, {.at = 5, .color = kText, .bold = false}}},
        {"bold and italic with their marks muted", QStringLiteral("**bold** and *it*"),
            {{.at = 0, .color = kMuted}, {.at = 1, .color = kMuted}, {.at = 2, .color = kText, .bold = true, .italic = false},
                {.at = 6, .color = kMuted}, {.at = 7, .color = kMuted}, {.at = 8, .color = kText, .bold = false},
                {.at = 13, .color = kMuted}, {.at = 14, .color = kText, .bold = false, .italic = true},
                {.at = 16, .color = kMuted}}},
        {"bold inside a heading takes the base size", QStringLiteral("# a **b**"),
            {{.at = 2, .size = 22, .bold = true}, {.at = 6, .size = 15, .bold = true}, {.at = 4, .color = kMuted}}},
        {"inline code", QStringLiteral("`code`"),
            {{.at = 0, .color = kMuted, .mono = false, .background = QColor()},
                {.at = 1, .color = kText, .size = 15, .mono = true, .background = kCode},
                {.at = 5, .color = kMuted, .background = QColor()}}},
        {"fenced block, fences included", QStringLiteral("```\nfn\n```\nafter"),
            {{.at = 0, .mono = true, .background = kCode}, {.at = 4, .mono = true, .background = kCode},
                {.at = 9, .mono = true, .background = kCode}, {.at = 11, .mono = false, .background = QColor()}}},
        {"link", QStringLiteral("[site](address)"),
            {{.at = 0, .color = kMuted, .underline = false}, {.at = 1, .color = kAccent, .underline = true},
                {.at = 4, .color = kAccent, .underline = true}, {.at = 5, .color = kMuted, .underline = false},
                {.at = 6, .color = kMuted}, {.at = 7, .color = kMuted, .underline = false}, {.at = 14, .color = kMuted}}},
        {"strikethrough", QStringLiteral("~~gone~~"),
            {{.at = 0, .color = kMuted, .struck = false}, {.at = 2, .color = kText, .struck = true},
                {.at = 7, .color = kMuted, .struck = false}}},
        {"list markers", QStringLiteral("  - item\n12. item"),
            {{.at = 0, .color = kMuted}, {.at = 2, .color = kMuted}, {.at = 3, .color = kMuted}, {.at = 4, .color = kText},
                {.at = 9, .color = kMuted}, {.at = 12, .color = kMuted}, {.at = 13, .color = kText}}},
        {"a dash without a blank is no marker", QStringLiteral("-item"), {{.at = 0, .color = kText}}},
        {"a family without bold takes the bold system font", QStringLiteral("# H\n**b** c"),
            {{.at = 2, .size = 22, .bold = true, .family = system}, {.at = 6, .size = 15, .bold = true, .family = system},
                {.at = 9, .bold = false, .family = QFontInfo(noBold).family()}},
            noBold},
    };
    for (const auto& c : cases) {
        // A new document and highlighter for each case, so no formats or fence state carry over.
        Styled styled(c.text, editorStyle(c.font));
        styled.highlighter.restyle();
        for (const CharLook& look : c.looks)
            expectLook(styled.document, look, c.name);
    }
}

TEST(MarkdownHighlighter, MarksOnlyTheListedLines)
{
    struct Case {
        QString text;
        std::set<int> edited;
        std::vector<bool> marked;
    };
    // Line numbers start at 0, so {1} marks the second of three lines. A blank line can be marked
    // too, and a number past the end, such as 5 in a text of two lines, is ignored.
    const std::vector<Case> cases = {
        {QStringLiteral("a\nb\nc"), {1}, {false, true, false}},
        {QStringLiteral("a\n\nc"), {0, 1}, {true, true, false}},
        {QStringLiteral("a\nb"), {5}, {false, false}},
        {QStringLiteral("a\nb"), {}, {false, false}},
    };
    for (const auto& c : cases) {
        Styled styled(c.text, editorStyle(baseFont(), c.edited));
        styled.highlighter.restyle();
        std::vector<bool> marked;
        for (QTextBlock block = styled.document.begin(); block.isValid(); block = block.next())
            marked.push_back(MarkdownHighlighter::isMarkedEdited(block));
        EXPECT_EQ(marked, c.marked) << c.text.toStdString();
    }
}

TEST(MarkdownHighlighter, RestylingAgainChangesNothing)
{
    Styled styled(QStringLiteral("# Notes\n- **one** `two`\n```\nblock\n```\n[a](b) ~~c~~ *d*"),
        editorStyle(baseFont(), {0, 2}));
    styled.highlighter.restyle();
    const auto first = allFormats(styled.document);
    // Guards the comparisons below, which would also hold if nothing had ever been styled.
    ASSERT_FALSE(first.front().isEmpty());
    // Highlights the base class asks for between restyles keep the styles.
    styled.highlighter.rehighlight();
    // Lets any highlight still waiting in the event loop run before the formats are compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(allFormats(styled.document), first);
    styled.highlighter.restyle();
    EXPECT_EQ(allFormats(styled.document), first);
    // Two calls to restyle() were made; the rehighlight between them must not count.
    EXPECT_EQ(styled.highlighter.restyleCount(), 2);
}

TEST(MarkdownHighlighter, LeavesAnEmptyDocumentUntouched)
{
    // Braces are needed: with parentheses this line would declare a function taking a function.
    Styled styled{QString()};
    int changes = 0;
    // Connected after the set-up, so changes made while filling and attaching the document aren't
    // counted.
    QObject::connect(&styled.document, &QTextDocument::contentsChange, [&] { ++changes; });
    styled.highlighter.restyle();
    EXPECT_EQ(changes, 0);
    // With nothing to style, restyle() leaves before it counts itself.
    EXPECT_EQ(styled.highlighter.restyleCount(), 0);
    EXPECT_TRUE(styled.document.begin().layout()->formats().isEmpty());
}

TEST(MarkdownHighlighter, KeepsTextModifiedFlagAndUndoHistory)
{
    // Setting plain text resets the undo history, so the insertion below is the one step in it.
    Styled styled(QStringLiteral("# Title"));
    QTextCursor cursor(&styled.document);
    cursor.movePosition(QTextCursor::End);
    // The edit block joins the insertion into a single undo step.
    cursor.beginEditBlock();
    cursor.insertText(QStringLiteral("\n**bold**"));
    cursor.endEditBlock();
    // Cleared so that a flag found set later can only come from restyling.
    styled.document.setModified(false);
    const int undoSteps = styled.document.availableUndoSteps();

    styled.highlighter.restyle();
    EXPECT_EQ(styled.document.toPlainText(), QStringLiteral("# Title\n**bold**"));
    EXPECT_FALSE(styled.document.isModified());
    // A style recorded as an edit would add a step here, and undoing would then remove the style
    // instead of the inserted line.
    EXPECT_EQ(styled.document.availableUndoSteps(), undoSteps);
    EXPECT_EQ(styled.document.availableRedoSteps(), 0);
    // The one undo step is still the insertion, not a style.
    styled.document.undo();
    EXPECT_EQ(styled.document.toPlainText(), QStringLiteral("# Title"));
}

TEST(MarkdownHighlighter, StylesAnEditedLineAloneUntilTheNextRestyle)
{
    Styled styled(QStringLiteral("plain\n```\ncode\n```"), editorStyle(baseFont(), {0}));
    styled.highlighter.restyle();
    QTextCursor cursor(&styled.document);
    // Typing a bold span into the first line styles it at once, and the line
    // stays marked.
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText(QStringLiteral(" **b**"));
    // No events are processed after the insertion, so the style must be in place when insertText
    // returns. The inserted text starts at 5 with a blank, the opening stars are 6 and 7, and the
    // b is 8.
    expectLook(styled.document, {.at = 8, .bold = true}, "typed bold");
    expectLook(styled.document, {.at = 6, .color = kMuted}, "typed marks");
    EXPECT_TRUE(MarkdownHighlighter::isMarkedEdited(styled.document.begin()));
    // A line typed into inside a fenced block keeps the code look.
    cursor.setPosition(styled.document.findBlockByNumber(2).position());
    // The first line has grown to 11 characters, so its break is at 11, the fence fills 12 to 14,
    // and the x goes in at 16. Its code look depends on the fence state kept from the line above.
    cursor.insertText(QStringLiteral("x"));
    expectLook(styled.document, {.at = 16, .mono = true, .background = kCode}, "typed code");
    // The edits were styled line by line, without another full restyle.
    EXPECT_EQ(styled.highlighter.restyleCount(), 1);
}

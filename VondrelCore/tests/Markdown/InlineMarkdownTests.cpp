/*
 * Checks the conversion of inline Markdown to rich text by its effect: the HTML is loaded into a
 * QTextDocument, then the visible text and the character formats are compared. A table of cases
 * feeds one loop, where formatOf finds a piece of the shown text and expectLook checks its format.
 * Text that isn't valid UTF-16 must give no result, so that a caller can show it literally.
 */
#include "VondrelCore/Markdown/InlineMarkdown.h"
#include "VondrelCore/Testing/TestApplication.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

using namespace vondrel;

namespace {

const InlineMarkdown::Style style{QColor(0xe8, 0x5d, 0x4d), "Code Mono"};

// The looks exclude one another: a piece has one of them and must lack the rest.
enum Look {
    Plain,
    Bold,
    Italic,
    Strike,
    Code,
    Link
};

struct Case {
    const char* name;
    QString markdown;
    QString shown;
    std::vector<std::pair<QString, Look>> looks; // a piece of `shown` and how it looks
};

// The format of `piece` as the rich text shows it.
QTextCharFormat formatOf(QTextDocument& document, const QString& piece)
{
    // The first match counts, ignoring case, and the cursor ends up behind it, so the format
    // returned is that of the match's last character. Pieces in the table need to be unambiguous
    // and uniform in look.
    const QTextCursor found = document.find(piece);
    // Not a fatal check, because those need a function returning void; a missing piece then yields
    // an empty format.
    EXPECT_FALSE(found.isNull()) << piece.toStdString();
    return found.charFormat();
}

// Each property is compared with whether it is the expected one, so an unwanted extra style fails
// as well. With Bold, for example, the weight must be bold while italic, strike-out, code font and
// anchor must all be absent. Text that is both bold and a link can't be described this way and is
// checked separately.
void expectLook(const QTextCharFormat& format, Look look, const std::string& where)
{
    EXPECT_EQ(format.fontWeight() >= QFont::Bold, look == Bold) << where;
    EXPECT_EQ(format.fontItalic(), look == Italic) << where;
    EXPECT_EQ(format.fontStrikeOut(), look == Strike) << where;
    EXPECT_EQ(format.fontFamilies().toStringList().contains("Code Mono"), look == Code) << where;
    EXPECT_EQ(format.isAnchor(), look == Link) << where;
    if (look == Link) {
        EXPECT_EQ(format.foreground().color(), style.linkColor) << where;
    }
}

} // namespace

TEST(InlineMarkdown, StylesInlineSyntaxAndKeepEverythingElseAsWritten)
{
    // Fonts and text documents need a GUI application, so it has to exist before the first
    // QTextDocument.
    testsupport::application<QGuiApplication>();
    const std::vector<Case> cases = {
        {"strong emphasis", "a **bold** word", "a bold word", {{"bold", Bold}, {"word", Plain}}},
        {"emphasis", "an *idea* and _this_", "an idea and this", {{"idea", Italic}, {"this", Italic}, {"and", Plain}}},
        {"strikethrough", "~~gone~~ kept", "gone kept", {{"gone", Strike}, {"kept", Plain}}},
        {"code keeps its marks inside", "use `x*y*z` here", "use x*y*z here", {{"x*y*z", Code}}},
        {"link", "see [the plan](https://example.com/p)", "see the plan", {{"the plan", Link}, {"see", Plain}}},
        {"block syntax stays literal", "# Title\n- item\n1. one\n> quote", "# Title\n- item\n1. one\n> quote",
            {{"# Title", Plain}, {"- item", Plain}}},
        {"line breaks and spaces stay", "a  b\n\nc", "a  b\n\nc", {}},
        {"CRLF line breaks", "a\r\n**b**", "a\nb", {{"b", Bold}}},
        {"markup in the text is text", "<b>x</b> & \"y\"", "<b>x</b> & \"y\"", {{"<b>x</b>", Plain}}},
        {"code wins over a mark inside it", "**a `b** c`", "**a b** c", {{"b** c", Code}}},
        {"no emphasis inside a link target", "[a](http://x/_y_)", "a", {{"a", Link}}},
        {"emphasis inside link text", "[**big** deal](https://x.org)", "big deal", {{"deal", Link}}},
        {"a user-style text with lone marks", "2 * 3 = 6", "2 * 3 = 6", {}},
        {"spaced stars are arithmetic", "2 * 3 * 4", "2 * 3 * 4", {{"3", Plain}}},
        {"underscores inside a word", "call snake_case_name now", "call snake_case_name now",
            {{"snake_case_name", Plain}}},
        {"a bullet star is literal, the emphasis after it is not", "* item with *x*", "* item with x",
            {{"* item with", Plain}, {"x", Italic}}},
        {"emphasis at the start of a line", "a\n_this_ one\n**that**", "a\nthis one\nthat",
            {{"this", Italic}, {"that", Bold}}},
        {"indented and fenced lines stay as written", "    four spaces\n```\n===", "    four spaces\n```\n===",
            {{"    four spaces", Plain}}},
        {"trailing spaces and blank lines stay", "a  \n\n\n b", "a  \n\n\n b", {}},
        {"a backslash escapes a mark", "\\*not emphasis\\*", "*not emphasis*", {{"not emphasis", Plain}}},
        {"emphasis across a line break", "*a\nb*", "a\nb", {{"a", Italic}, {"b", Italic}}},
        {"an autolink", "mail <mailto:ann@example.com>", "mail mailto:ann@example.com",
            {{"mailto:ann@example.com", Link}}},
    };
    for (const auto& c : cases) {
        const auto html = InlineMarkdown::toRichText(c.markdown, style);
        // Fatal, since the value is dereferenced below; one failing conversion ends the whole
        // table.
        ASSERT_TRUE(html.has_value()) << c.name;
        QTextDocument document;
        document.setHtml(*html);
        // toPlainText gives paragraph and line separators as \n and no-break spaces as ordinary
        // ones, so the HTML may use either form to keep breaks and runs of spaces.
        EXPECT_EQ(document.toPlainText(), c.shown) << c.name << "\n"
                                                   << html->toStdString();
        for (const auto& [piece, look] : c.looks)
            expectLook(formatOf(document, piece), look, std::string(c.name) + ": " + piece.toStdString());
    }

    // Strong emphasis inside a link is both.
    QTextDocument document;
    document.setHtml(*InlineMarkdown::toRichText(u"[**big** deal](https://x.org)", style));
    const QTextCharFormat big = formatOf(document, "big");
    EXPECT_TRUE(big.isAnchor());
    EXPECT_EQ(big.anchorHref(), "https://x.org");
    EXPECT_GE(big.fontWeight(), QFont::Bold);
}

TEST(InlineMarkdown, UnreadableTextIsLeftToBeShownLiterally)
{
    const QChar loneHigh(0xD83D);
    // Half a surrogate pair is refused whether it is the high half at the end or the low half at
    // the start; the complete character further down is accepted.
    EXPECT_FALSE(InlineMarkdown::toRichText(QString("cut ") + loneHigh, style).has_value());
    EXPECT_FALSE(InlineMarkdown::toRichText(QString(QChar(0xDE00)) + "x", style).has_value());
    EXPECT_TRUE(InlineMarkdown::toRichText(QString::fromUtf8("\xF0\x9F\x98\x80 **ok**"), style).has_value());
    // richText reports the same refusal through an invalid value instead of an empty optional.
    EXPECT_FALSE(InlineMarkdown::richText(QString("cut ") + loneHigh, style.linkColor, "x").isValid());
}

#include "VondrelCore/Markdown/FormattedMarkdown.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vondrel {
namespace {

FormattedMarkdownStyle printStyle()
{
    FormattedMarkdownStyle style;
    style.font = QFont(QStringLiteral("DejaVu Sans"));
    style.font.setPixelSize(12);
    style.codeFamily = QStringLiteral("DejaVu Sans Mono");
    return style;
}

std::vector<QTextBlock> blocksOf(const QTextDocument& document)
{
    std::vector<QTextBlock> blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        blocks.push_back(block);
    return blocks;
}

// The character format where `text` starts in the document.
QTextCharFormat formatOf(const QTextDocument& document, const QString& text)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            if (fragment.fragment().text().startsWith(text))
                return fragment.fragment().charFormat();
    ADD_FAILURE() << "no fragment starts with " << text.toStdString();
    return {};
}

// What the meeting export writes, read as formatted text: no mark is left,
// and each form has its look.
TEST(FormattedMarkdown, ShowsTheNotesFormattedWithoutTheirMarks)
{
    QTextDocument document;
    ASSERT_TRUE(setFormattedMarkdown(document,
        "# Weekly sync\n\n**Date:** March 3\n\n---\n\n## AI Summary\n\n- Budget *agreed*\n- Dates\n  - May\n\n"
        "3. Ship\n4. Tell `ops`\n\n> Quoted ~~old~~ text\n\n```\nlet a\nlet b\n```\n\n*Exported from Vondrel*\n",
        printStyle()));
    const auto blocks = blocksOf(document);
    std::vector<std::string> texts;
    for (const auto& block : blocks)
        texts.push_back(block.text().toStdString());
    EXPECT_EQ(texts, (std::vector<std::string>{"Weekly sync", "Date: March 3", "", "AI Summary", "Budget agreed", "Dates",
                         "May", "3.\tShip", "4.\tTell ops", "Quoted old text", "let a\u2028let b", "Exported from Vondrel"}));

    // Headings: larger by level, bold.
    EXPECT_EQ(formatOf(document, "Weekly sync").font().pixelSize(), 22);
    EXPECT_EQ(formatOf(document, "AI Summary").font().pixelSize(), 18);
    EXPECT_TRUE(formatOf(document, "AI Summary").font().bold());
    EXPECT_EQ(formatOf(document, "Date:").font().pixelSize(), 12);
    // Spans.
    EXPECT_TRUE(formatOf(document, "Date:").font().bold());
    EXPECT_FALSE(formatOf(document, " March").font().bold());
    EXPECT_TRUE(formatOf(document, "agreed").font().italic());
    EXPECT_TRUE(formatOf(document, "old").font().strikeOut());
    EXPECT_TRUE(formatOf(document, "ops").fontFixedPitch());
    EXPECT_TRUE(formatOf(document, "Exported").font().italic());
    // The rule is a line across the page.
    EXPECT_TRUE(blocks[2].blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth));
    EXPECT_FALSE(blocks[1].blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth));
    // Lists: bullets, a nested list further in, numbers from the first one's.
    ASSERT_TRUE(blocks[4].textList() && blocks[6].textList());
    EXPECT_EQ(blocks[4].textList(), blocks[5].textList());
    EXPECT_EQ(blocks[4].textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_NE(blocks[6].textList(), blocks[4].textList());
    EXPECT_GT(blocks[6].blockFormat().leftMargin(), blocks[4].blockFormat().leftMargin());
    // The numbers hang in the indent, and the item's text starts after it.
    EXPECT_EQ(blocks[7].textList(), nullptr);
    EXPECT_LT(blocks[7].blockFormat().textIndent(), 0);
    EXPECT_EQ(blocks[7].blockFormat().leftMargin(), blocks[4].blockFormat().leftMargin());
    EXPECT_EQ(blocks[1].textList(), nullptr);
    // A quote is indented in the muted colour; code in the code font.
    EXPECT_GT(blocks[9].blockFormat().leftMargin(), 0);
    EXPECT_EQ(formatOf(document, "Quoted").foreground().color(), printStyle().mutedColor);
    EXPECT_TRUE(formatOf(document, "let a").fontFixedPitch());
}

TEST(FormattedMarkdown, LooseListsLineBreaksAndWhatStaysAsWritten)
{
    QTextDocument document;
    ASSERT_TRUE(setFormattedMarkdown(document, "- one\n\n  more of one\n- two\n\nsoft\nbreak and hard\\\nbreak <b>x</b> &amp;", printStyle()));
    const auto blocks = blocksOf(document);
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0].text(), "one");
    EXPECT_TRUE(blocks[0].textList());
    // An item's second paragraph stands under its first, without a marker.
    EXPECT_EQ(blocks[1].text(), "more of one");
    EXPECT_EQ(blocks[1].textList(), nullptr);
    EXPECT_EQ(blocks[2].text(), "two");
    EXPECT_EQ(blocks[2].textList(), blocks[0].textList());
    EXPECT_EQ(blocks[3].text(), QStringLiteral("soft\u2028break and hard\u2028break <b>x</b> &amp;"));

    // An empty text leaves one empty block; nothing is made up.
    ASSERT_TRUE(setFormattedMarkdown(document, "", printStyle()));
    EXPECT_EQ(document.blockCount(), 1);
    EXPECT_EQ(document.toPlainText(), "");
}

} // namespace
} // namespace vondrel

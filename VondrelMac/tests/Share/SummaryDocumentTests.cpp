#include "VondrelMac/Share/SummaryDocument.h"
#include "VondrelCore/Theme/VondrelFonts.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <optional>
#include <string>
#include <vector>

using namespace vondrel;

namespace {

// One styled run of a block as a reader sees it.
struct SummaryRun {
    std::string text;
    int size = 13;
    int weight = QFont::Normal;
    bool italic = false;
    bool monospaced = false;

    bool operator==(const SummaryRun&) const = default;
};

void PrintTo(const SummaryRun& run, std::ostream* out)
{
    *out << "{\"" << run.text << "\" " << run.size << "pt w" << run.weight << (run.italic ? " italic" : "")
         << (run.monospaced ? " mono" : "") << "}";
}

// A block's paragraph settings, in points.
struct SummaryParagraph {
    double before = 0;
    double after = 0;
    double headIndent = 0;
    double firstLineHeadIndent = 0;

    bool operator==(const SummaryParagraph&) const = default;
};

void PrintTo(const SummaryParagraph& p, std::ostream* out)
{
    *out << "{before " << p.before << ", after " << p.after << ", head " << p.headIndent << ", first " << p.firstLineHeadIndent << "}";
}

std::vector<SummaryRun> runsOf(const QTextBlock& block)
{
    std::vector<SummaryRun> runs;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        const QFont font = format.font();
        runs.push_back({it.fragment().text().toStdString(), font.pixelSize(), font.weight(), font.italic(),
            VondrelFonts::isMonospaced(font)});
    }
    return runs;
}

// The spacing before is what the block adds to the previous block's spacing
// after: the layout keeps the larger of the two margins.
SummaryParagraph paragraphOf(const QTextBlock& block)
{
    const QTextBlockFormat format = block.blockFormat();
    const double previousAfter = block.previous().isValid() ? block.previous().blockFormat().bottomMargin() : 0;
    return {format.topMargin() - previousAfter, format.bottomMargin(), format.leftMargin(),
        format.leftMargin() + format.textIndent()};
}

QTextBlock blockAt(const SummaryDocument& document, int index)
{
    return document.document().findBlockByNumber(index);
}

} // namespace

TEST(SummaryDocument, TheTitleComesFirstAsABoldHeading)
{
    const SummaryDocument document("Body", "Budget review", SummaryDocument::kPageWidth);
    ASSERT_EQ(document.document().blockCount(), 2);
    const QTextBlock title = blockAt(document, 0);
    EXPECT_EQ(runsOf(title), (std::vector<SummaryRun>{{"Budget review", 24, QFont::Bold}}));
    EXPECT_EQ(paragraphOf(title), (SummaryParagraph{0, 20, 0, 0}));
    EXPECT_EQ(title.charFormat().foreground().color(), QColor(Qt::black));
    EXPECT_EQ(document.width(), 612);
    EXPECT_EQ(document.document().documentMargin(), 36);
}

TEST(SummaryDocument, EachLineBecomesOneStyledParagraph)
{
    using Runs = std::vector<SummaryRun>;
    const SummaryParagraph plain{0, 4, 0, 0};
    const SummaryParagraph bullet{0, 3, 24, 12};
    const SummaryParagraph nested{0, 3, 40, 28};
    struct Case {
        const char* line;
        Runs runs;
        SummaryParagraph paragraph;
    };
    const std::vector<Case> cases{
        {"### Decisions", {{"Decisions", 15, QFont::DemiBold}}, {12, 4, 0, 0}},
        {"  ### Indented heading  ", {{"Indented heading", 15, QFont::DemiBold}}, {12, 4, 0, 0}},
        {"## Summary", {{"Summary", 18, QFont::Bold}}, {16, 6, 0, 0}},
        {"#### Deep", {{"#### Deep"}}, plain},
        {"# Top", {{"# Top"}}, plain},
        {"###NoSpace", {{"###NoSpace"}}, plain},
        {"- ship it", {{"\u2022  ship it"}}, bullet},
        {" - one space", {{"\u2022  one space"}}, bullet},
        {"  - two spaces", {{"\u25e6  two spaces"}}, nested},
        {"\t- after a tab", {{"\u25e6  after a tab"}}, nested},
        {"-no space", {{"-no space"}}, plain},
        {"* starred", {{"* starred"}}, plain},
        {"+ plus", {{"+ plus"}}, plain},
        {"1.   three spaces", {{"1.   three spaces"}}, bullet},
        {"12. twelfth", {{"12. twelfth"}}, bullet},
        {"1.x", {{"1.x"}}, plain},
        {"  plain words  ", {{"plain words"}}, plain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const SummaryDocument document(c.line, "T", SummaryDocument::kPageWidth);
        ASSERT_EQ(document.document().blockCount(), 2);
        const QTextBlock block = blockAt(document, 1);
        EXPECT_EQ(runsOf(block), c.runs);
        EXPECT_EQ(paragraphOf(block), c.paragraph);
        EXPECT_EQ(block.charFormat().foreground().color(), QColor(Qt::black));
    }
}

TEST(SummaryDocument, SpacingAfterAndBeforeAddUpInTheLayout)
{
    // Title (after 20), "## " (before 16, after 6), "### " (before 12), a bullet (before 0).
    const SummaryDocument document("## Two\n### Three\n- four", "T", SummaryDocument::kPageWidth);
    const auto* layout = document.document().documentLayout();
    const auto gapAfter = [&](int index) {
        const QTextBlock block = blockAt(document, index);
        const QRectF rect = layout->blockBoundingRect(block);
        return layout->blockBoundingRect(block.next()).top() - rect.bottom();
    };
    EXPECT_DOUBLE_EQ(gapAfter(0), 20 + 16);
    EXPECT_DOUBLE_EQ(gapAfter(1), 6 + 12);
    EXPECT_DOUBLE_EQ(gapAfter(2), 4 + 0);
}

TEST(SummaryDocument, EmptyLinesAreEightPointsWithoutAColour)
{
    const struct {
        const char* summary;
        int blocks;
    } cases[] = {{"", 2}, {"a\n\nb", 4}, {"a\n \t \nb", 4}, {"\n", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.summary);
        const SummaryDocument document(c.summary, "T", SummaryDocument::kPageWidth);
        ASSERT_EQ(document.document().blockCount(), c.blocks);
        const QTextBlock empty = blockAt(document, c.blocks == 4 ? 2 : 1);
        EXPECT_EQ(empty.text(), "");
        EXPECT_EQ(empty.charFormat().font().pixelSize(), 8);
        EXPECT_EQ(paragraphOf(empty), (SummaryParagraph{0, 2, 0, 0}));
        EXPECT_EQ(empty.charFormat().foreground().style(), Qt::NoBrush);
    }
}

TEST(SummaryDocument, BoldItalicAndCodeSpansLoseTheirMarkers)
{
    using Runs = std::vector<SummaryRun>;
    const struct {
        const char* line;
        Runs runs;
    } cases[] = {
        {"**Owner** is Ana", {{"Owner", 13, QFont::Bold}, {" is Ana"}}},
        {"an **unclosed pair", {{"an **unclosed pair"}}},
        {"**a *b* c**", {{"a ", 13, QFont::Bold}, {"b", 13, QFont::Normal, true}, {" c", 13, QFont::Bold}}},
        {"*lean* and **bold**", {{"lean", 13, QFont::Normal, true}, {" and "}, {"bold", 13, QFont::Bold}}},
        {"run `make test` now", {{"run "}, {"make test", 12, QFont::Normal, false, true}, {" now"}}},
        {"### Ship `v2` *soon*", {{"Ship ", 15, QFont::DemiBold}, {"v2", 14, QFont::Normal, false, true}, {" ", 15, QFont::DemiBold},
                                     {"soon", 15, QFont::DemiBold, true}}},
        {"## **Big**", {{"Big", 18, QFont::Bold}}},
        {"- **Ana**: budget", {{"\u2022  "}, {"Ana", 13, QFont::Bold}, {": budget"}}},
        {"`**not bold**`", {{"not bold", 12, QFont::Normal, false, true}}},
        {"a ``", {{"a ``"}}},
        {"2 * 3 * 4", {{"2 "}, {" 3 ", 13, QFont::Normal, true}, {" 4"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const SummaryDocument document(c.line, "T", SummaryDocument::kPageWidth);
        EXPECT_EQ(runsOf(blockAt(document, 1)), c.runs);
    }
}

TEST(SummaryDocument, CodeIsGreyOnLightGrey)
{
    const SummaryDocument document("see `x` and *y*", "T", SummaryDocument::kPageWidth);
    const QTextBlock block = blockAt(document, 1);
    std::vector<std::pair<std::optional<QColor>, std::optional<QColor>>> colours;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        colours.emplace_back(format.foreground().style() == Qt::NoBrush ? std::nullopt : std::optional(format.foreground().color()),
            format.background().style() == Qt::NoBrush ? std::nullopt : std::optional(format.background().color()));
    }
    const QColor black(Qt::black);
    const auto grey = QColor::fromRgbF(0.2f, 0.2f, 0.2f);
    const auto shade = QColor::fromRgbF(0.93f, 0.93f, 0.93f);
    using Colours = std::pair<std::optional<QColor>, std::optional<QColor>>;
    EXPECT_EQ(colours, (std::vector<Colours>{{black, std::nullopt}, {grey, shade}, {black, std::nullopt}, {black, std::nullopt}}));
}

TEST(SummaryDocument, TheHeightIsTheTextsOwnPlusEightyPoints)
{
    const SummaryDocument shortOne("One line", "T", SummaryDocument::kImageWidth);
    std::string many;
    for (int i = 0; i < 40; ++i)
        many += "A paragraph that is long enough to wrap onto a second line at eight hundred points wide, surely, yes.\n";
    const SummaryDocument longOne(many, "T", SummaryDocument::kImageWidth);
    const SummaryDocument narrow(many, "T", SummaryDocument::kPageWidth);
    const double textHeight = shortOne.document().size().height() - 2 * SummaryDocument::kInset;
    EXPECT_DOUBLE_EQ(shortOne.height(), textHeight + 80);
    // Title (24 pt plus 20 after) and a 13-pt line: more than 60 points of text.
    EXPECT_GT(textHeight, 60);
    EXPECT_GT(longOne.height(), 40 * 13);
    EXPECT_GT(narrow.height(), longOne.height());
}

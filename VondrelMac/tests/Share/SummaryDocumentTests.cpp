/*
 * Builds SummaryDocument objects from short marked-up notes, a title and a width, then checks the
 * QTextDocument that results. The helpers reduce a text block to plain values, its styled runs and
 * its paragraph settings, so a test can compare a whole block in one statement. The title is block
 * 0, so the notes start at block 1 and block counts include the title. The later tests read
 * colours and laid-out heights straight from Qt.
 */
#include "VondrelMac/Share/SummaryDocument.h"
#include "VondrelCore/Theme/VondrelFonts.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

#include <optional>
#include <string>
#include <vector>

using namespace vondrel;

namespace {

// One styled run of a block as a reader sees it.
struct SummaryRun {
    // The defaults describe plain body text, so an expected run such as {" ships"} also demands
    // 13, normal weight, upright and not monospaced.
    std::string text;
    int size = 13;
    int weight = QFont::Normal;
    bool italic = false;
    bool monospaced = false;

    bool operator==(const SummaryRun&) const = default;
};

// GoogleTest finds this overload by the argument's namespace, so it must stay in the same one as
// SummaryRun for failures to print readable runs.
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
    // Measured from the same edge as headIndent, not relative to it: a left margin of 18 with a
    // text indent of -18 gives head 18, first 0.
    double firstLineHeadIndent = 0;

    bool operator==(const SummaryParagraph&) const = default;
};

void PrintTo(const SummaryParagraph& p, std::ostream* out)
{
    *out << "{before " << p.before << ", after " << p.after << ", head " << p.headIndent << ", first " << p.firstLineHeadIndent << "}";
}

// Each fragment carries one character format, so a change of style starts a new run. pixelSize()
// returns -1 for a font sized in points, so the expected sizes hold only for fonts set in pixels.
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
    // A top margin of 26 after a bottom margin of 20 reads as 6 before; the first block has no
    // predecessor and keeps its full top margin.
    const double previousAfter = block.previous().isValid() ? block.previous().blockFormat().bottomMargin() : 0;
    return {format.topMargin() - previousAfter, format.bottomMargin(), format.leftMargin(),
        format.leftMargin() + format.textIndent()};
}

QTextBlock blockAt(const SummaryDocument& document, int index)
{
    // A number past the end gives an invalid block, not a failure, and runsOf() returns an empty
    // list for it.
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

TEST(SummaryDocument, EveryFormOfTheNotesLosesItsMarks)
{
    using Runs = std::vector<SummaryRun>;
    using Style = QTextListFormat::Style;
    // One input and what a single block of its result must look like. The block index moves to 2
    // when another block, such as the outer item or "Before", stands between the title and the one
    // under test.
    struct Case {
        const char* notes;
        Runs runs;
        // The list the block is an item of, by its bullet; none: no list.
        std::optional<Style> list = std::nullopt;
        bool rule = false;
        int block = 1;
    };
    const std::vector<Case> cases{
        {"# Top", {{"Top", 20, QFont::Bold}}},
        {"#### Deep", {{"Deep", 13, QFont::Bold}}},
        {"Underlined\n===", {{"Underlined", 20, QFont::Bold}}},
        {"* starred", {{"starred"}}, QTextListFormat::ListDisc},
        {"+ plus", {{"plus"}}, QTextListFormat::ListDisc},
        {"- dash", {{"dash"}}, QTextListFormat::ListDisc},
        {"- outer\n  - inner", {{"inner"}}, QTextListFormat::ListCircle, false, 2},
        {"* **Owner** ships", {{"Owner", 13, QFont::Bold}, {" ships"}}, QTextListFormat::ListDisc},
        {"__both__ ways", {{"both", 13, QFont::Bold}, {" ways"}}},
        {"Before\n\n---\n\nAfter", {}, std::nullopt, true, 2},
        {"***", {}, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notes);
        const SummaryDocument document(c.notes, "T", SummaryDocument::kPageWidth);
        const QTextBlock block = blockAt(document, c.block);
        // A rule is expected to have no runs, which a block that does not exist would satisfy too,
        // so validity has to be settled first.
        ASSERT_TRUE(block.isValid());
        EXPECT_EQ(runsOf(block), c.runs);
        const QTextList* list = block.textList();
        EXPECT_EQ(list ? std::optional(list->format().style()) : std::nullopt, c.list);
        EXPECT_EQ(block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth), c.rule);
        for (auto it = block.begin(); !it.atEnd(); ++it)
            EXPECT_EQ(it.fragment().charFormat().foreground().color(), QColor(Qt::black));
    }
}

TEST(SummaryDocument, TheTitleKeepsItsSpaceAboveTheNotes)
{
    // A heading, a plain paragraph and both kinds of list item: whatever opens the notes must
    // neither shrink the gap nor draw the title into its list.
    for (const char* notes : {"## Two", "plain", "- item", "1. first"}) {
        SCOPED_TRACE(notes);
        const SummaryDocument document(notes, "T", SummaryDocument::kPageWidth);
        const auto* layout = document.document().documentLayout();
        const QTextBlock title = blockAt(document, 0);
        EXPECT_EQ(title.textList(), nullptr);
        // Taken from the laid-out rectangles rather than the margins, so it tests the space that
        // is really left between the two blocks.
        EXPECT_GE(layout->blockBoundingRect(title.next()).top() - layout->blockBoundingRect(title).bottom(), 20);
    }
}

TEST(SummaryDocument, BlankLinesOnlySeparateParagraphs)
{
    // The counts include the title: an empty summary leaves 1 block, and "a", a line of spaces and
    // tabs, then "b" leaves 3, with no empty block between them.
    const struct {
        const char* summary;
        int blocks;
    } cases[] = {{"", 1}, {"a\n\nb", 3}, {"a\n \t \nb", 3}, {"\n", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.summary);
        const SummaryDocument document(c.summary, "T", SummaryDocument::kPageWidth);
        EXPECT_EQ(document.document().blockCount(), c.blocks);
    }
}

TEST(SummaryDocument, BoldItalicAndCodeSpansLoseTheirMarkers)
{
    using Runs = std::vector<SummaryRun>;
    // Styles nest: in "**a *b* c**" the middle run is bold and italic, its neighbours only bold.
    // In a heading, spans keep its size and weight. Marks stay as text when a pair is unclosed,
    // when they stand inside a code span, or when spaces surround them as in "2 * 3 * 4".
    const struct {
        const char* line;
        Runs runs;
    } cases[] = {
        {"**Owner** is Ana", {{"Owner", 13, QFont::Bold}, {" is Ana"}}},
        {"an **unclosed pair", {{"an **unclosed pair"}}},
        {"**a *b* c**", {{"a ", 13, QFont::Bold}, {"b", 13, QFont::Bold, true}, {" c", 13, QFont::Bold}}},
        {"*lean* and **bold**", {{"lean", 13, QFont::Normal, true}, {" and "}, {"bold", 13, QFont::Bold}}},
        {"run `make test` now", {{"run "}, {"make test", 13, QFont::Normal, false, true}, {" now"}}},
        {"### Ship `v2` *soon*", {{"Ship ", 15, QFont::Bold}, {"v2", 15, QFont::Bold, false, true}, {" ", 15, QFont::Bold},
                                     {"soon", 15, QFont::Bold, true}}},
        {"## **Big**", {{"Big", 18, QFont::Bold}}},
        {"`**as typed**`", {{"**as typed**", 13, QFont::Normal, false, true}}},
        {"a ``", {{"a ``"}}},
        {"2 * 3 * 4", {{"2 * 3 * 4"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const SummaryDocument document(c.line, "T", SummaryDocument::kPageWidth);
        EXPECT_EQ(runsOf(blockAt(document, 1)), c.runs);
    }
}

TEST(SummaryDocument, CodeIsShadedLightGrey)
{
    const SummaryDocument document("see `x` and *y*", "T", SummaryDocument::kPageWidth);
    const QTextBlock block = blockAt(document, 1);
    std::vector<std::pair<std::optional<QColor>, std::optional<QColor>>> colours;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        // An unset brush also reports black as its colour, so its style is tested first to tell
        // "no colour set" from real black.
        colours.emplace_back(format.foreground().style() == Qt::NoBrush ? std::nullopt : std::optional(format.foreground().color()),
            format.background().style() == Qt::NoBrush ? std::nullopt : std::optional(format.background().color()));
    }
    const QColor black(Qt::black);
    // QColor keeps 16 bits per channel and compares them exactly. 0.93 of 255 is 237.15, so a grey
    // built from the whole number 237 would not equal this one.
    const auto shade = QColor::fromRgbF(0.93f, 0.93f, 0.93f);
    using Colours = std::pair<std::optional<QColor>, std::optional<QColor>>;
    EXPECT_EQ(colours, (std::vector<Colours>{{black, std::nullopt}, {black, shade}, {black, std::nullopt}, {black, std::nullopt}}));
}

TEST(SummaryDocument, TheHeightIsTheTextsOwnPlusEightyPoints)
{
    const SummaryDocument shortOne("One line", "T", SummaryDocument::kImageWidth);
    std::string many;
    for (int i = 0; i < 40; ++i)
        many += "A paragraph that is long enough to wrap onto a second line at eight hundred points wide, surely, yes.\n";
    const SummaryDocument longOne(many, "T", SummaryDocument::kImageWidth);
    const SummaryDocument narrow(many, "T", SummaryDocument::kPageWidth);
    // The document's size includes its margin at top and bottom, so the inset comes off twice to
    // leave the text alone.
    const double textHeight = shortOne.document().size().height() - 2 * SummaryDocument::kInset;
    EXPECT_DOUBLE_EQ(shortOne.height(), textHeight + 80);
    // Title (24 pt plus 20 after) and a 13-pt line: more than 60 points of text.
    EXPECT_GT(textHeight, 60);
    // A floor of 520: forty paragraphs of at least one 13-point line each, before any wrapping or
    // spacing.
    EXPECT_GT(longOne.height(), 40 * 13);
    // The same text wraps into more lines at the smaller page width, so the height must follow the
    // width given to the constructor.
    EXPECT_GT(narrow.height(), longOne.height());
}

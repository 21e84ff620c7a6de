// The notes editor's whole-document restyle on a generated note of 3 000
// lines (headings, lists, bold, italic, links, code fences), each timed with
// the layout it causes, against a floor from the same run: laying the same
// document out again without any styles. Three restyles are timed: one whose
// styles all change (a scheme switch), one that finds them unchanged (the
// restyle after a pause in typing), and the styling of one line on its own
// (what each keystroke costs between restyles).
//
//   QT_QPA_PLATFORM=offscreen markdown_restyle_benchmark [lines [rounds]]

#include "VondrelCore/Markdown/MarkdownHighlighter.h"
#include "VondrelCore/Theme/VondrelColors.h"
#include "VondrelCore/Theme/VondrelFonts.h"

#include "../Support/Timing.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdio>
#include <cstdlib>

using namespace vondrel;

namespace {

// A meeting's notes, repeated with numbers so no two sections are alike.
QString generatedNote(int lines)
{
    const QStringList section = {
        QStringLiteral("## Topic %1"),
        QStringLiteral("- **Decision %1**: ship after the *security review*, see [plan %1](https://example.com/%1)"),
        QStringLiteral("- Owner: Maya, with `release-%1` as the branch and ~~old date~~ new date"),
        QStringLiteral("12. Follow up on item %1 with the *pricing* team before **Friday**"),
        QStringLiteral("Plain prose about topic %1 that runs on for a while, as notes do when someone types quickly."),
        QStringLiteral("```"),
        QStringLiteral("launch --date 2024-03-%1 --dry-run"),
        QStringLiteral("```"),
        QStringLiteral("### Risks %1"),
        QStringLiteral("* A risk about topic %1, and **another** one"),
    };
    QStringList note;
    for (int line = 0; line < lines; ++line)
        note << QString(section[line % section.size()]).replace(QStringLiteral("%1"), QString::number(line / section.size()));
    return note.join(QLatin1Char('\n'));
}

MarkdownHighlighter::Style editorStyle(bool dark)
{
    MarkdownHighlighter::Style style;
    style.font = VondrelFonts::sized(QFont(QStringLiteral("DejaVu Serif")), 15);
    style.textColor = dark ? VondrelColors::nightInk() : VondrelColors::lightText();
    style.mutedColor = dark ? VondrelColors::nightInkMuted() : VondrelColors::lightTextTertiary();
    style.codeBackground = dark ? VondrelColors::nightCard() : VondrelColors::lightSurface();
    style.accentColor = VondrelColors::lightAccent();
    style.editedLines = {1, 2, 3, 500, 1500};
    return style;
}

// Lays the whole document out now.
void layOut(QTextDocument& document)
{
    document.documentLayout()->blockBoundingRect(document.lastBlock());
}

void print(const char* what, const bench::CallTimes& times, double floor)
{
    std::printf("%-44s median %8.2f ms  fastest %8.2f ms  %5.2f x floor\n", what, times.median * 1e3,
        times.fastest * 1e3, times.median / floor);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 3000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 15;

    QTextDocument document;
    document.setDefaultFont(editorStyle(false).font);
    document.setTextWidth(640);
    document.setPlainText(generatedNote(lines));
    layOut(document);
    std::printf("note: %d lines, %lld characters; load average %s\n", document.blockCount(),
        static_cast<long long>(document.characterCount()), bench::loadAverage().c_str());

    const bench::CallTimes floor = bench::timeCalls(rounds, [&] {
        document.markContentsDirty(0, document.characterCount());
        layOut(document);
    });
    print("floor: lay out again without styles", floor, floor.median);

    MarkdownHighlighter highlighter;
    highlighter.attach(&document);
    QCoreApplication::processEvents();
    bool dark = false;
    const bench::CallTimes switched = bench::timeCalls(rounds, [&] {
        dark = !dark;
        highlighter.setStyle(editorStyle(dark));
        highlighter.restyle();
        layOut(document);
    });
    print("restyle, every style changed, with layout", switched, floor.median);

    const bench::CallTimes unchanged = bench::timeCalls(rounds, [&] {
        highlighter.restyle();
        layOut(document);
    });
    print("restyle, styles unchanged, with layout", unchanged, floor.median);

    // The parts of a restyle that lay nothing out.
    const QString text = document.toPlainText();
    std::vector<TextRange> blockRanges;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        blockRanges.push_back({block.position(), block.length() - 1});
    MarkdownHighlighter::Styling styled;
    const bench::CallTimes scans = bench::timeCalls(rounds, [&] { styled = MarkdownHighlighter::styling(text, editorStyle(false)); });
    print("  of which the Markdown scans", scans, floor.median);
    const bench::CallTimes merging = bench::timeCalls(rounds, [&] { MarkdownHighlighter::lineFormats(styled, blockRanges); });
    print("  of which the formats of each line", merging, floor.median);

    // One keystroke in the middle of the note, styled on its own.
    QTextCursor cursor(document.findBlockByNumber(lines / 2 + 1));
    cursor.movePosition(QTextCursor::EndOfBlock);
    const bench::CallTimes keystroke = bench::timeCalls(rounds * 10, [&] {
        cursor.insertText(QStringLiteral("x"));
        layOut(document);
    });
    print("one keystroke between restyles, with layout", keystroke, floor.median);

    std::printf("target: a whole-document restyle within 3 x the floor: %s\n",
        switched.median <= 3 * floor.median ? "met" : "missed");
    return 0;
}

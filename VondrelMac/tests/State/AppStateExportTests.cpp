/*
 * Exports a meeting as Markdown and as PDF and checks the document's text, the proposed file
 * names, the alerts and the files written. The save panel is a fake: a test sets its answer to a
 * path, calls the export, then reads the alert and the file. Both exports are compared with
 * markdownDocument(), whose source the Markdown file keeps and the PDF shows formatted. The PDFs
 * are read back page by page, and one test paints the first page to an image.
 */
#include "VondrelMac/tests/State/MeetingKnowledgeFixture.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Text/DateText.h"
#include "VondrelMac/Knowledge/MeetingPDF.h"
#include "VondrelMac/tests/State/PdfReading.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QPageLayout>
#include <QTextDocument>

using namespace vondrel;
using namespace vondrel::test;
using platform::Uuid;
namespace fs = std::filesystem;

class AppStateExport : public MeetingKnowledgeTest {
protected:
    // The entry is put in the library and selected, because the exports work on the active
    // recording and take no argument.
    std::unique_ptr<AppState> stateWithMeeting(const RecordingDisplay& entry, std::vector<TranscriptTurn> turns = {},
        SpeakerMap<std::string> names = {}, std::optional<NotesContent> notes = std::nullopt)
    {
        auto state = makeState();
        addMeeting(*state, entry, std::move(turns), std::move(names), std::move(notes));
        state->library().setActiveRecordingID(entry.id);
        return state;
    }

    // Built with the program's own formatter, so that the document tests hold in any locale and
    // time zone. The format itself is pinned by the test below.
    std::string dateLine(const RecordingDisplay& entry) const
    {
        return "**Date:** " + platform::formatLongDateShortTime(entry.date) + "\n";
    }
};

TEST_F(AppStateExport, TheDateIsTheLocaleLongDateAndShortTimeInTheSystemZone)
{
    const platform::testsupport::ScopedEnvironment zone("TZ", "UTC");
    // 762707100 seconds after the start of 2001 UTC are 8827 days and 54300 seconds, which is
    // March 3, 2025 at 15:05.
    const auto date = platform::dateFromSecondsSinceReferenceDate(762707100);
    // A narrow no-break space stands before PM, so an ordinary space in the expected text would
    // not match.
    EXPECT_EQ(platform::formatLongDateShortTime(date, "en_US"), "March 3, 2025 at 3:05\u202FPM");
    EXPECT_EQ(platform::formatLongDateShortTime(date, "de_DE"), "3. M\u00E4rz 2025 um 15:05");
    // Tokyo is nine hours ahead, so 15:05 becomes 00:05 on the next day. The same process has
    // already formatted in UTC, so the zone must be read anew and not kept from the first call.
    const platform::testsupport::ScopedEnvironment later("TZ", "Asia/Tokyo");
    EXPECT_EQ(platform::formatLongDateShortTime(date, "en_US"), "March 4, 2025 at 12:05\u202FAM");
}

TEST_F(AppStateExport, TheMarkdownDocumentHasItsSectionsInOrder)
{
    // The asterisks in the title, like those in the first turn, must come out as they are: the
    // document does not escape Markdown in what the user wrote.
    const auto entry = meetingEntry("Q3 *plan*");
    const std::string head = "# Q3 *plan*\n\n" + dateLine(entry) + "**Duration:** 12m 30s\n\n";
    const std::string tail = "---\n\n*Exported from Vondrel*\n";
    const std::vector<TranscriptTurn> turns{spokenTurn(0, "00:05", "Hello **all**."), spokenTurn(1, "01:10", "Hi.")};
    struct Case {
        const char* name;
        std::vector<TranscriptTurn> turns;
        SpeakerMap<std::string> names;
        std::optional<NotesContent> notes;
        std::string body;
    };
    // A section without content leaves out its heading and its rule too, and an empty string
    // counts as no content: empty generated notes give no AI Summary, empty typed notes no Notes.
    // With a title only, the head runs straight into the tail. Speaker 1 has no name and appears
    // as "Speaker 2".
    const std::vector<Case> cases{
        {"title only", {}, {}, std::nullopt, ""},
        {"generated notes present but empty", {}, {}, NotesContent{"- typed", std::string(), std::nullopt},
            "---\n\n## Notes\n\n- typed\n\n"},
        {"summary before typed notes", {}, {}, NotesContent{"- typed", std::string("## Decisions"), std::nullopt},
            "---\n\n## AI Summary\n\n## Decisions\n\n---\n\n## Notes\n\n- typed\n\n"},
        {"named and unnamed speakers", turns, {{0, "Host"}}, NotesContent{"", std::nullopt, std::nullopt},
            "---\n\n## Transcript\n\n**Host** (00:05): Hello **all**.\n\n**Speaker 2** (01:10): Hi.\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = stateWithMeeting(entry, c.turns, c.names, c.notes);
        EXPECT_EQ(state->knowledge().markdownDocument(entry, entry.id), head + c.body + tail);
    }
}

TEST_F(AppStateExport, ThePanelProposesASafeNameAndACancelWritesNothing)
{
    struct Case {
        std::string title;
        std::string stem;
    };
    // Each '/' and ':' becomes one '-', and white space at the ends is trimmed. An empty title has
    // no substitute, so the proposed name is the bare extension.
    const std::vector<Case> cases{{"Q3/Q4: plan", "Q3-Q4- plan"}, {"//", "--"}, {"", ""}, {" \tStandup\t ", "Standup"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The panel outlives the rounds, so its earlier requests have to go before the exact
        // comparison below. No answer is set in this test, which the exports take as a cancel.
        panel->requests.clear();
        auto state = stateWithMeeting(meetingEntry(c.title));
        state->knowledge().exportMarkdown();
        state->knowledge().exportPDF();
        const std::vector<SavePanel::Request> expected{
            {"Export Meeting Notes", c.stem + ".md", SavePanel::FileType::plainText},
            {"Export Meeting as PDF", c.stem + ".pdf", SavePanel::FileType::pdf}};
        EXPECT_EQ(panel->requests, expected);
        EXPECT_EQ(state->sheets().alertMessage(), std::nullopt);
    }
    // Looks through everything under the test's folder, so a file written beside the recordings or
    // the settings would be found as well.
    for (const auto& item : fs::recursive_directory_iterator(folder.path()))
        EXPECT_FALSE(item.path().extension() == ".md" || item.path().extension() == ".pdf") << item.path();
}

TEST_F(AppStateExport, ExportsReportWhereTheyWroteOrWhyNot)
{
    const auto entry = meetingEntry("Standup");
    auto state = stateWithMeeting(entry, {spokenTurn(0, "00:01", "Hi.")});
    // Taken before any export, so the file is compared with the document as it stood at the start.
    const std::string document = state->knowledge().markdownDocument(entry, entry.id);

    // This test does not make the "out" folder itself; the export is expected to succeed all the
    // same.
    panel->answer = folder / "out" / "notes.md";
    state->knowledge().exportMarkdown();
    EXPECT_EQ(state->sheets().alertMessage(), "Exported to notes.md");
    EXPECT_TRUE(state->sheets().alertIsNotice()) << "a success is no problem to be warned of";
    EXPECT_EQ(platform::readFile(folder / "out" / "notes.md"), document);

    panel->answer = folder / "out" / "notes.pdf";
    state->knowledge().exportPDF();
    EXPECT_EQ(state->sheets().alertMessage(), "Exported PDF to notes.pdf");
    EXPECT_TRUE(state->sheets().alertIsNotice());
    EXPECT_EQ(platform::readFile(folder / "out" / "notes.pdf").substr(0, 5), "%PDF-");

    // Tests run as root: only a folder that is a file stops a write.
    platform::writeFileAtomically(folder / "blocker", "a file");
    // "blocker" is a file, so no path below it can be created.
    panel->answer = folder / "blocker" / "notes.md";
    state->knowledge().exportMarkdown();
    ASSERT_TRUE(state->sheets().alertMessage());
    // rfind with position 0 looks only at the start of the text, so this asks for the prefix. The
    // reason after it comes from the failed write and is left open.
    EXPECT_EQ(state->sheets().alertMessage()->rfind("Export failed: ", 0), 0u) << *state->sheets().alertMessage();
    EXPECT_FALSE(state->sheets().alertIsNotice());
    panel->answer = folder / "blocker" / "notes.pdf";
    state->knowledge().exportPDF();
    ASSERT_TRUE(state->sheets().alertMessage());
    EXPECT_EQ(state->sheets().alertMessage()->rfind("PDF export failed: ", 0), 0u) << *state->sheets().alertMessage();

    const size_t asked = panel->requests.size();
    // The random id belongs to no entry in the library. A selection that points nowhere must be
    // answered like no selection at all.
    state->library().setActiveRecordingID(Uuid::random());
    for (const auto export_ : {&KnowledgeArea::exportMarkdown, &KnowledgeArea::exportPDF}) {
        // Cleared each time, or the second export would pass on the alert left by the first.
        state->sheets().setAlertMessage(std::nullopt);
        (state->knowledge().*export_)();
        EXPECT_EQ(state->sheets().alertMessage(), "No recording selected.");
    }
    EXPECT_EQ(panel->requests.size(), asked) << "no panel without a recording";
}

TEST_F(AppStateExport, ALongTranscriptFillsAsManyLetterPagesAsItNeeds)
{
    std::vector<TranscriptTurn> turns;
    // 300 turns by three speakers in rotation, seven seconds apart, are more than one page can
    // hold.
    for (int i = 0; i < 300; ++i)
        turns.push_back(spokenTurn(i % 3, TranscriptTurn::timestampFor(i * 7.0), "Point number " + std::to_string(i) + " of the plan."));
    // Marks the end of the transcript: it must be on the last page and absent from the first, so
    // text cut off at a page's end would be noticed.
    turns.back().text = "Closing words: zebra quartz.";
    const auto entry = meetingEntry("Long meeting");
    auto state = stateWithMeeting(entry, turns);
    panel->answer = folder / "long.pdf";
    state->knowledge().exportPDF();
    ASSERT_EQ(state->sheets().alertMessage(), "Exported PDF to long.pdf");

    const auto pdf = readPdf(platform::readFile(folder / "long.pdf"));
    // The checks below need a first and a last page that differ, so the test stops here if there
    // is only one.
    ASSERT_GT(pdf.pages.size(), 1u);
    // 612 by 792 points is US Letter, 8.5 by 11 inches at 72 points to the inch.
    for (const auto& page : pdf.pages)
        EXPECT_EQ(page.mediaBox, (std::array<double, 4>{0, 0, 612, 792}));
    EXPECT_NE(pdf.pages.front().text.find("Long meeting"), std::string::npos);
    EXPECT_EQ(pdf.pages.front().text.find("Closing words"), std::string::npos);
    EXPECT_NE(pdf.pages.back().text.find("Closing words: zebra quartz."), std::string::npos);
    EXPECT_NE(pdf.pages.back().text.find("Exported from Vondrel"), std::string::npos);
}

// The PDF shows the notes formatted, not their Markdown source; the
// Markdown file keeps the source.
TEST_F(AppStateExport, ThePdfShowsTheNotesFormattedAndTheMarkdownFileTheirSource)
{
    const auto entry = meetingEntry("Weekly sync");
    auto state = stateWithMeeting(entry, {spokenTurn(0, "00:05", "Hello **all**.")}, {{0, "Host"}},
        NotesContent{"- typed point\n- second point", std::string("## Decisions\n\n1. Ship **Friday**"), std::nullopt});
    panel->answer = folder / "notes.pdf";
    state->knowledge().exportPDF();
    ASSERT_EQ(state->sheets().alertMessage(), "Exported PDF to notes.pdf");
    const auto pdf = readPdf(platform::readFile(folder / "notes.pdf"));
    ASSERT_EQ(pdf.pages.size(), 1u);
    // The reader ends a line at every change of font: the words are read
    // as one text.
    std::string text = pdf.pages.front().text;
    std::erase(text, '\n');
    for (const char* shown : {"Weekly sync", "Date:", "Duration:", "AI Summary", "Decisions", "Ship Friday", "Notes",
             "typed point", "Transcript", "Host (00:05): Hello all.", "Exported from Vondrel"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown << " in\n" << text;
    // Each mark stands for one kind of Markdown source: heading, bold, rule, list item and the
    // italic closing line. The dash is looked for together with its word, so that other dashes do
    // not count.
    for (const char* mark : {"# ", "**", "---", "- typed", "*Exported"})
        EXPECT_EQ(text.find(mark), std::string::npos) << mark << " in\n" << text;

    panel->answer = folder / "notes.md";
    state->knowledge().exportMarkdown();
    EXPECT_EQ(platform::readFile(folder / "notes.md"), state->knowledge().markdownDocument(entry, entry.id));
}

// A picture of the first page a meeting's PDF prints, for a reviewer.
TEST_F(AppStateExport, GalleryOfTheFirstPrintedPage)
{
    const auto entry = meetingEntry("Weekly sync");
    auto state = stateWithMeeting(entry, {spokenTurn(0, "00:05", "Hello **all**."), spokenTurn(1, "00:40", "Hi.")},
        {{0, "Host"}},
        NotesContent{"- typed point\n  - nested point\n- second point",
            std::string("## Decisions\n\n1. Ship **Friday**\n2. Tell `ops`\n\n> Budget stays at *120k*."), std::nullopt});
    QTextDocument document;
    setPrintedMarkdown(document, state->knowledge().markdownDocument(entry, entry.id));
    const QRectF page = letterPageLayout().paintRect(QPageLayout::Point);
    // The page rectangle already leaves out the margins, so the document's own margin would inset
    // the text a second time.
    document.setDocumentMargin(0);
    document.setPageSize(page.size());
    // Two pixels to the point, 1224 by 1584 in all. The painter is scaled by the same factor, so
    // everything after that is given in points.
    QImage image(QSize(612, 792) * 2, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(2, 2);
    painter.translate(page.topLeft());
    QAbstractTextDocumentLayout::PaintContext context;
    // Without a set colour the text would take the application's palette, which may be light and
    // vanish on the white page.
    context.palette.setColor(QPalette::Text, Qt::black);
    // The layout holds all pages one below the other. The clip keeps the second page from showing
    // in the bottom margin of the first.
    context.clip = QRectF(QPointF(), page.size());
    document.documentLayout()->draw(&painter, context);
    // Painting has to end before the image is saved.
    painter.end();
    const fs::path gallery(VONDREL_GALLERY_DIR);
    fs::create_directories(gallery);
    EXPECT_TRUE(image.save(QString::fromStdString((gallery / "MeetingPdfFirstPage.png").string()), "PNG"));
}

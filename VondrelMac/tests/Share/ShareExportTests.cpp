/*
 * Checks what leaves the program when a meeting's summary is shared: PDF, RTF, image and Markdown
 * files, the clipboard, an e-mail and the printer. A test builds an AppState holding one meeting,
 * sets the answers of the fake save panel, mail client and printer, and calls share() with an
 * action's name. It then reads the written file back, or what the fakes recorded, and the alert
 * that a failure leaves in sheets(). The fakes belong to the fixture and outlast each state, so a
 * test that loops over cases sets them again for each one.
 */
#include "VondrelMac/tests/State/MeetingKnowledgeFixture.h"

#include "Platform/Files/AtomicFile.h"
#include "VondrelMac/App/DialogPrinter.h"
#include "VondrelMac/Environment/Printer.h"
#include "VondrelMac/Share/ShareExporter.h"
#include "VondrelMac/Share/SummaryDocument.h"
#include "VondrelMac/tests/Share/RtfReading.h"
#include "VondrelMac/tests/State/PdfReading.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>
#include <QUrlQuery>

using namespace vondrel;
using namespace vondrel::test;
namespace fs = std::filesystem;

namespace {

// Keeps what it was asked to print instead of showing a dialog.
class RecordingPrinter : public Printer {
public:
    // The values are taken out during print(), so a test can look at them after the document
    // itself is gone.
    struct Job {
        std::string title;
        double width;
        std::string text;
    };

    bool print(QTextDocument& document, const std::string& title) override
    {
        // Recorded ahead of the failure below, so a job that fails is still listed.
        jobs.push_back({title, document.textWidth(), document.toPlainText().toStdString()});
        // Stands for a printer that breaks down: the exception's text is what the alert is
        // expected to show.
        if (failure)
            throw std::runtime_error(*failure);
        if (pdfFile) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(pdfFile->string()));
            // The same two steps in the same order as a real print, setUp() before printOn(), so
            // the PDF shows what paper would.
            DialogPrinter::setUp(printer);
            DialogPrinter::printOn(printer, document, title);
        }
        return true;
    }

    std::vector<Job> jobs;
    // When set, print() throws with this text.
    std::optional<std::string> failure;
    // Where the printed pages go as a PDF, as a printer set to print to a file does.
    std::optional<fs::path> pdfFile;
};

// A summary long enough for several Letter pages, with each form the
// renderer reads.
std::string longSummary()
{
    std::string summary = "## Decisions\n\n- Ship on **Friday** after the review\n  - nested detail\n1.   First step\n\n";
    // Sixty lines, each long enough to wrap, push the text past one page, which the page count
    // checks rely on.
    for (int i = 1; i <= 60; ++i)
        summary += "Paragraph " + std::to_string(i) + " explains the plan in *enough* words to wrap onto a second line of the page.\n";
    // The closing words come last on purpose: finding them on the last page shows that the text
    // was not cut short.
    summary += "### Closing\nRun `make release` then tell Ana.";
    return summary;
}

// unrtf's HTML rendering of an RTF file.
std::string rtfAsHtml(const fs::path& file)
{
    const auto reading = readRtfAsHtml(file);
    // Not fatal: after a problem the HTML is empty, and the caller's own checks go on to fail with
    // it.
    EXPECT_EQ(reading.problem, "");
    return reading.html;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string pdfText(const fs::path& file)
{
    std::string text;
    // A line break after each page keeps the last word of one from running into the first of the
    // next.
    for (const auto& page : readPdf(platform::readFile(file)).pages)
        text += page.text + "\n";
    return text;
}

// The words of unrtf's HTML rendering: its body without tags, each entity
// one space.
std::string rtfText(const fs::path& file)
{
    QString html = QString::fromStdString(rtfAsHtml(file));
    // indexOf() gives -1 when there is no body tag; max() turns that into 0 and the whole text is
    // kept.
    html = html.mid(std::max<qsizetype>(0, html.indexOf(QStringLiteral("<body"))));
    // Tags go without a space in their place, so a word styled in the middle stays one word.
    html.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QString());
    // Numeric entities such as &#10003; contain a "#", which would be mistaken for a heading mark
    // left in the text.
    html.replace(QRegularExpression(QStringLiteral("&[^;\\s]+;")), QStringLiteral(" "));
    return html.toStdString();
}

} // namespace

class ShareExport : public MeetingKnowledgeTest {
protected:
    void SetUp() override
    {
        MeetingKnowledgeTest::SetUp();
        // Set after the base class has done its own set-up, so that nothing there replaces it, and
        // before a test makes its first state.
        printer = recordingPrinter;
    }

    // Passing nullopt makes a meeting without a summary, which is not the same input as an empty
    // one. The meeting goes in as it stands at this call, so a test that wants another title
    // changes it first.
    std::unique_ptr<AppState> stateWithSummary(std::optional<std::string> summary)
    {
        auto state = makeState();
        // The typed notes are a marker: the PDF test looks for these words to show that only the
        // summary is exported.
        addMeeting(*state, meeting, {spokenTurn(0, "00:01", "Hello.")}, {},
            NotesContent{"typed notes stay home", std::move(summary), std::nullopt});
        return state;
    }

    void share(AppState& state, const char* action) { state.shareSummary(QString::fromStdString(meeting.id.toString()), action); }

    // The title has an accent, a colon and a slash, so the name proposed for a file (Caf Q3  plan)
    // differs from the title drawn inside it.
    RecordingDisplay meeting = meetingEntry("Caf\u00e9: Q3 / plan");
    // Held by its own type, so that tests can set its failure and read its jobs.
    std::shared_ptr<RecordingPrinter> recordingPrinter = std::make_shared<RecordingPrinter>();
};

TEST_F(ShareExport, EachSaveAsksForItsOneTypeUnderTheSanitisedTitle)
{
    auto state = stateWithSummary("text");
    // No answer means a cancelled panel: the request is recorded and nothing is written.
    panel->answer.reset();
    for (const char* action : {"pdf", "rtf", "image", "markdown"})
        share(*state, action);
    using Type = SavePanel::FileType;
    const std::vector<SavePanel::Request> expected{
        {"Export Summary as PDF", "Caf Q3  plan.pdf", Type::pdf},
        {"Export Summary as Rich Text", "Caf Q3  plan.rtf", Type::rtf},
        {"Export Summary as Image", "Caf Q3  plan.png", Type::png},
        {"Export Summary as Markdown", "Caf Q3  plan.md", Type::plainText},
    };
    EXPECT_EQ(panel->requests, expected);

    // The other items ask no panel; unknown actions and ids do nothing.
    share(*state, "clipboard");
    // Three ways to miss: an action that does not exist, a string that is no id, and a well-formed
    // id that no meeting has. None may open a panel or raise an alert.
    share(*state, "word");
    state->shareSummary(QStringLiteral("not an id"), QStringLiteral("pdf"));
    state->shareSummary(QString::fromStdString(platform::Uuid::random().toString()), QStringLiteral("pdf"));
    EXPECT_EQ(panel->requests.size(), expected.size());
    EXPECT_FALSE(state->sheets().alertMessage());
}

TEST_F(ShareExport, TheMenuStartsItsItemOnlyOnceItHasClosed)
{
    auto state = stateWithSummary("text");
    panel->answer.reset();
    state->shareSummaryAfterMenuCloses(QString::fromStdString(meeting.id.toString()), QStringLiteral("markdown"));
    EXPECT_TRUE(panel->requests.empty()) << "nothing opens while the popover closes";
    // The request arrives only from the event loop, so the loop has to be turned before the panel
    // can be looked at.
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !panel->requests.empty(); }));
    EXPECT_EQ(panel->requests.front().proposedName, "Caf Q3  plan.md");
}

TEST_F(ShareExport, ThePDFHasLetterPagesWithTheRenderedSummary)
{
    auto state = stateWithSummary(longSummary());
    panel->answer = folder / "summary.pdf";
    share(*state, "pdf");
    EXPECT_FALSE(state->sheets().alertMessage());
    const auto pdf = readPdf(platform::readFile(folder / "summary.pdf"));
    // Has to hold before the pages are looked at: a single page would leave the page breaks
    // untested.
    ASSERT_GT(pdf.pages.size(), 1u);
    // Page boxes are in points, 72 to the inch, so 612 by 792 is 8.5 by 11 inches.
    for (const auto& page : pdf.pages)
        EXPECT_EQ(page.mediaBox, (std::array<double, 4>{0, 0, 612, 792}));
    const std::string& first = pdf.pages.front().text;
    EXPECT_TRUE(contains(first, "Caf\u00e9: Q3 / plan")) << first;
    EXPECT_TRUE(contains(first, "Decisions")) << first;
    EXPECT_TRUE(contains(first, "Friday")) << first;
    // The words are there, as checked above, so what is ruled out here is that the Markdown marks
    // were printed along with them.
    EXPECT_FALSE(contains(first, "- Ship")) << "the layout draws the bullet: " << first;
    EXPECT_FALSE(contains(first, "**")) << first;
    EXPECT_FALSE(contains(first, "## ")) << first;
    EXPECT_FALSE(contains(first, "typed notes stay home"));
    EXPECT_TRUE(contains(pdf.pages.back().text, "make release")) << pdf.pages.back().text;
    EXPECT_FALSE(contains(pdf.pages.back().text, "`"));
}

TEST_F(ShareExport, TheRTFReadsBackWithItsTextAndStyles)
{
    auto state = stateWithSummary("## Plan\n**Bold words** and *leaning words*\nRun `make check` at the Caf\u00e9 \u2713\nBraces {x} \\ back");
    panel->answer = folder / "summary.rtf";
    share(*state, "rtf");
    EXPECT_FALSE(state->sheets().alertMessage());
    const std::string rtf = platform::readFile(folder / "summary.rtf");
    // rfind() from position 0 can match only at the very start, so this asks whether the file
    // begins with the RTF header.
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    // The accent and the check mark in the summary therefore have to be written as escapes; the
    // HTML checks below show that they come back.
    for (const unsigned char c : rtf)
        ASSERT_LT(c, 0x80) << "RTF is written in ASCII";
    // Spacing in twips: the title's 20 points after; the heading's 12
    // before fall within them, as in the layout, and 4 follow it.
    EXPECT_TRUE(contains(rtf, "\\pard\\li0\\fi0\\sb0\\sa400\\f0\\fs48 ")) << rtf;
    // A twip is a twentieth of a point, so the 20 points above are sa400 and the 4 here are sa80.
    // Font sizes count half points, which makes fs48 24-point type.
    EXPECT_TRUE(contains(rtf, "\\pard\\li0\\fi0\\sb0\\sa80")) << rtf;

    const std::string html = rtfAsHtml(folder / "summary.rtf");
    EXPECT_TRUE(contains(html, "<b><font color=\"#000000\">Bold words</font></b>")) << html;
    EXPECT_TRUE(contains(html, "<i><font color=\"#000000\">leaning words</font></i>")) << html;
    EXPECT_TRUE(contains(html, "<span style=\"background:#ededed\">make check</span>")) << html;
    // The code run in the monospaced font's own family, not the desktop's alias.
    const std::string monospaced = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family().toStdString();
    const size_t code = html.find("make check");
    ASSERT_NE(code, std::string::npos) << html;
    // Searches backwards from the code run, so this is the font tag nearest before it and not that
    // of some earlier text.
    const size_t face = html.rfind("<font face=", code);
    ASSERT_NE(face, std::string::npos) << html;
    // The 14 is the tag around the family's name: 12 characters up to the opening quote and 2 for
    // the closing quote and bracket.
    EXPECT_EQ(html.substr(face, 14 + monospaced.size()), "<font face=\"" + monospaced + "\">") << html;
    EXPECT_TRUE(contains(html, "Caf&eacute;: Q3 / plan")) << html;
    // U+2713 is 10003 in decimal, the form in which unrtf writes it.
    EXPECT_TRUE(contains(html, "Caf&eacute; &#10003;")) << html;
    EXPECT_TRUE(contains(html, "Braces {x} \\ back")) << html;
    EXPECT_FALSE(contains(html, "**"));
    EXPECT_FALSE(contains(html, "`"));
}

// Whatever way the notes mark a heading, an item, a rule or bold words,
// PDF, print and RTF show the words without the marks.
TEST_F(ShareExport, PrintedFormsShowTheNotesWithoutTheirMarks)
{
    // The mark must not occur anywhere in the exported text, title included. That works because
    // the fixture's title contains none of these characters; a new row has to keep to that, also
    // in its other words.
    const struct {
        const char* notes;
        const char* shown;
        const char* mark;
    } cases[] = {
        {"# Overview of the week", "Overview of the week", "#"},
        {"#### Deep detail", "Deep detail", "#"},
        {"Underlined heading\n==================", "Underlined heading", "="},
        {"* starred item", "starred item", "*"},
        {"+ plus item", "plus item", "+"},
        {"* **Owner** ships it", "Owner", "*"},
        {"Intro\n\n---\n\nAfter the rule", "After the rule", "-"},
        {"Intro\n\n***\n\nAfter the stars", "After the stars", "*"},
        {"__Strong words__ here", "Strong words", "_"},
    };
    const fs::path pdfFile = folder / "summary.pdf";
    const fs::path printed = folder / "printed.pdf";
    const fs::path rtfFile = folder / "summary.rtf";
    // Set once: each print goes to the same file, and the text is read before the next round
    // replaces it.
    recordingPrinter->pdfFile = printed;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notes);
        auto state = stateWithSummary(c.notes);
        panel->answer = pdfFile;
        share(*state, "pdf");
        share(*state, "print");
        panel->answer = rtfFile;
        share(*state, "rtf");
        EXPECT_FALSE(state->sheets().alertMessage());
        // Read only after the three exports have run. The rows show different words, so a file
        // left over from the round before would fail the first check.
        const std::vector<std::pair<const char*, std::string>> forms{
            {"PDF", pdfText(pdfFile)}, {"print", pdfText(printed)}, {"RTF", rtfText(rtfFile)}};
        for (const auto& [form, text] : forms) {
            EXPECT_TRUE(contains(text, c.shown)) << form << ": " << text;
            EXPECT_FALSE(contains(text, c.mark)) << form << ": " << text;
        }
    }
}

TEST_F(ShareExport, TheImageIsTwiceTheWidthOnWhiteWithTheTitleDrawn)
{
    auto state = stateWithSummary(longSummary());
    panel->answer = folder / "summary.png";
    share(*state, "image");
    EXPECT_FALSE(state->sheets().alertMessage());
    const QImage image(QString::fromStdString((folder / "summary.png").string()), "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 1600);
    const SummaryDocument document(longSummary(), meeting.title, SummaryDocument::kImageWidth);
    // Laid out again from the same text, title and width, then doubled and rounded up: a height of
    // 500.3 would give 1000.6 and so 1001 rows, and no part of the last line is lost.
    EXPECT_EQ(image.height(), static_cast<int>(std::ceil(2 * document.height())));
    EXPECT_EQ(image.dotsPerMeterX(), 5669);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    // The far corner shows that the white background reaches the edges; a transparent or unpainted
    // pixel would differ.
    EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), QColor(Qt::white));
    // The title's band: below the 36-point inset, 24-point letters.
    int dark = 0;
    // Image pixels are two to a point: the inset of 36 points ends at row 72, and 30 points of
    // title are 60 rows. The columns run from the left inset to the middle of the image.
    for (int y = 72; y < 72 + 2 * 30; ++y) {
        for (int x = 72; x < 800; ++x)
            dark += image.pixelColor(x, y).lightness() < 80;
    }
    EXPECT_GT(dark, 500);
    int aboveTitle = 0;
    // Stops 12 rows short of the inset's end, which leaves a little room for a glyph that rises
    // above its line.
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < image.width(); ++x)
            aboveTitle += image.pixelColor(x, y) != QColor(Qt::white);
    }
    EXPECT_EQ(aboveTitle, 0);
}

TEST_F(ShareExport, TheMarkdownFileIsTheHeadingAndTheSummaryByteForByte)
{
    // The summary's own final line break is kept and none is added. An empty summary and a missing
    // one both give the heading and its blank line alone.
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases{
        {std::string("- one\n\n**two** \u2713\n"), "# Caf\u00e9: Q3 / plan\n\n- one\n\n**two** \u2713\n"},
        {std::string(), "# Caf\u00e9: Q3 / plan\n\n"},
        {std::nullopt, "# Caf\u00e9: Q3 / plan\n\n"},
    };
    // Each round writes the same file, so a shorter text also has to replace a longer one
    // completely.
    for (const auto& [summary, bytes] : cases) {
        SCOPED_TRACE(bytes);
        auto state = stateWithSummary(summary);
        panel->answer = folder / "summary.md";
        share(*state, "markdown");
        EXPECT_FALSE(state->sheets().alertMessage());
        EXPECT_EQ(platform::readFile(folder / "summary.md"), bytes);
    }
}

TEST_F(ShareExport, TheClipboardAndTheEmailTakeTheSummaryAsItIs)
{
    // These characters have meanings inside a link: a bare & would start a new query item, # would
    // end the query, and % would begin an escape. The title has to be changed before the state is
    // made.
    meeting.title = "Q&A #3: 100% done \U0001F389";
    const std::string summary = "- Ship & test\n- 50% of #2 \u2705\r\n\nLast line ?x=1";
    auto state = stateWithSummary(summary);
    // A known other text, so that a clipboard nobody wrote to cannot pass for a copied summary.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    share(*state, "clipboard");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), summary);

    share(*state, "email");
    EXPECT_FALSE(state->sheets().alertMessage());
    const auto urls = mailClient->urlsSoFar();
    ASSERT_EQ(urls.size(), 1u);
    // Strict mode makes a badly encoded link invalid, where the default mode would quietly repair
    // it.
    const QUrl url(QString::fromStdString(urls.front()), QUrl::StrictMode);
    ASSERT_TRUE(url.isValid()) << urls.front();
    EXPECT_EQ(url.scheme(), "mailto");
    EXPECT_EQ(url.path(), "") << "no recipient";
    const QUrlQuery query(url);
    // Exactly subject and body: an unescaped & in either would show up here as a further item.
    EXPECT_EQ(query.queryItems().size(), 2);
    EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded).toStdString(), meeting.title);
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded).toStdString(), summary);
    EXPECT_TRUE(panel->requests.empty());
}

TEST_F(ShareExport, PrintHandsThePrinterThePageWideDocument)
{
    auto state = stateWithSummary("## Plan\n- **one**");
    share(*state, "print");
    // Stops the test if nothing was printed, since the lines below index the first job.
    ASSERT_EQ(recordingPrinter->jobs.size(), 1u);
    EXPECT_EQ(recordingPrinter->jobs[0].title, meeting.title);
    EXPECT_EQ(recordingPrinter->jobs[0].width, 612);
    // The document's plain text has one line for each block and neither the heading's marks nor
    // the item's bullet.
    EXPECT_EQ(recordingPrinter->jobs[0].text, meeting.title + "\nPlan\none");
    EXPECT_TRUE(panel->requests.empty());
    EXPECT_FALSE(state->sheets().alertMessage());
}

TEST_F(ShareExport, APrinterInPDFModeGetsLetterPages)
{
    // Goes around AppState and the fake printer to try DialogPrinter by itself on a printer set to
    // write a PDF.
    SummaryDocument document(longSummary(), "Printed plan", SummaryDocument::kPageWidth);
    // High resolution makes the printer's own units much finer than points, yet the pages must
    // still come out as Letter in points.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((folder / "printed.pdf").string()));
    // The page set-up has to be in place before printOn() lays the document onto pages.
    DialogPrinter::setUp(printer);
    DialogPrinter::printOn(printer, document.document(), "Printed plan");
    const auto pdf = readPdf(platform::readFile(folder / "printed.pdf"));
    ASSERT_GT(pdf.pages.size(), 1u);
    for (const auto& page : pdf.pages)
        EXPECT_EQ(page.mediaBox, (std::array<double, 4>{0, 0, 612, 792}));
    EXPECT_TRUE(contains(pdf.pages.front().text, "Printed plan")) << pdf.pages.front().text;
}

TEST_F(ShareExport, FailuresReachTheAlertAndACancelledPanelStaysSilent)
{
    // Tests run as root: only a folder that is a file stops a write.
    platform::writeFileAtomically(folder / "blocker", "a file");
    struct Case {
        const char* action;
        // Where the panel says to save; nullopt is a cancelled panel.
        std::optional<fs::path> location;
        std::optional<std::string> openerFailure;
        // False stands for a desktop on which no application takes the mailto: link, while
        // openerFailure is an error with its own text.
        bool openerTakes = true;
        std::optional<std::string> printerFailure;
        // Expected: the alert's text, or its start when `prefixOnly`.
        std::optional<std::string> alert;
        bool prefixOnly = false;
    };
    // A path below a regular file: it cannot be created, whatever rights the user has.
    const fs::path blocked = folder / "blocker" / "summary";
    const std::vector<Case> cases{
        {.action = "pdf", .location = blocked, .alert = "PDF export failed: ", .prefixOnly = true},
        {.action = "rtf", .location = blocked, .alert = "Export failed: ", .prefixOnly = true},
        {.action = "image", .location = blocked, .alert = "Export failed: ", .prefixOnly = true},
        {.action = "markdown", .location = blocked, .alert = "Export failed: ", .prefixOnly = true},
        {.action = "print", .printerFailure = "The printer is out of paper.", .alert = "Export failed: The printer is out of paper."},
        {.action = "email", .openerFailure = "no display", .alert = "Couldn't open a new e-mail message: no display"},
        {.action = "email", .openerTakes = false,
            .alert = "Couldn't open a new e-mail message: No application could open the mailto: link."},
        {.action = "pdf"},
        {.action = "rtf"},
        {.action = "image"},
        {.action = "markdown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + (c.alert ? ": " + *c.alert : ": cancelled"));
        auto state = stateWithSummary("- one");
        // Every setting is written in each round, including the empty ones, so that no failure
        // carries over from the case before.
        panel->answer = c.location;
        mailClient->failure = c.openerFailure;
        mailClient->taken = c.openerTakes;
        recordingPrinter->failure = c.printerFailure;
        share(*state, c.action);
        const auto alert = state->sheets().alertMessage();
        if (!c.alert) {
            // The message is built only when the check fails, that is when there is an alert, so
            // reading it here is sound.
            EXPECT_FALSE(alert) << *alert;
        } else if (c.prefixOnly) {
            // Has to stop the test when there is no alert, because the next lines read its text.
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->rfind(*c.alert, 0), 0u) << *alert;
            // The reason comes from the system and may vary, so only its presence is checked.
            EXPECT_GT(alert->size(), c.alert->size()) << "the reason follows";
        } else {
            // Compares the optionals themselves, so a missing alert fails here too.
            EXPECT_EQ(alert, c.alert);
        }
    }
    // Neither a cancelled panel nor a failed write leaves an exported file.
    for (const auto& item : fs::recursive_directory_iterator(folder.path())) {
        // Goes by extension, so the "blocker" file and whatever else the fixture keeps in its
        // folder do not count.
        const auto extension = item.path().extension();
        EXPECT_TRUE(extension != ".pdf" && extension != ".rtf" && extension != ".png" && extension != ".md") << item.path();
    }
}

TEST_F(ShareExport, EmailFailuresSaySentencesFromTheChatBarAndTheShareMenu)
{
    // The drafted e-mail that the chat bar route gets back: a subject line, a blank line and the
    // body. The share menu's route sends the summary as it is.
    model->answer = [](const ScriptedModel::Call&) { return std::string("Subject: Follow-up\n\nHi all,\nThanks."); };
    // The two routes must give the same sentence for the same failure; the chat bar's only puts
    // "Email draft failed: " in front.
    const struct {
        bool fromChatBar;
        std::optional<std::string> openerFailure;
        std::string alert;
    } cases[] = {
        {true, std::nullopt, "Email draft failed: Couldn't open a new e-mail message: No application could open the mailto: link."},
        {true, "no display", "Email draft failed: Couldn't open a new e-mail message: no display"},
        {false, std::nullopt, "Couldn't open a new e-mail message: No application could open the mailto: link."},
        {false, "no display", "Couldn't open a new e-mail message: no display"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alert);
        auto state = makeStateWithModel();
        addMeeting(*state, meeting, {spokenTurn(0, "00:01", "We ship on Friday.")}, {}, NotesContent{"", std::string("- ship"), std::nullopt});
        // No application takes the link in any of the rows. When an error text is set as well,
        // that text is the reason shown.
        mailClient->taken = false;
        mailClient->failure = c.openerFailure;
        if (c.fromChatBar) {
            state->knowledge().requestFollowUpEmail(meeting.id);
            // The draft is made in the background, so the alert can be read only once that work
            // has ended. The share menu's alert is there as soon as the call returns.
            ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
        } else {
            share(*state, "email");
        }
        EXPECT_EQ(state->sheets().alertMessage(), c.alert);
        // An error's internal name must not reach the user in place of a sentence.
        EXPECT_FALSE(contains(*state->sheets().alertMessage(), "openFailed"));
    }
}

// Writes a sample picture to be looked at; the checks ask only that it was drawn and saved. The
// sample mixes the forms the renderer knows: headings, nested and numbered items, bold, italic and
// code.
TEST(ShareGallery, TheExportedImageOfASampleSummary)
{
    const std::string summary = "## Decisions\n- Ship the **beta** on Friday\n  - Ana checks the release notes\n"
                                "- Move the *pricing* review to next week\n\n### Action items\n1.  Bo: update `release.yml`\n"
                                "2.  Ana: send the follow-up e-mail\n\nBudget stays at **120k**; hiring resumes in Q3.";
    const QImage image = ShareExporter::summaryImage("Weekly product sync", summary);
    ASSERT_FALSE(image.isNull());
    const fs::path gallery(VONDREL_GALLERY_DIR);
    // QImage::save() does not create folders, so the gallery has to exist first. An earlier
    // picture of the same name is replaced.
    fs::create_directories(gallery);
    EXPECT_TRUE(image.save(QString::fromStdString((gallery / "ShareSummaryImage.png").string()), "PNG"));
}

/*
 * Builds one Markdown document per recording and saves it either as it is or rendered to PDF. Both
 * exports run through the same function and differ only in their texts, file type and render
 * callback. It all happens within the call: make the Markdown, ask for a location, render, write,
 * then report. Nothing is stored in the library.
 */
#include "VondrelMac/Knowledge/KnowledgeArea.h"

#include "VondrelMac/Library/LibraryArea.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Text/DateText.h"
#include "VondrelCore/Records/NotesContent.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/Records/DisplayUtilities.h"
#include "VondrelMac/Knowledge/MeetingPDF.h"
#include "VondrelMac/Environment/SavePanel.h"

#include <functional>

namespace vondrel {

using platform::Uuid;

namespace {

// What tells the two exports apart.
struct ExportKind {
    const char* panelTitle;
    const char* extension;
    SavePanel::FileType fileType;
    // A prefix that needs its trailing space: "Exported to " and the file name "Standup.md" make
    // the notice "Exported to Standup.md". The failure text below is completed by the error's
    // message in the same way.
    const char* exported;
    const char* failed;
};

// The values follow the field order of ExportKind; several fields share a type, so two swapped
// texts would still compile.
constexpr ExportKind kMarkdown{"Export Meeting Notes", ".md", SavePanel::FileType::plainText, "Exported to ", "Export failed: "};
constexpr ExportKind kPDF{"Export Meeting as PDF", ".pdf", SavePanel::FileType::pdf, "Exported PDF to ", "PDF export failed: "};

// Writes the open recording's document, rendered by `render` (empty when it
// cannot be), where the panel says, and reports through the alert.
void exportActiveRecording(const KnowledgeArea& knowledge, const LibraryArea& library, const AreaServices& services,
    const ExportKind& kind, const std::function<std::string(const std::string& markdown, const RecordingDisplay&)>& render)
{
    const auto recording = library.activeRecording();
    if (!recording) {
        services.alert("No recording selected.");
        return;
    }
    SavePanel& panel = *services.environment.savePanel;
    // Taken before the panel opens, so the file holds the notes and transcript as they stood when
    // the export was asked for.
    const std::string markdown = knowledge.markdownDocument(*recording, recording->id);
    const auto location = panel.choose({kind.panelTitle, sanitizedFileName(recording->title) + kind.extension, kind.fileType});
    // A panel closed without a choice ends the export quietly, with neither alert nor notice.
    if (!location)
        return;
    // Rendered only once there is a place to write to, so a cancelled panel costs no PDF.
    const std::string contents = render(markdown, *recording);
    // The Markdown has at least a title line and a footer and so is never empty; only the PDF
    // renderer can end here, which is why the text may name PDF.
    if (contents.empty()) {
        services.alert("PDF generation failed.");
        return;
    }
    try {
        platform::writeFileAtomically(*location, contents);
    } catch (const std::exception& error) {
        services.alert(kind.failed + std::string(error.what()));
        return;
    }
    services.notice(kind.exported + location->filename().string());
}

} // namespace

// ---- Markdown and PDF export ---------------------------------------------------------------

std::string KnowledgeArea::markdownDocument(const RecordingDisplay& recording, const Uuid& recordingID) const
{
    std::string document = "# " + recording.title + "\n\n";
    document += "**Date:** " + platform::formatLongDateShortTime(recording.date) + "\n";
    document += "**Duration:** " + recording.durationLabel + "\n\n";
    if (const auto notes = library_.notesByRecording().find(recordingID); notes != library_.notesByRecording().end()) {
        // A summary that is missing and one that is empty are treated alike, so no heading stands
        // over nothing. The same goes for typed notes and the transcript below.
        if (notes->second.enhanced && !notes->second.enhanced->empty())
            document += "---\n\n## AI Summary\n\n" + *notes->second.enhanced + "\n\n";
        if (!notes->second.typed.empty())
            document += "---\n\n## Notes\n\n" + notes->second.typed + "\n\n";
    }
    const auto turns = library_.transcriptWithSpeakerNames(recordingID);
    if (!turns.empty()) {
        // The blank line that ends each section matters: in Markdown, "---" directly under a line
        // of text turns that text into a heading instead of drawing a rule.
        document += "---\n\n## Transcript\n\n";
        // A turn by Anna at 00:12 saying "Hello" becomes "**Anna** (00:12): Hello".
        for (const auto& turn : turns)
            document += "**" + turn.speakerLabel + "** (" + turn.timestamp + "): " + turn.text + "\n\n";
    }
    document += "---\n\n*Exported from Vondrel*\n";
    return document;
}

void KnowledgeArea::exportMarkdown()
{
    exportActiveRecording(*this, library_, services_, kMarkdown,
        [](const std::string& markdown, const RecordingDisplay&) { return markdown; });
}

void KnowledgeArea::exportPDF()
{
    // The title goes along separately because it also becomes the PDF's title property, besides
    // being the heading in the text.
    exportActiveRecording(*this, library_, services_, kPDF, [](const std::string& markdown, const RecordingDisplay& recording) {
        return markdownPDF(markdown, recording.title);
    });
}

} // namespace vondrel

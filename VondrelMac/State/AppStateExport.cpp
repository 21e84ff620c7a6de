/*
 * Exports the open recording as Markdown or PDF. Both exports share one path: build the Markdown
 * document, ask for a location, render, write, and report through the alert. They differ only in
 * an ExportKind, which holds the texts and the file type, and in the function that renders the
 * document.
 */
#include "VondrelMac/State/AppStateAreas.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Text/DateText.h"
#include "VondrelCore/Records/NotesContent.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/Records/DisplayUtilities.h"
#include "VondrelMac/State/MeetingPDF.h"
#include "VondrelMac/Environment/SavePanel.h"

#include <functional>

namespace vondrel {

using platform::Uuid;

namespace {

// What tells the two exports apart.
struct ExportKind {
    const char* panelTitle;
    // Includes the dot, since it is appended directly to the file name.
    const char* extension;
    SavePanel::FileType fileType;
    // This and the next text are prefixes, put before the file name or the error, hence their
    // trailing spaces.
    const char* exported;
    const char* failed;
};

constexpr ExportKind kMarkdown{"Export Meeting Notes", ".md", SavePanel::FileType::plainText, "Exported to ", "Export failed: "};
constexpr ExportKind kPDF{"Export Meeting as PDF", ".pdf", SavePanel::FileType::pdf, "Exported PDF to ", "PDF export failed: "};

// Writes the open recording's document, rendered by `render` (empty when it
// cannot be), where the panel says, and reports through the alert.
void exportActiveRecording(AppState& state, SavePanel& panel, const ExportKind& kind,
    const std::function<std::string(const std::string& markdown, const RecordingDisplay&)>& render)
{
    const auto recording = state.library().activeRecording();
    if (!recording) {
        state.sheets().setAlertMessage("No recording selected.");
        return;
    }
    // Built before the panel opens, so the export shows the recording as it was when the user
    // asked for it.
    const std::string markdown = state.markdownDocument(*recording, recording->id);
    const auto location = panel.choose({kind.panelTitle, sanitizedFileName(recording->title) + kind.extension, kind.fileType});
    // No location ends the export silently, without an alert.
    if (!location)
        return;
    // Rendered only after a location is chosen, so a cancelled panel costs no rendering.
    const std::string contents = render(markdown, *recording);
    // An empty result is the renderer's only sign of failure. Markdown cannot trigger it, as the
    // document always has its title line.
    if (contents.empty()) {
        state.sheets().setAlertMessage("PDF generation failed.");
        return;
    }
    try {
        platform::writeFileAtomically(*location, contents);
    } catch (const std::exception& error) {
        // The std::string is needed because two C strings cannot be joined with +.
        state.sheets().setAlertMessage(kind.failed + std::string(error.what()));
        return;
    }
    state.sheets().setAlertMessage(kind.exported + location->filename().string());
}

} // namespace

// ---- Markdown and PDF export ---------------------------------------------------------------

std::string AppState::markdownDocument(const RecordingDisplay& recording, const Uuid& recordingID) const
{
    // Title, date, duration and closing line are always written. Summary, notes and transcript
    // appear only when they have content, so no heading stands over an empty section.
    std::string document = "# " + recording.title + "\n\n";
    document += "**Date:** " + platform::formatLongDateShortTime(recording.date) + "\n";
    document += "**Duration:** " + recording.durationLabel + "\n\n";
    // find() is used because a recording may have no notes entry, and this const method must not
    // add one.
    if (const auto notes = library_->notesByRecording().find(recordingID); notes != library_->notesByRecording().end()) {
        if (notes->second.enhanced && !notes->second.enhanced->empty())
            document += "---\n\n## AI Summary\n\n" + *notes->second.enhanced + "\n\n";
        if (!notes->second.typed.empty())
            document += "---\n\n## Notes\n\n" + notes->second.typed + "\n\n";
    }
    const auto turns = library_->transcriptWithSpeakerNames(recordingID);
    if (!turns.empty()) {
        document += "---\n\n## Transcript\n\n";
        // One paragraph per turn: a speaker labelled Anna at 00:12 gives her name in bold, then
        // (00:12): and the text.
        for (const auto& turn : turns)
            document += "**" + turn.speakerLabel + "** (" + turn.timestamp + "): " + turn.text + "\n\n";
    }
    document += "---\n\n*Exported from Vondrel*\n";
    return document;
}

void AppState::exportMarkdown()
{
    exportActiveRecording(*this, *environment_->savePanel, kMarkdown,
        [](const std::string& markdown, const RecordingDisplay&) { return markdown; });
}

void AppState::exportPDF()
{
    // The title is passed separately, in addition to being the first line of the Markdown.
    exportActiveRecording(*this, *environment_->savePanel, kPDF, [](const std::string& markdown, const RecordingDisplay& recording) {
        return plainTextPDF(markdown, recording.title);
    });
}

} // namespace vondrel

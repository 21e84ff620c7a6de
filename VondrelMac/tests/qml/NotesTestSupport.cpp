/*
 * Shows a test the stored notes with absent and empty text kept apart, and lets it replace them.
 * Reads look the entry up afresh on each call, and a missing entry or field becomes an undefined
 * value. Method results give a QML binding nothing to watch, so the library's two change signals
 * raise a counter that a binding can read beside them.
 */
#include "VondrelMac/tests/qml/NotesTestSupport.h"

#include "VondrelCore/Markdown/MarkdownPatterns.h"
#include "VondrelCore/Records/NotesContent.h"
#include "VondrelMac/Knowledge/KnowledgeArea.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Processing/ProcessingArea.h"
#include "VondrelMac/State/AppState.h"

namespace vondrel {

using platform::Uuid;

namespace {

// Null when the id is no UUID or the recording has no entry. The result points into the library's
// map, so it must be used before the notes change.
const NotesContent* storedNotesFor(const AppState& state, const QString& id)
{
    const auto uuid = Uuid::fromString(id.toStdString());
    if (!uuid)
        return nullptr;
    const auto& all = state.library().notesByRecording();
    const auto found = all.find(*uuid);
    return found == all.end() ? nullptr : &found->second;
}

// Text that is present but empty stays an empty string; only an absent field becomes undefined.
QVariant notesField(const std::optional<std::string>& field)
{
    return field ? QVariant(QString::fromStdString(*field)) : QVariant();
}

} // namespace

NotesTestSupport::NotesTestSupport(AppState& state, QObject* parent)
    : QObject(parent)
    , state_(state)
{
    const auto bump = [this] {
        // Raised before the signal, so that a binding evaluated again because of it reads the new
        // number.
        ++revision_;
        emit revisionChanged();
    };
    connect(&state_.library(), &LibraryArea::notesByRecordingChanged, this, bump);
    connect(&state_.library(), &LibraryArea::transcriptByRecordingChanged, this, bump);
}

QVariant NotesTestSupport::typed(const QString& id) const
{
    const NotesContent* notes = storedNotesFor(state_, id);
    return notes ? QVariant(QString::fromStdString(notes->typed)) : QVariant();
}

QVariant NotesTestSupport::enhanced(const QString& id) const
{
    const NotesContent* notes = storedNotesFor(state_, id);
    return notes ? notesField(notes->enhanced) : QVariant();
}

QVariant NotesTestSupport::enhancedOriginal(const QString& id) const
{
    const NotesContent* notes = storedNotesFor(state_, id);
    return notes ? notesField(notes->enhancedOriginal) : QVariant();
}

void NotesTestSupport::setNotes(const QString& id, const QString& typed, const QString& enhanced, const QString& original)
{
    const auto optionalText = [](const QString& text) {
        return text.isEmpty() ? std::nullopt : std::optional(text.toStdString());
    };
    auto all = state_.library().notesByRecording();
    // Replaces the whole entry: typed "a" with an empty summary and original leaves no summary,
    // even if one was stored before.
    all[Uuid::fromString(id.toStdString()).value()] = NotesContent{typed.toStdString(), optionalText(enhanced), optionalText(original)};
    state_.library().setNotesByRecording(std::move(all));
}

QVariantList NotesTestSupport::editedLines(const QString& id) const
{
    QVariantList lines;
    const NotesContent* notes = storedNotesFor(state_, id);
    // A comparison needs both texts, and an empty original counts as nothing generated, so no line
    // is reported as edited.
    if (!notes || !notes->enhanced || !notes->enhancedOriginal || notes->enhancedOriginal->empty())
        return lines;
    for (const int64_t line : MarkdownPatterns::editedLineIndices(*notes->enhancedOriginal, *notes->enhanced))
        lines.push_back(static_cast<int>(line));
    return lines;
}

bool NotesTestSupport::hasSpeech(const QString& id) const
{
    const auto uuid = Uuid::fromString(id.toStdString());
    // An id that does not parse gives false without asking the processing area.
    return uuid && state_.processing().hasUsableTranscript(*uuid);
}

void NotesTestSupport::setDraftingEmail(const QString& id)
{
    state_.knowledge().setDraftingEmailRecordingID(Uuid::fromString(id.toStdString()));
}

// Clears the drafting flag only; stored notes and the counter stay as they are.
void NotesTestSupport::reset() { setDraftingEmail({}); }

} // namespace vondrel

#include "VondrelMac/tests/qml/PageTestSupport.h"

#include "VondrelCore/Records/NotesContent.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Processing/ProcessingArea.h"
#include "VondrelMac/State/AppState.h"

#include <map>

namespace vondrel {

using platform::Uuid;

namespace {

std::optional<std::string> pageTextOrNone(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString().toStdString();
}

Uuid pageIdOf(const QString& id) { return Uuid::fromString(id.toStdString()).value(); }

} // namespace

PageTestSupport::PageTestSupport(AppState& state, QObject* parent)
    : QObject(parent)
    , state_(state)
{
}

void PageTestSupport::addSpeakerTurn(const QString& id, qint64 speaker, const QString& text)
{
    auto& library = state_.library();
    auto transcripts = library.transcriptByRecording();
    auto& turns = transcripts[pageIdOf(id)];
    const int index = int(turns.size());
    turns.push_back({Uuid::random(), TranscriptTurn::speakerLabelFor(speaker), speaker,
        TranscriptTurn::timestampFor(3.0 * index), 3.0 * index, text.toStdString(), false});
    library.setTranscriptByRecording(std::move(transcripts));
}

void PageTestSupport::setSpeakerName(const QString& id, qint64 speaker, const QString& name)
{
    auto& library = state_.library();
    auto names = library.speakerNamesByRecording();
    names[pageIdOf(id)][speaker] = name.toStdString();
    library.setSpeakerNamesByRecording(std::move(names));
}

void PageTestSupport::setNotes(const QString& id, const QString& typed, const QVariant& enhanced, const QVariant& original)
{
    auto& library = state_.library();
    auto notes = library.notesByRecording();
    notes[pageIdOf(id)] = NotesContent{typed.toStdString(), pageTextOrNone(enhanced), pageTextOrNone(original)};
    library.setNotesByRecording(std::move(notes));
}

void PageTestSupport::setStatuses(const QVariant& modelDownload, const QVariant& transcription)
{
    state_.processing().setModelDownloadStatus(pageTextOrNone(modelDownload));
    state_.processing().setTranscriptionStatus(pageTextOrNone(transcription));
}

void PageTestSupport::setSummarizing(const QString& id)
{
    state_.processing().setSummarizingRecordingID(Uuid::fromString(id.toStdString()));
}

void PageTestSupport::setRenaming(const QString& id)
{
    state_.processing().setRenamingRecordingID(Uuid::fromString(id.toStdString()));
}

void PageTestSupport::failNotes(const QString& id, const QString& cause, const QString& reason)
{
    using Cause = NotesFailure::Cause;
    static const std::map<QString, Cause> causes = {{"localModel", Cause::localModel}, {"apiKey", Cause::apiKey},
        {"offline", Cause::offline}, {"shortTranscript", Cause::shortTranscript}, {"request", Cause::request}};
    const auto recording = platform::Uuid::fromString(id.toStdString());
    if (recording && causes.contains(cause))
        state_.processing().reportNotesFailure(*recording, {causes.at(cause), reason.toStdString()});
}

void PageTestSupport::markBasicSpeakers(const QString& id)
{
    auto recordings = state_.library().allRecordings();
    for (auto& recording : recordings)
        if (recording.id.toString() == id.toStdString())
            recording.speakersFromBasicDetection = true;
    state_.library().setAllRecordings(std::move(recordings));
}

void PageTestSupport::reset()
{
    setStatuses({}, {});
    setSummarizing({});
    setRenaming({});
    // As after notes written for some meeting: every cause is told again.
    state_.processing().noteNotesWritten(Uuid::random());
}

} // namespace vondrel

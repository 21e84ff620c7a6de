/*
 * Sets up what a meeting page shows. Most methods copy one of the library's collections, change
 * one recording's part and hand the whole back through the setter, or set a status directly in the
 * processing area. The long one runs a second program state over the same recordings folder, lets
 * it leave a meeting without notes, ends it, and then loads the result into the state under test.
 * Its order of saving, ending and loading matters, since both work on one library file.
 */
#include "VondrelMac/tests/qml/PageTestSupport.h"

#include "VondrelCore/Records/NotesContent.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Processing/ProcessingArea.h"
#include "VondrelMac/State/AppState.h"
#include "VondrelMac/tests/State/MeetingKnowledgeFixture.h"

#include "Platform/Secrets/InMemoryKeyStore.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "VondrelCore/Settings/SettingsStore.h"
#include "VondrelCore/Testing/TestApplication.h"
#include "VondrelMac/App/ProgramEnvironment.h"
#include "VondrelMac/Settings/SettingsArea.h"
#include "VondrelMac/Sheets/SheetsArea.h"

#include <chrono>
#include <filesystem>

namespace vondrel {

using platform::Uuid;

namespace {

// Goes by the variant's type and does not convert: a number or undefined gives none, while empty
// text is kept as text.
std::optional<std::string> pageTextOrNone(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString().toStdString();
}

// For ids that must be valid, as the value is taken untested. The methods that accept "" for none
// call fromString themselves.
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
    // Read before the turn is added, so it is the new turn's own position: the fourth turn gets
    // index 3 and starts at 3.0 * 3 = 9.
    const int index = int(turns.size());
    turns.push_back({Uuid::random(), TranscriptTurn::speakerLabelFor(speaker), speaker,
        TranscriptTurn::timestampFor(3.0 * index), 3.0 * index, text.toStdString(), false});
    library.setTranscriptByRecording(std::move(transcripts));
}

void PageTestSupport::setSpeakerName(const QString& id, qint64 speaker, const QString& name)
{
    auto& library = state_.library();
    auto names = library.speakerNamesByRecording();
    // Creates the recording's name table if it has none, and overwrites an earlier name of the
    // same speaker.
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
    // Both statuses are set on each call, so passing undefined for one removes it even when only
    // the other was meant to change.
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
    const auto recording = platform::Uuid::fromString(id.toStdString());
    // An id that does not parse reports nothing.
    if (recording)
        state_.processing().reportNotesFailure(*recording, {NotesFailure::causeNamed(cause.toStdString()), reason.toStdString()});
}

// Must be called with the event loop free to turn, as both library loads are waited for here.
// Locals are destroyed in reverse order, so on an early return the earlier program goes before its
// model and its temporary folder.
QVariantMap PageTestSupport::leaveNotesUnwrittenByAnEarlierRun(const QString& title, const QString& how)
{
    auto& library = state_.library();
    // Pending saves are completed first, so that the earlier run reads the full library and no
    // late write from this program covers what it stores.
    library.finishSavingLibrary();
    // The earlier run: a program of its own over the same recordings folder,
    // with a local model that holds its answers.
    const platform::testsupport::TemporaryFolder home;
    // Shared with the factory below, so that this method can hold the answers and count the calls
    // of the very model the earlier program uses.
    const auto model = std::make_shared<test::ScriptedModel>();
    model->holdAll();
    AppStateEnvironment environment;
    environment.settings = std::make_shared<SettingsStore>(home.path() / "settings.conf");
    // The recordings folder is the one place both programs share; settings, support files and live
    // files of the earlier run go under its temporary home.
    environment.settings->setString("vondrel.recordingsStoragePath", library.recordingsDirectory().string());
    environment.keyStore = std::make_shared<platform::InMemoryKeyStore>();
    // Each lookup of an environment variable finds nothing, so the outcome does not depend on the
    // shell the tests run from.
    environment.keyOptions.environment = [](const char*) { return std::optional<std::string>(); };
    environment.keyOptions.supportFolder = home.path() / "support";
    environment.accountFullName = [] { return std::string("Dana Scully"); };
    environment.retrievalFolder = home.path() / "support";
    environment.networkLogFile = home.path() / "support" / "NetworkActivityLog.store";
    environment.liveTemporaryFolder = home.path() / "live";
    std::filesystem::create_directories(home.path() / "live");
    environment.makeLocalInferenceServer = [model] { return model; };
    auto earlier = std::make_unique<AppState>(programEnvironment(std::move(environment)));
    earlier->processing().setZerrantDiarizerFailed(true);
    earlier->settings().setAISummaryModel(AISummaryModel::localBest);
    earlier->library().load();
    // A result with the key "failed" has no id or reason, so a test can tell the two outcomes
    // apart by that key.
    const auto failed = [](const std::string& why) { return QVariantMap{{QStringLiteral("failed"), QString::fromStdString(why)}}; };
    // Loading ends through the event loop. The meeting is added only afterwards, so that it joins
    // the loaded recordings.
    if (!testsupport::turnEventLoopUntil([&] { return !earlier->library().isLoadingLibrary(); }))
        return failed("the earlier run's library did not load");

    const Uuid id = Uuid::random();
    auto recordings = earlier->library().allRecordings();
    recordings.insert(recordings.begin(), RecordingDisplay{id, title.toStdString(), RecordingSource::iosMic, "9:05 AM",
                                              "12m 30s", std::nullopt, {"D"}, std::chrono::system_clock::now()});
    earlier->library().setAllRecordings(std::move(recordings));
    auto transcripts = earlier->library().transcriptByRecording();
    // One turn gives the notes something to be made from.
    transcripts[id] = {TranscriptTurn{Uuid::random(), TranscriptTurn::speakerLabelFor(0), 0, "00:00", 0,
        "We agreed to ship the budget review on Friday.", false}};
    earlier->library().setTranscriptByRecording(std::move(transcripts));
    earlier->library().save();
    // For "quit" the model is started, so the request reaches it and stays open on the held
    // answer. Any other value of how takes the second branch, where the model was never started.
    if (how == "quit") {
        model->start("scripted", "/models/scripted.gguf", 4096, 0);
        earlier->processing().enhanceNotes(id);
        // Waits until the request has reached the model; otherwise the run could end before any
        // notes were under way.
        if (!model->waitForCalls(1))
            return failed("the earlier run made no notes: " + earlier->sheets().alertMessage().value_or("no alert"));
    } else {
        // As after a recording: nobody asked right now.
        earlier->processing().generateNotes(id);
    }
    // What that run kept with the meeting, whether or not it showed it.
    QString reason;
    // Copied out while the earlier program still exists. The reason stays empty when nothing was
    // kept with the meeting.
    for (const auto& entry : earlier->library().allRecordings())
        if (entry.id == id && entry.notesFailure)
            reason = QString::fromStdString(entry.notesFailure->reason);
    // The earlier run's saves must be on disk before it ends and before the load below reads the
    // same file.
    earlier->library().finishSavingLibrary();
    // A quit: what is under way is cancelled, the held answer with it.
    earlier.reset();

    // The earlier program is gone by now, so the meeting and its failure can reach this state only
    // through the file.
    library.load();
    if (!testsupport::turnEventLoopUntil([&] { return !library.isLoadingLibrary(); }))
        return failed("the library did not load");
    return {{QStringLiteral("id"), QString::fromStdString(id.toString())}, {QStringLiteral("reason"), reason}};
}

void PageTestSupport::markBasicSpeakers(const QString& id)
{
    auto recordings = state_.library().allRecordings();
    // Ids are compared as text, so the id must be spelled as toString() writes it. Without a match
    // the list goes back unchanged.
    for (auto& recording : recordings)
        if (recording.id.toString() == id.toStdString())
            recording.speakersFromBasicDetection = true;
    state_.library().setAllRecordings(std::move(recordings));
}

void PageTestSupport::reset()
{
    // Default variants hold no text, so both statuses are removed. Turns, names and notes that a
    // test added stay in the library.
    setStatuses({}, {});
    setSummarizing({});
    setRenaming({});
    // As after notes written for some meeting: every cause is told again.
    state_.processing().noteNotesWritten(Uuid::random());
}

} // namespace vondrel

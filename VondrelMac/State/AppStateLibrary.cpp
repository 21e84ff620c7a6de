/*
 * Gives AppState its view of the library. Parts are read from the snapshot that library_ holds and
 * changed by copying one, editing the copy and handing it to a setter, which emits the part's
 * signal if Library::set() reports a change. Setters request no save themselves: folder edits end
 * in save(), edits to notes in scheduleNotesSave(). Parts that a load replaces are announced
 * through partReplaced instead. makeLibrary() has to run before the accessors and setters, because
 * they use library_ without a check.
 */
#include "VondrelMac/State/AppState.h"
#include "VondrelMac/Sheets/SheetsArea.h"

#include "VondrelCore/Settings/RecordingsFolder.h"
#include "VondrelCore/Settings/SettingsKeys.h"
#include "VondrelCore/Settings/SettingsStore.h"
#include "VondrelMac/Library/Library.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/State/AppStateInternals.h"
#include "VondrelMac/State/BuiltInRecipes.h"

#include <QString>

#include <algorithm>

namespace vondrel {

namespace fs = std::filesystem;
using platform::Uuid;

namespace {

// Announces a part of the library that a load replaced.
void announce(AppState& state, Library::Part part)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a Part that was added without its signal.
    switch (part) {
    case Library::Part::recordings: emit state.allRecordingsChanged(); break;
    case Library::Part::recordingURLs: emit state.recordingURLByDisplayChanged(); break;
    case Library::Part::notes: emit state.notesByRecordingChanged(); break;
    case Library::Part::transcripts: emit state.transcriptByRecordingChanged(); break;
    case Library::Part::speakerNames: emit state.speakerNamesByRecordingChanged(); break;
    case Library::Part::personalDictionary: emit state.personalDictionaryChanged(); break;
    case Library::Part::learnedSpeakers: emit state.learnedSpeakersChanged(); break;
    case Library::Part::recipes: emit state.recipesChanged(); break;
    case Library::Part::speakerConfidence: emit state.speakerConfidenceByRecordingChanged(); break;
    case Library::Part::folders: emit state.foldersChanged(); break;
    case Library::Part::folderAssignments: emit state.folderAssignmentsChanged(); break;
    }
}

// Replaces a part of the library and announces it, when the value differs.
template <typename Value>
void setPart(AppState& state, Library& library, LibrarySnapshot::Shared<Value> LibrarySnapshot::*part, Value value,
    void (AppState::*changed)())
{
    // The library takes the new value before the signal goes out, so a slot that calls the
    // accessor already reads it. Value is deduced from both the member pointer and the argument,
    // so a value of another part's type doesn't compile.
    if (library.set(part, std::move(value)))
        emit(state.*changed)();
}

} // namespace

// ---- The library and its parts -------------------------------------------------------------

void AppState::makeLibrary()
{
    // The folder is passed as a callback and not as a path: each call reads the settings again and
    // so picks up a storage path that changed after the library was made.
    library_ = std::make_unique<Library>(
        [settings = environment_->settings] { return RecordingsFolder::resolve(*settings); }, environment_->clock,
        environment_->libraryFileWrite);
    // Needed only for what the library replaces by itself; setPart() emits the signals for changes
    // made through the setters.
    connect(library_.get(), &Library::partReplaced, this, [this](Library::Part part) { announce(*this, part); });
    // Both steps need loaded data. Recipes merged before the load would be lost when it replaces
    // that part, and the back-fill copies the transcripts and recordings as they are when it
    // starts.
    connect(library_.get(), &Library::loaded, this, [this] {
        mergeBuiltInRecipes();
        if (environment_->retrievalIndexing)
            backfillRAGIndex();
    });
    connect(library_.get(), &Library::saved, this, &AppState::librarySaved);
    connect(library_.get(), &Library::saveErrorChanged, this, &AppState::librarySaveErrorChanged);
    connect(library_.get(), &Library::loadingChanged, this, &AppState::isLoadingLibraryChanged);
    connect(library_.get(), &Library::alert, this, [this](const std::string& message) { sheets_->setAlertMessage(message); });
}

// The accessors return references into the current snapshot. A setter or a load can replace the
// part behind them, so don't keep one across such a call; copy it first, as the editing methods
// below do.
const std::vector<Recipe>& AppState::recipes() const { return *library_->parts().recipes; }
const std::vector<RecordingFolder>& AppState::folders() const { return *library_->parts().folders; }
const AppState::ByRecording<Uuid>& AppState::folderAssignments() const { return *library_->parts().folderAssignments; }
const std::vector<RecordingDisplay>& AppState::allRecordings() const { return *library_->parts().recordings; }
const AppState::ByRecording<fs::path>& AppState::recordingURLByDisplay() const { return *library_->parts().recordingURLs; }
const AppState::ByRecording<NotesContent>& AppState::notesByRecording() const { return *library_->parts().notes; }
const AppState::ByRecording<std::vector<TranscriptTurn>>& AppState::transcriptByRecording() const { return *library_->parts().transcripts; }
const AppState::ByRecording<SpeakerMap<std::string>>& AppState::speakerNamesByRecording() const { return *library_->parts().speakerNames; }
const AppState::ByRecording<SpeakerMap<double>>& AppState::speakerConfidenceByRecording() const { return *library_->parts().speakerConfidence; }
const PersonalDictionary& AppState::personalDictionary() const { return *library_->parts().personalDictionary; }
const std::vector<LearnedSpeaker>& AppState::learnedSpeakers() const { return *library_->parts().learnedSpeakers; }
const std::optional<std::string>& AppState::librarySaveError() const { return library_->saveError(); }
bool AppState::isLoadingLibrary() const { return library_->isLoading(); }

void AppState::setRecipes(std::vector<Recipe> value)
{
    // Takes the whole part by value, so a caller can move its edited copy in. The caller also
    // decides whether and how to save.
    setPart(*this, *library_, &LibrarySnapshot::recipes, std::move(value), &AppState::recipesChanged);
}

void AppState::setFolders(std::vector<RecordingFolder> value)
{
    setPart(*this, *library_, &LibrarySnapshot::folders, std::move(value), &AppState::foldersChanged);
}

void AppState::setFolderAssignments(ByRecording<Uuid> value)
{
    setPart(*this, *library_, &LibrarySnapshot::folderAssignments, std::move(value), &AppState::folderAssignmentsChanged);
}

void AppState::setAllRecordings(std::vector<RecordingDisplay> value)
{
    setPart(*this, *library_, &LibrarySnapshot::recordings, std::move(value), &AppState::allRecordingsChanged);
}

void AppState::setRecordingURLByDisplay(ByRecording<fs::path> value)
{
    setPart(*this, *library_, &LibrarySnapshot::recordingURLs, std::move(value), &AppState::recordingURLByDisplayChanged);
}

void AppState::setNotesByRecording(ByRecording<NotesContent> value)
{
    setPart(*this, *library_, &LibrarySnapshot::notes, std::move(value), &AppState::notesByRecordingChanged);
}

void AppState::setTranscriptByRecording(ByRecording<std::vector<TranscriptTurn>> value)
{
    setPart(*this, *library_, &LibrarySnapshot::transcripts, std::move(value), &AppState::transcriptByRecordingChanged);
}

void AppState::setSpeakerNamesByRecording(ByRecording<SpeakerMap<std::string>> value)
{
    setPart(*this, *library_, &LibrarySnapshot::speakerNames, std::move(value), &AppState::speakerNamesByRecordingChanged);
}

void AppState::setSpeakerConfidenceByRecording(ByRecording<SpeakerMap<double>> value)
{
    setPart(*this, *library_, &LibrarySnapshot::speakerConfidence, std::move(value), &AppState::speakerConfidenceByRecordingChanged);
}

void AppState::setPersonalDictionary(PersonalDictionary value)
{
    setPart(*this, *library_, &LibrarySnapshot::personalDictionary, std::move(value), &AppState::personalDictionaryChanged);
}

void AppState::setLearnedSpeakers(std::vector<LearnedSpeaker> value)
{
    setPart(*this, *library_, &LibrarySnapshot::learnedSpeakers, std::move(value), &AppState::learnedSpeakersChanged);
}

// ---- Folders -------------------------------------------------------------------------------

void AppState::createFolder(const QString& name, const QString& icon, const QString& color)
{
    // Names aren't checked for duplicates: the random id tells folders apart and is what
    // assignments refer to.
    auto folders = this->folders();
    folders.push_back({Uuid::random(), name.toStdString(), icon.toStdString(), color.toStdString(),
        environment_->clock->wallNow()});
    setFolders(std::move(folders));
    save();
}

void AppState::renameFolder(const Uuid& id, const std::string& name)
{
    auto folders = this->folders();
    auto it = std::find_if(folders.begin(), folders.end(), [&](const RecordingFolder& f) { return f.id == id; });
    // An unknown id returns before the setter and save(), so it causes neither a signal nor a
    // write.
    if (it == folders.end())
        return;
    it->name = name;
    setFolders(std::move(folders));
    save();
}

// Removes the folder and then each assignment to it; the recordings stay and merely have no
// folder. With A in X and B in Y, deleting X leaves only B's entry. The one save() comes after
// both parts are updated, so it isn't requested while assignments still name the deleted folder.
void AppState::deleteFolder(const Uuid& id)
{
    auto folders = this->folders();
    std::erase_if(folders, [&](const RecordingFolder& f) { return f.id == id; });
    setFolders(std::move(folders));
    auto assignments = folderAssignments();
    std::erase_if(assignments, [&](const auto& entry) { return entry.second == id; });
    setFolderAssignments(std::move(assignments));
    save();
}

void AppState::assignRecording(const Uuid& recordingID, const std::optional<Uuid>& folderID)
{
    // The map is keyed by recording, so a recording is in one folder at most and assigning it
    // again moves it. No folderID takes it out of its folder, which does nothing to a recording
    // that had none. Neither id is checked against the library.
    auto assignments = folderAssignments();
    if (folderID) {
        assignments[recordingID] = *folderID;
    } else {
        assignments.erase(recordingID);
    }
    setFolderAssignments(std::move(assignments));
    save();
}

std::vector<RecordingDisplay> AppState::recordings(const Uuid& folderID) const
{
    // Keeps the order of allRecordings(). Recordings without an assignment are left out, and an id
    // that no assignment names gives an empty list.
    std::vector<RecordingDisplay> result;
    for (const auto& recording : allRecordings()) {
        auto it = folderAssignments().find(recording.id);
        if (it != folderAssignments().end() && it->second == folderID)
            result.push_back(recording);
    }
    return result;
}

// ---- Library file --------------------------------------------------------------------------

fs::path AppState::recordingsDirectory() const
{
    return RecordingsFolder::resolve(*environment_->settings);
}

void AppState::changeRecordingsFolder(const fs::path& folder)
{
    // The path must be stored first, because the library finds its folder through the callback
    // from makeLibrary(), which reads this setting. When followRecordingsFolder() returns false,
    // the library in memory is saved.
    environment_->settings->setString(SettingsKeys::recordingsStoragePath, folder.string());
    if (!library_->followRecordingsFolder())
        save();
}

// Has the whole library written to the library file on the library's
// writer thread and returns at once; librarySaved follows. Failures are
// reported (standard output, librarySaveError and, for the first of a
// run of failures, an alert) and the next change retries.
void AppState::save()
{
    library_->save();
}

void AppState::finishSavingLibrary()
{
    library_->finishSaving();
}

void AppState::load()
{
    library_->startLoading();
}

void AppState::mergeBuiltInRecipes()
{
    // The qualified name is required: inside the class, the member function of the same name hides
    // the free one. The merge works on a copy, so recipesChanged is emitted only if it altered
    // something.
    auto recipes = this->recipes();
    vondrel::mergeBuiltInRecipes(recipes);
    setRecipes(std::move(recipes));
}

void AppState::scheduleNotesSave()
{
    library_->scheduleSave();
}

void AppState::updateTypedNotes(const std::string& text, const Uuid& recordingID)
{
    // operator[] adds an entry for a recording that has no notes yet. For one that has, only the
    // typed text changes and the generated notes stay as they were.
    auto notes = notesByRecording();
    auto& entry = notes[recordingID];
    entry.typed = text;
    setNotesByRecording(std::move(notes));
    scheduleNotesSave();
}

void AppState::updateEnhancedNotes(const std::string& text, const Uuid& recordingID)
{
    auto notes = notesByRecording();
    auto& entry = notes[recordingID];
    // Empty text is stored as no value, not as an empty string, because notesForPrompt() falls
    // back to the typed notes only when enhanced has no value. Clearing the generated notes
    // therefore makes prompts use the typed ones again.
    entry.enhanced = text.empty() ? std::nullopt : std::optional(text);
    setNotesByRecording(std::move(notes));
    scheduleNotesSave();
}

} // namespace vondrel

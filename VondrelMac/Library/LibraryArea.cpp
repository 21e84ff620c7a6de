/*
 * Stands between a Library, which holds the contents and their file, and the windows, QML and
 * other code that show or edit them. An edit copies a part, changes the copy and hands it to a
 * setter, which stores it and emits the area's signal only when it differs; typed and enhanced
 * notes change a single entry instead. Setters change memory only, so the editing methods ask for
 * a save afterwards. Loads and saves come back as signals of the library, which the constructor
 * turns into signals of the area. The QString overloads parse ids and pass them to the Uuid forms,
 * and the QML forms at the end build variants from the same getters.
 */
#include "VondrelMac/Library/LibraryArea.h"

#include "Platform/Text/RelativeDateText.h"
#include "Platform/Text/TextCase.h"
#include "VondrelCore/Records/NotesContent.h"
#include "VondrelCore/Records/PersonDisplay.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelCore/Settings/RecordingsFolder.h"
#include "VondrelCore/Settings/SettingsKeys.h"
#include "VondrelCore/Settings/SettingsStore.h"
#include "VondrelCore/Support/CountText.h"
#include "VondrelCore/Transcript/PersonalDictionary.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/Areas/QmlForms.h"
#include "VondrelMac/Library/Library.h"
#include "VondrelMac/Library/RecordingListModel.h"
#include "VondrelMac/Records/MeetingDay.h"
#include "VondrelMac/Records/DisplayUtilities.h"
#include "VondrelMac/Records/LearnedSpeaker.h"
#include "VondrelMac/Records/Recipe.h"
#include "VondrelMac/Records/RecordingFolder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

#include <algorithm>

namespace vondrel {

namespace fs = std::filesystem;
using platform::Uuid;

namespace {

double seconds(platform::Date date) { return platform::secondsSinceReferenceDate(date); }

// Announces a part of the library that a load replaced.
void announce(LibraryArea& area, Library::Part part)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a part is added.
    switch (part) {
    case Library::Part::recordings: emit area.allRecordingsChanged(); break;
    case Library::Part::recordingURLs: emit area.recordingURLByDisplayChanged(); break;
    case Library::Part::notes: emit area.notesByRecordingChanged(); break;
    case Library::Part::transcripts: emit area.transcriptByRecordingChanged(); break;
    case Library::Part::speakerNames: emit area.speakerNamesByRecordingChanged(); break;
    case Library::Part::personalDictionary: emit area.personalDictionaryChanged(); break;
    case Library::Part::learnedSpeakers: emit area.learnedSpeakersChanged(); break;
    case Library::Part::recipes: emit area.recipesChanged(); break;
    case Library::Part::speakerConfidence: emit area.speakerConfidenceByRecordingChanged(); break;
    case Library::Part::folders: emit area.foldersChanged(); break;
    case Library::Part::folderAssignments: emit area.folderAssignmentsChanged(); break;
    // Read by the start-up pass after the load; nothing shows it.
    case Library::Part::queuedImports: break;
    // Read when a speaker is named; nothing shows them.
    case Library::Part::speakerVoices: break;
    }
}

// Replaces a part of the library and announces it, when the value differs.
template <typename Value>
void setPart(LibraryArea& area, Library& library, LibrarySnapshot::Shared<Value> LibrarySnapshot::*part, Value value,
    void (LibraryArea::*changed)())
{
    // The library holds the new value before the signal goes out, so a listener that reads the
    // getter sees it. A null `changed` stands for a part whose changes are silent.
    if (library.set(part, std::move(value)) && changed)
        emit(area.*changed)();
}

} // namespace

// The library is made first, as the connections and the first fill of the recording list both use
// it. It is not loaded here: the list starts from the empty contents and follows later through
// allRecordingsChanged.
LibraryArea::LibraryArea(AreaServices services, Neighbours neighbours, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , neighbours_(std::move(neighbours))
{
    AppStateEnvironment& environment = services_.environment;
    store_ = std::make_unique<Library>(
        [settings = environment.settings] { return RecordingsFolder::resolve(*settings); }, environment.clock,
        environment.libraryFileWrite, environment.libraryFileRead);
    connect(store_.get(), &Library::partReplaced, this, [this](Library::Part part) { announce(*this, part); });
    connect(store_.get(), &Library::loaded, this, [this] {
        // Read before anything of this run saves over it.
        std::error_code missing;
        // The error_code form does not throw: with no file yet, or one whose time can't be read,
        // the time becomes none.
        const auto written = fs::last_write_time(LibraryFile::location(recordingsDirectory()), missing);
        loadedFileWrittenAt_ = missing ? std::nullopt : std::optional(written);
        // Passed on only after the time is stored, so whoever listens to the area's signal finds
        // loadedFileWrittenAt_ already set for this load.
        emit loaded();
    });
    connect(store_.get(), &Library::saved, this, &LibraryArea::librarySaved);
    connect(store_.get(), &Library::saveErrorChanged, this, &LibraryArea::librarySaveErrorChanged);
    connect(store_.get(), &Library::loadingChanged, this, &LibraryArea::isLoadingLibraryChanged);
    connect(store_.get(), &Library::alert, this, [this](const std::string& message) { services_.alert(message); });

    recordingList_ = new RecordingListModel(this);
    shownDay_ = MeetingDay::dayNumber(now());
    recordingList_->setRecordings(allRecordings(), now());
    // The model is the context object of this connection, so the connection ends with the model.
    // The rows are built afresh with the current time at every change of the list.
    connect(this, &LibraryArea::allRecordingsChanged, recordingList_, [this] { recordingList_->setRecordings(allRecordings(), now()); });
}

platform::Date LibraryArea::now() const
{
    return services_.environment.clock->wallNow();
}

// Refreshes the rows when the calendar day has changed since they were last compared with it. It
// has to be called for that; within the same day a call costs one comparison.
void LibraryArea::followTheDay()
{
    const platform::Date time = now();
    const int64_t day = MeetingDay::dayNumber(time);
    if (day == shownDay_)
        return;
    // One reading of the clock serves both the day number and the rows, so the two can't fall on
    // different sides of midnight. The day is stored before the signal, so a listener that calls
    // back in finds nothing left to do.
    shownDay_ = day;
    // Only the rows whose texts changed are announced.
    recordingList_->setRecordings(allRecordings(), time);
    emit dayChanged();
}

LibraryArea::~LibraryArea()
{
    // Waits for the saves already asked for while the members are still alive, because announcing
    // their outcomes emits signals of this area and may call its alert service.
    store_->finishSaving();
}

// ---- The parts -----------------------------------------------------------------------------

const std::vector<Recipe>& LibraryArea::recipes() const { return *store_->parts().recipes; }
// The parts are dereferenced unchecked because the library keeps each of them present, empty until
// set or loaded. The reference is good only until an edit or a load replaces the part, so take a
// copy to keep a value across a change.
const std::vector<RecordingFolder>& LibraryArea::folders() const { return *store_->parts().folders; }
const LibraryArea::ByRecording<Uuid>& LibraryArea::folderAssignments() const { return *store_->parts().folderAssignments; }
const std::vector<RecordingDisplay>& LibraryArea::allRecordings() const { return *store_->parts().recordings; }
const LibraryArea::ByRecording<fs::path>& LibraryArea::recordingURLByDisplay() const { return *store_->parts().recordingURLs; }
std::optional<fs::path> LibraryArea::recordingFile(const platform::Uuid& id) const
{
    // Tells what the library has listed, not what is on disk: a path is returned even when its
    // file has been moved or deleted since.
    const auto& files = recordingURLByDisplay();
    const auto it = files.find(id);
    return it == files.end() ? std::nullopt : std::optional(it->second);
}

const LibraryArea::ByRecording<NotesContent>& LibraryArea::notesByRecording() const { return *store_->parts().notes; }
const LibraryArea::ByRecording<std::vector<TranscriptTurn>>& LibraryArea::transcriptByRecording() const { return *store_->parts().transcripts; }
const LibraryArea::ByRecording<SpeakerMap<std::string>>& LibraryArea::speakerNamesByRecording() const { return *store_->parts().speakerNames; }
const LibraryArea::ByRecording<SpeakerMap<double>>& LibraryArea::speakerConfidenceByRecording() const { return *store_->parts().speakerConfidence; }
const PersonalDictionary& LibraryArea::personalDictionary() const { return *store_->parts().personalDictionary; }
const std::vector<LearnedSpeaker>& LibraryArea::learnedSpeakers() const { return *store_->parts().learnedSpeakers; }
const std::optional<std::string>& LibraryArea::librarySaveError() const { return store_->saveError(); }
bool LibraryArea::isLoadingLibrary() const { return store_->isLoading(); }

// Like the other setters of parts below, it stays silent when the value equals the current one,
// and leaves saving to its caller.
void LibraryArea::setRecipes(std::vector<Recipe> value)
{
    setPart(*this, *store_, &LibrarySnapshot::recipes, std::move(value), &LibraryArea::recipesChanged);
}

void LibraryArea::setFolders(std::vector<RecordingFolder> value)
{
    setPart(*this, *store_, &LibrarySnapshot::folders, std::move(value), &LibraryArea::foldersChanged);
}

void LibraryArea::setFolderAssignments(ByRecording<Uuid> value)
{
    setPart(*this, *store_, &LibrarySnapshot::folderAssignments, std::move(value), &LibraryArea::folderAssignmentsChanged);
}

void LibraryArea::setAllRecordings(std::vector<RecordingDisplay> value)
{
    setPart(*this, *store_, &LibrarySnapshot::recordings, std::move(value), &LibraryArea::allRecordingsChanged);
}

void LibraryArea::setRecordingURLByDisplay(ByRecording<fs::path> value)
{
    setPart(*this, *store_, &LibrarySnapshot::recordingURLs, std::move(value), &LibraryArea::recordingURLByDisplayChanged);
}

void LibraryArea::setNotesByRecording(ByRecording<NotesContent> value)
{
    setPart(*this, *store_, &LibrarySnapshot::notes, std::move(value), &LibraryArea::notesByRecordingChanged);
}

void LibraryArea::setTranscriptByRecording(ByRecording<std::vector<TranscriptTurn>> value)
{
    setPart(*this, *store_, &LibrarySnapshot::transcripts, std::move(value), &LibraryArea::transcriptByRecordingChanged);
}

void LibraryArea::setSpeakerNamesByRecording(ByRecording<SpeakerMap<std::string>> value)
{
    setPart(*this, *store_, &LibrarySnapshot::speakerNames, std::move(value), &LibraryArea::speakerNamesByRecordingChanged);
}

void LibraryArea::setSpeakerConfidenceByRecording(ByRecording<SpeakerMap<double>> value)
{
    setPart(*this, *store_, &LibrarySnapshot::speakerConfidence, std::move(value), &LibraryArea::speakerConfidenceByRecordingChanged);
}

const LibraryArea::ByRecording<SpeakerMap<std::vector<double>>>& LibraryArea::speakerVoicesByRecording() const
{
    return *store_->parts().speakerVoices;
}

void LibraryArea::setSpeakerVoicesByRecording(ByRecording<SpeakerMap<std::vector<double>>> value)
{
    // No signal is passed, so the change is silent, just as announce() says nothing when a load
    // replaces the voices.
    setPart(*this, *store_, &LibrarySnapshot::speakerVoices, std::move(value), nullptr);
}

void LibraryArea::setPersonalDictionary(PersonalDictionary value)
{
    setPart(*this, *store_, &LibrarySnapshot::personalDictionary, std::move(value), &LibraryArea::personalDictionaryChanged);
}

void LibraryArea::setLearnedSpeakers(std::vector<LearnedSpeaker> value)
{
    setPart(*this, *store_, &LibrarySnapshot::learnedSpeakers, std::move(value), &LibraryArea::learnedSpeakersChanged);
}

// ---- Selection and what the sheets edit ----------------------------------------------------

void LibraryArea::setActiveRecordingID(std::optional<Uuid> value)
{
    // The id is not checked against the list, so it may name a recording that is not listed or has
    // since been removed; activeRecording() then returns none.
    areas::assign(this, activeRecordingID_, value, &LibraryArea::activeRecordingIDChanged);
}

bool LibraryArea::hasRecording(const Uuid& id) const
{
    const auto& recordings = allRecordings();
    return std::any_of(recordings.begin(), recordings.end(), [&](const RecordingDisplay& r) { return r.id == id; });
}

// The pointer leads into the library's own list and dangles once that list is replaced, which a
// rename of any recording already does. Use it at once or copy the entry, as activeRecording()
// does.
const RecordingDisplay* LibraryArea::recording(const platform::Uuid& id) const
{
    const auto& recordings = allRecordings();
    const auto it = std::find_if(recordings.begin(), recordings.end(), [&](const RecordingDisplay& r) { return r.id == id; });
    return it == recordings.end() ? nullptr : &*it;
}

std::optional<RecordingDisplay> LibraryArea::activeRecording() const
{
    // None means either that nothing is selected or that the selected id is no longer listed.
    const RecordingDisplay* entry = activeRecordingID_ ? recording(*activeRecordingID_) : nullptr;
    return entry ? std::optional(*entry) : std::nullopt;
}

void LibraryArea::setRenameTarget(std::optional<SpeakerRenameTarget> value)
{
    areas::assign(this, renameTarget_, std::move(value), &LibraryArea::renameTargetChanged);
}

const std::vector<PersonDisplay>& LibraryArea::samplePeople() const { return samplePeople_; }

void LibraryArea::setSamplePeople(std::vector<PersonDisplay> value)
{
    areas::assign(this, samplePeople_, std::move(value), &LibraryArea::samplePeopleChanged);
}

// ---- Reading for prompts -------------------------------------------------------------------

std::vector<TranscriptTurn> LibraryArea::transcriptWithSpeakerNames(const Uuid& recordingID) const
{
    const auto turns = transcriptByRecording().find(recordingID);
    if (turns == transcriptByRecording().end())
        return {};
    // Works on a copy, so the names given to speakers never get into the stored transcript and its
    // own labels remain for speakers without a name.
    auto named = turns->second;
    const auto names = speakerNamesByRecording().find(recordingID);
    if (names == speakerNamesByRecording().end())
        return named;
    // A turn whose speaker has no entry among the names keeps the label it came with, so named and
    // unnamed speakers can stand side by side.
    for (auto& turn : named)
        if (const auto name = names->second.find(turn.speakerLocalID); name != names->second.end())
            turn.speakerLabel = name->second;
    return named;
}

std::string LibraryArea::transcriptForPrompt(const Uuid& recordingID) const
{
    std::string text;
    for (const auto& turn : transcriptWithSpeakerNames(recordingID)) {
        // The newline goes before every turn but the first, so the text doesn't end with one.
        // Turns at 00:05 by Ana and at 00:09 by Ben give the lines "[00:05 Ana] Hello" and "[00:09
        // Ben] Hi". No transcript gives an empty text.
        if (!text.empty())
            text += '\n';
        text += "[" + turn.timestamp + " " + turn.speakerLabel + "] " + turn.text;
    }
    return text;
}

// ---- Write-backs ---------------------------------------------------------------------------

void LibraryArea::applyEnhancedNotes(const std::string& notes, const Uuid& recordingID)
{
    auto all = notesByRecording();
    const auto it = all.find(recordingID);
    // What the user typed is taken out first, because the next statement replaces the whole entry.
    // A recording without notes starts with empty typed notes.
    std::string typed = it == all.end() ? std::string() : it->second.typed;
    // The new text is stored twice. A later edit through updateEnhancedNotes() changes only
    // `enhanced`, so the other copy keeps the text as it was applied here.
    all[recordingID] = NotesContent{std::move(typed), notes, notes};
    setNotesByRecording(std::move(all));
    save();
}

// Puts a title on a recording that the caller read earlier, with `position` as a hint where it
// was. Unlike renameRecording() it neither marks the title as the user's nor saves.
void LibraryArea::applyTitle(size_t position, const RecordingDisplay& recording, const std::string& title)
{
    auto recordings = allRecordings();
    // The list may have changed since the caller read it: a recording
    // inserted at the front moves ours, a deletion removes it.
    auto at = position < recordings.size() && recordings[position].id == recording.id
        ? recordings.begin() + static_cast<std::ptrdiff_t>(position)
        : std::find_if(recordings.begin(), recordings.end(), [&](const RecordingDisplay& r) { return r.id == recording.id; });
    // The test for the end comes first, as a deleted recording leaves nothing to compare. If the
    // caller read position 0 and one recording was inserted in front, the id at 0 differs and the
    // search finds ours at 1.
    if (at == recordings.end() || at->title == title)
        return;
    at->title = title;
    setAllRecordings(std::move(recordings));
    emit recordingContentEdited(recording.id);
}

void LibraryArea::renameRecording(const Uuid& id, const std::string& title)
{
    const auto trimmed = QString::fromStdString(title).trimmed().toStdString();
    auto recordings = allRecordings();
    const auto at = std::find_if(recordings.begin(), recordings.end(), [&](const RecordingDisplay& r) { return r.id == id; });
    // The trimmed title is what counts: "  Plan  " for a recording already called "Plan" changes
    // nothing and leaves titledByUser as it was, and a title of spaces alone is refused.
    if (trimmed.empty() || at == recordings.end() || at->title == trimmed)
        return;
    at->title = trimmed;
    at->titledByUser = true;
    setAllRecordings(std::move(recordings));
    // Sent after the new list is in place, so listeners read the new title. The save comes last
    // and so includes what they change on the spot.
    emit recordingContentEdited(id);
    save();
}

void LibraryArea::renameRecording(const QString& id, const QString& title)
{
    if (const auto uuid = Uuid::fromString(id.toStdString()))
        renameRecording(*uuid, title.toStdString());
}

// A keystroke: only this recording's entry is compared and replaced, so
// that typing costs the same in a large library.
void LibraryArea::updateTypedNotes(const std::string& text, const Uuid& recordingID)
{
    // For a recording without notes an entry is made even when the text is empty, since
    // changeEntry() counts a new entry as a change.
    if (store_->changeEntry(&LibrarySnapshot::notes, recordingID, [&](NotesContent& notes) { notes.typed = text; }))
        emit notesByRecordingChanged();
    // Runs even when nothing changed, and each call starts the 2 seconds anew: keystrokes at 0, 1
    // and 1.5 seconds lead to one save at 3.5.
    scheduleNotesSave();
}

void LibraryArea::updateEnhancedNotes(const std::string& text, const Uuid& recordingID)
{
    // Emptied text is stored as no enhanced notes at all, so that clearing the field leaves the
    // same state as never having had any.
    const auto edit = [&](NotesContent& notes) { notes.enhanced = text.empty() ? std::nullopt : std::optional(text); };
    if (store_->changeEntry(&LibrarySnapshot::notes, recordingID, edit))
        emit notesByRecordingChanged();
    scheduleNotesSave();
}

void LibraryArea::updateTypedNotes(const QString& text, const QString& recordingID)
{
    if (const auto uuid = Uuid::fromString(recordingID.toStdString()))
        updateTypedNotes(text.toStdString(), *uuid);
}

void LibraryArea::updateEnhancedNotes(const QString& text, const QString& recordingID)
{
    if (const auto uuid = Uuid::fromString(recordingID.toStdString()))
        updateEnhancedNotes(text.toStdString(), *uuid);
}

// ---- Folders -------------------------------------------------------------------------------

void LibraryArea::createFolder(const QString& name, const QString& icon, const QString& color)
{
    auto folders = this->folders();
    // The random id is what tells folders apart, so two of them may share a name.
    folders.push_back({Uuid::random(), name.toStdString(), icon.toStdString(), color.toStdString(),
        services_.environment.clock->wallNow()});
    setFolders(std::move(folders));
    save();
}

void LibraryArea::renameFolder(const Uuid& id, const std::string& name)
{
    auto folders = this->folders();
    auto it = std::find_if(folders.begin(), folders.end(), [&](const RecordingFolder& f) { return f.id == id; });
    if (it == folders.end())
        return;
    // The name is stored as given, without the trimming that renameRecording() does.
    it->name = name;
    setFolders(std::move(folders));
    save();
}

// Removes the folder but none of its recordings; they only lose their assignment. An unknown id
// changes neither part, though a save is still asked for.
void LibraryArea::deleteFolder(const Uuid& id)
{
    auto folders = this->folders();
    std::erase_if(folders, [&](const RecordingFolder& f) { return f.id == id; });
    // The folder list is announced before the assignments are cleared, so a listener of
    // foldersChanged can still meet assignments that name the deleted folder.
    setFolders(std::move(folders));
    auto assignments = folderAssignments();
    std::erase_if(assignments, [&](const auto& entry) { return entry.second == id; });
    setFolderAssignments(std::move(assignments));
    save();
}

void LibraryArea::assignRecording(const Uuid& recordingID, const std::optional<Uuid>& folderID)
{
    auto assignments = folderAssignments();
    if (folderID) {
        // The map holds one folder per recording, so assigning a recording that is already in a
        // folder moves it.
        assignments[recordingID] = *folderID;
    } else {
        assignments.erase(recordingID);
    }
    setFolderAssignments(std::move(assignments));
    save();
}

void LibraryArea::renameFolder(const QString& id, const QString& name)
{
    if (const auto uuid = Uuid::fromString(id.toStdString()))
        renameFolder(*uuid, name.toStdString());
}

void LibraryArea::deleteFolder(const QString& id)
{
    if (const auto uuid = Uuid::fromString(id.toStdString()))
        deleteFolder(*uuid);
}

void LibraryArea::assignRecording(const QString& recordingID, const QString& folderID)
{
    // Folder text that does not parse as an id becomes no folder, which takes the recording out of
    // the one it is in. A recording id that does not parse is ignored.
    if (const auto recording = Uuid::fromString(recordingID.toStdString()))
        assignRecording(*recording, Uuid::fromString(folderID.toStdString()));
}

std::vector<RecordingDisplay> LibraryArea::recordings(const Uuid& folderID) const
{
    std::vector<RecordingDisplay> result;
    // The result keeps the order of the library's list and holds copies, so it outlives later
    // edits.
    for (const auto& recording : allRecordings())
        if (isInFolder(recording.id, folderID))
            result.push_back(recording);
    return result;
}

bool LibraryArea::isInFolder(const Uuid& recordingID, const Uuid& folderID) const
{
    const auto it = folderAssignments().find(recordingID);
    return it != folderAssignments().end() && it->second == folderID;
}

// ---- The library file ----------------------------------------------------------------------

fs::path LibraryArea::recordingsDirectory() const
{
    return RecordingsFolder::resolve(*services_.environment.settings);
}

bool LibraryArea::changeRecordingsFolder(const fs::path& folder)
{
    // Tidied before the check, so that the path that was checked is exactly the one stored.
    const fs::path chosen = RecordingsFolder::tidy(folder);
    if (const std::string reason = RecordingsFolder::unusableReason(chosen); !reason.empty()) {
        services_.alert("Vondrel can't save recordings in this folder: " + reason);
        return false;
    }
    // The setting has to be stored before the next call, because the library asks the settings for
    // its folder. A refused folder returns above and leaves the setting as it was.
    services_.environment.settings->setString(SettingsKeys::recordingsStoragePath, chosen.string());
    // A library file found in the new folder is read, and saving at once would be pointless;
    // without one, the contents in memory are written there. True means that the folder was
    // accepted, not that this write has succeeded.
    if (!store_->followRecordingsFolder())
        save();
    return true;
}

bool LibraryArea::followRecordingsFolder() { return store_->followRecordingsFolder(); }

// The whole library goes to the library file on the library's writer
// thread; failures are reported (standard output, librarySaveError and, for
// the first of a run of failures, an alert) and the next change retries.
void LibraryArea::save() { store_->save(); }
void LibraryArea::saveThen(std::function<void(std::optional<std::string> error)> then) { store_->saveThen(std::move(then)); }
void LibraryArea::finishSavingLibrary() { store_->finishSaving(); }
// Uses the library's default limit of 4 * 1024 * 1024 = 4194304 bytes: a file one byte smaller is
// read before this returns, one of that size on a worker while isLoadingLibrary() is true.
void LibraryArea::load() { store_->startLoading(); }
void LibraryArea::load(uintmax_t backgroundFrom) { store_->startLoading(backgroundFrom); }
// Despite the name, the delayed save writes the whole library, other pending edits included.
void LibraryArea::scheduleNotesSave() { store_->scheduleSave(); }

// ---- What the main window's header asks of a recording ---------------------------------------

QVariant LibraryArea::recordingTitle(const QString& id) const
{
    const auto uuid = Uuid::fromString(id.toStdString());
    // An unknown recording gives an invalid variant, which QML sees as undefined and can tell from
    // a recording whose title is empty.
    if (!uuid)
        return {};
    const auto& recordings = allRecordings();
    const auto it = std::ranges::find(recordings, *uuid, &RecordingDisplay::id);
    return it == recordings.end() ? QVariant() : QVariant(QString::fromStdString(it->title));
}

QVariantMap LibraryArea::recordingItem(const QString& id) const
{
    // Looks through the rows of the list model and compares ids as text, so `id` has to be spelled
    // as the model spells it. The test for an empty id matters because a row without an "id" would
    // yield empty text and match.
    for (const auto& item : recordingList_->items())
        if (const auto map = item.toMap(); !id.isEmpty() && map.value(QStringLiteral("id")).toString() == id)
            return map;
    return {};
}

bool LibraryArea::hasRecordingFile(const QString& id) const
{
    const auto uuid = Uuid::fromString(id.toStdString());
    // True when the library lists a file for the recording; the disk is not looked at.
    return uuid && recordingURLByDisplay().contains(*uuid);
}

void LibraryArea::revealRecordingFile(const QString& id) const
{
    const auto uuid = Uuid::fromString(id.toStdString());
    if (!uuid)
        return;
    const auto it = recordingURLByDisplay().find(*uuid);
    // The environment may come without a file revealer; the call then does nothing.
    if (it != recordingURLByDisplay().end() && services_.environment.fileRevealer)
        services_.environment.fileRevealer->reveal(it->second);
}

// ---- QML forms -----------------------------------------------------------------------------

QString LibraryArea::activeRecordingIDText() const { return qml::optionalID(activeRecordingID_); }
// Text that is not an id clears the selection.
void LibraryArea::setActiveRecordingIDText(const QString& text) { setActiveRecordingID(Uuid::fromString(text.toStdString())); }

bool LibraryArea::hasRecording(const QString& id) const
{
    const auto uuid = Uuid::fromString(id.toStdString());
    return uuid && hasRecording(*uuid);
}

QVariantList LibraryArea::transcriptTurns(const QString& recordingID) const
{
    QVariantList list;
    const auto uuid = Uuid::fromString(recordingID.toStdString());
    if (!uuid)
        return list;
    for (const auto& turn : transcriptWithSpeakerNames(*uuid)) {
        // A fresh string for each turn, since appendJson() adds to what is there. Going through
        // JSON gives QML the same keys as the JSON form of a turn, without a second list of fields
        // here.
        std::string json;
        appendJson(json, turn);
        list << QJsonDocument::fromJson(QByteArray::fromStdString(json)).object().toVariantMap();
    }
    return list;
}

QVariantList LibraryArea::foldersForQml() const
{
    QVariantList list;
    // The colour goes out twice: as the stored name, for editing, and as the colour looked up from
    // it, for painting.
    for (const auto& f : folders())
        list << QVariantMap{{"id", QString::fromStdString(f.id.toString())}, {"name", QString::fromStdString(f.name)},
            {"icon", QString::fromStdString(f.icon)}, {"color", QString::fromStdString(f.color)},
            {"displayColor", colorForName(f.color)}, {"createdAt", seconds(f.createdAt)}};
    return list;
}

QVariantMap LibraryArea::folderAssignmentsForQml() const
{
    QVariantMap map;
    for (const auto& [recording, folder] : folderAssignments())
        map.insert(QString::fromStdString(recording.toString()), QString::fromStdString(folder.toString()));
    return map;
}

QStringList LibraryArea::personalDictionaryTermsForQml() const
{
    QStringList list;
    for (const auto& term : personalDictionary().terms)
        list << QString::fromStdString(term);
    return list;
}

QVariantList LibraryArea::learnedSpeakersForQml() const
{
    QVariantList list;
    // Read once, so that all the rows measure "last seen" from the same moment.
    const auto now = services_.environment.clock->wallNow();
    for (const auto& s : learnedSpeakers()) {
        const std::string details = countText(s.recordingCount, "recording", "recordings")
            + " \u00b7 Last seen " + platform::relativeDateText(s.lastSeen, now);
        // The cast settles on one integer type that QVariant can hold.
        list << QVariantMap{{"name", QString::fromStdString(s.name)}, {"recordingCount", qint64(s.recordingCount)},
            {"lastSeen", seconds(s.lastSeen)}, {"initial", QString::fromStdString(platform::uppercasedFirstCharacter(s.name))},
            {"details", QString::fromStdString(details)}};
    }
    return list;
}

QString LibraryArea::librarySaveErrorText() const { return qml::optionalText(librarySaveError()); }

QString LibraryArea::renameTargetLabelText() const
{
    // Empty text while no speaker is being renamed.
    return renameTarget_ ? QString::fromStdString(renameTarget_->currentLabel) : QString();
}

} // namespace vondrel

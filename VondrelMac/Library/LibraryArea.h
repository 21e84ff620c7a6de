#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/Uuid.h"
#include "VondrelMac/Areas/AreaSupport.h"
#include "VondrelMac/Library/LoweredSearchTexts.h"
#include "VondrelMac/Records/QueuedImport.h"
#include "VondrelMac/Records/SpeakerMap.h"
#include "VondrelMac/Records/SpeakerRenameTarget.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondrel {

class Library;
class RecordingListModel;
struct LearnedSpeaker;
struct NotesContent;
struct PersonDisplay;
struct PersonalDictionary;
struct Recipe;
struct RecordingDisplay;
struct RecordingFolder;
struct SearchResult;
struct TranscriptTurn;

// The user's recordings and what belongs to them (transcripts, notes,
// speaker names, folders, the personal dictionary, learned speakers and the
// stored recipes), the selection, and the library file they are saved in.
// Every change is announced by the part's signal; whoever edits saves.
class LibraryArea : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached as AppState.library")
    Q_MOC_INCLUDE("VondrelMac/Library/RecordingListModel.h")
    // Follows allRecordings() row by row.
    Q_PROPERTY(vondrel::RecordingListModel* allRecordings READ recordingList CONSTANT)
    Q_PROPERTY(QString activeRecordingID READ activeRecordingIDText WRITE setActiveRecordingIDText NOTIFY activeRecordingIDChanged)
    Q_PROPERTY(QVariantList folders READ foldersForQml NOTIFY foldersChanged)
    // The folder of each recording in one: recording id to folder id.
    Q_PROPERTY(QVariantMap folderAssignments READ folderAssignmentsForQml NOTIFY folderAssignmentsChanged)
    Q_PROPERTY(QStringList personalDictionaryTerms READ personalDictionaryTermsForQml NOTIFY personalDictionaryChanged)
    Q_PROPERTY(QVariantList learnedSpeakers READ learnedSpeakersForQml NOTIFY learnedSpeakersChanged)
    Q_PROPERTY(QString librarySaveError READ librarySaveErrorText NOTIFY librarySaveErrorChanged)
    Q_PROPERTY(bool isLoadingLibrary READ isLoadingLibrary NOTIFY isLoadingLibraryChanged)
    // The speaker the rename sheet names: its local id (-1 without a target) and the label it shows now.
    Q_PROPERTY(bool hasRenameTarget READ hasRenameTarget NOTIFY renameTargetChanged)
    Q_PROPERTY(qint64 renameTargetSpeakerID READ renameTargetSpeakerID NOTIFY renameTargetChanged)
    Q_PROPERTY(QString renameTargetLabel READ renameTargetLabelText NOTIFY renameTargetChanged)

public:
    template <typename Value>
    using ByRecording = std::map<platform::Uuid, Value>;

    // What the library asks of the areas that use its recordings.
    struct Neighbours {
        // The recording is being recorded or transcribed: its file is in use.
        std::function<bool(const platform::Uuid&)> isRecordingInUse;
    };

    LibraryArea(AreaServices services, Neighbours neighbours, QObject* parent = nullptr);
    // Saves what is still to be saved and waits for it; what waits for a
    // save's outcome runs before the area's parts go.
    ~LibraryArea() override;

    // ---- The parts ----------------------------------------------------------------
    const std::vector<RecordingDisplay>& allRecordings() const;
    void setAllRecordings(std::vector<RecordingDisplay> value);
    const ByRecording<std::filesystem::path>& recordingURLByDisplay() const;
    void setRecordingURLByDisplay(ByRecording<std::filesystem::path> value);
    // The recording's file; none for one without a file.
    std::optional<std::filesystem::path> recordingFile(const platform::Uuid& id) const;
    const ByRecording<NotesContent>& notesByRecording() const;
    void setNotesByRecording(ByRecording<NotesContent> value);
    const ByRecording<std::vector<TranscriptTurn>>& transcriptByRecording() const;
    void setTranscriptByRecording(ByRecording<std::vector<TranscriptTurn>> value);
    const ByRecording<SpeakerMap<std::string>>& speakerNamesByRecording() const;
    void setSpeakerNamesByRecording(ByRecording<SpeakerMap<std::string>> value);
    const ByRecording<SpeakerMap<double>>& speakerConfidenceByRecording() const;
    void setSpeakerConfidenceByRecording(ByRecording<SpeakerMap<double>> value);
    // The diarizer's voice of each speaker of a recording, where it made one.
    const ByRecording<SpeakerMap<std::vector<double>>>& speakerVoicesByRecording() const;
    void setSpeakerVoicesByRecording(ByRecording<SpeakerMap<std::vector<double>>> value);
    const PersonalDictionary& personalDictionary() const;
    void setPersonalDictionary(PersonalDictionary value);
    const std::vector<LearnedSpeaker>& learnedSpeakers() const;
    void setLearnedSpeakers(std::vector<LearnedSpeaker> value);
    // One entry (by position: a hand-edited file may repeat a name) or all of
    // them leave the list and the library is saved at once; a failing save
    // is reported as every save is, and the entry stays gone.
    Q_INVOKABLE void removeLearnedSpeaker(int position);
    Q_INVOKABLE void clearLearnedSpeakers();
    const std::vector<Recipe>& recipes() const;
    void setRecipes(std::vector<Recipe> value);
    const std::vector<RecordingFolder>& folders() const;
    void setFolders(std::vector<RecordingFolder> value);
    const ByRecording<platform::Uuid>& folderAssignments() const;
    void setFolderAssignments(ByRecording<platform::Uuid> value);

    // ---- Selection and what the sheets edit ---------------------------------------
    const std::optional<platform::Uuid>& activeRecordingID() const { return activeRecordingID_; }
    void setActiveRecordingID(std::optional<platform::Uuid> value);
    // The library lists the recording (it was not deleted meanwhile).
    bool hasRecording(const platform::Uuid& id) const;
    Q_INVOKABLE bool hasRecording(const QString& id) const;
    // The selected recording; none when nothing is selected or it is gone.
    std::optional<RecordingDisplay> activeRecording() const;
    // The listed entry of the recording; null when none is listed. Valid
    // until the list changes.
    const RecordingDisplay* recording(const platform::Uuid& id) const;
    const std::optional<SpeakerRenameTarget>& renameTarget() const { return renameTarget_; }
    void setRenameTarget(std::optional<SpeakerRenameTarget> value);
    bool hasRenameTarget() const { return renameTarget_.has_value(); }
    qint64 renameTargetSpeakerID() const { return renameTarget_ ? renameTarget_->speakerLocalID : -1; }
    // The sheet's cancel and its dismissal.
    Q_INVOKABLE void clearRenameTarget() { setRenameTarget(std::nullopt); }
    const std::vector<PersonDisplay>& samplePeople() const;
    void setSamplePeople(std::vector<PersonDisplay> value);

    // ---- Reading for prompts -------------------------------------------------------
    std::vector<TranscriptTurn> transcriptWithSpeakerNames(const platform::Uuid& recordingID) const;
    // "[mm:ss Speaker] text" per turn, joined by line feeds; the speaker's
    // given name where the recording has one, else the turn's label.
    std::string transcriptForPrompt(const platform::Uuid& recordingID) const;

    // ---- Write-backs ----------------------------------------------------------------
    // Generated notes become both the enhanced text and its original; the
    // typed notes stay. Saves.
    void applyEnhancedNotes(const std::string& notes, const platform::Uuid& recordingID);
    // Retitles the entry of `recording`, looked up by id (`position` is where
    // the caller saw it); a recording deleted meanwhile is skipped. No save.
    void applyTitle(size_t position, const RecordingDisplay& recording, const std::string& title);
    // The user's title, trimmed, marked as typed so that no suggestion
    // replaces it; saves. Empty or unchanged text changes nothing.
    Q_INVOKABLE void renameRecording(const QString& id, const QString& title);
    void renameRecording(const platform::Uuid& id, const std::string& title);
    void updateTypedNotes(const std::string& text, const platform::Uuid& recordingID);
    void updateEnhancedNotes(const std::string& text, const platform::Uuid& recordingID);
    // The notes editors write through these; a malformed id changes nothing.
    Q_INVOKABLE void updateTypedNotes(const QString& text, const QString& recordingID);
    Q_INVOKABLE void updateEnhancedNotes(const QString& text, const QString& recordingID);

    // ---- Speaker and transcript-line edits -----------------------------------------
    // Each saves the library at once, and learns for later recordings: a
    // rename the name (dictionary and learned speakers), a line edit the
    // words newly typed into it.
    // Opens the rename sheet on the turn's speaker in the active recording.
    void beginRenameSpeaker(const TranscriptTurn& turn);
    // The same for the speaker with that id and label (a turn's fields).
    Q_INVOKABLE void beginRenameSpeaker(qint64 speakerLocalID, const QString& speakerLabel);
    // Blank removes the speaker's name; closes the sheet.
    Q_INVOKABLE void renameSpeaker(const QString& name);
    // Relabels every turn of `from` as `into` and drops `from`'s name.
    Q_INVOKABLE void mergeSpeakers(const QString& recordingID, qint64 from, qint64 into);
    void mergeSpeakers(const platform::Uuid& recordingID, int64_t from, int64_t into);
    Q_INVOKABLE void updateTranscriptTurn(const QString& recordingID, const QString& turnID, const QString& text);
    void updateTranscriptTurn(const platform::Uuid& recordingID, const platform::Uuid& turnID, const std::string& text);

    // ---- Search --------------------------------------------------------------------
    // Title, first matching turn and notes of every recording, in library order.
    std::vector<SearchResult> search(std::string_view query) const;
    // The same as maps: id, recordingID, recordingTitle, matchType (raw), snippet.
    Q_INVOKABLE QVariantList searchResults(const QString& query) const;

    // ---- Listing -------------------------------------------------------------------
    // Lists a new entry at the top, with its audio file and an empty
    // transcript, as awaiting its transcript, and saves at once: every path
    // that lists a recording (a start, an import, a drop, a batch file, a
    // file found unlisted) lists it through here, so that a quit or a crash
    // from now on leaves it listed and the next start processes it.
    void listAwaitingTranscription(RecordingDisplay entry, const std::filesystem::path& file);
    // The same for a folder import's files not yet listed: every file of the
    // batch is kept here, with its entry once listed, until it is done, so
    // that the next start goes on with the rest. Set before the listing
    // that it goes with, so that one save holds both. Not saved here.
    const std::vector<QueuedImport>& queuedImports() const;
    void setQueuedImports(std::vector<QueuedImport> queued);

    // ---- Deletion ------------------------------------------------------------------
    // Removes the recording, its file (only inside the recordings folder), its
    // entry and maps, then saves. recordingDeleting comes first (whoever holds
    // the recording lets go), recordingRemoved and recordingDeleted after.
    // A recording being recorded or transcribed is kept and the alert says
    // why; false then.
    bool deleteRecording(const platform::Uuid& id);
    Q_INVOKABLE bool deleteRecording(const QString& id);
    // Not being recorded or transcribed now.
    bool canDeleteRecording(const platform::Uuid& id) const;
    Q_INVOKABLE bool canDeleteRecording(const QString& id) const;
    // Only a file inside the recordings folder is removed.
    void deleteRecordingFile(const platform::Uuid& id);
    // The entry and its maps (the speaker confidence too when asked); what
    // is left of it (a folder assignment) goes with the next save. No save.
    void removeRecording(const platform::Uuid& id, bool alsoChatAndConfidence);

    // ---- What the main window's header asks of a recording ------------------------
    // The recording's title; none (undefined in QML) when the library does
    // not list it. allRecordingsChanged tells when to ask again.
    Q_INVOKABLE QVariant recordingTitle(const QString& id) const;
    // The live recording view: the recording's row of allRecordings (its role
    // names as keys); empty when the library does not list it.
    Q_INVOKABLE QVariantMap recordingItem(const QString& id) const;
    // The recording has an audio file entry.
    Q_INVOKABLE bool hasRecordingFile(const QString& id) const;
    // Shows the recording's audio file in the file manager, looked up now;
    // nothing when the entry has gone.
    Q_INVOKABLE void revealRecordingFile(const QString& id) const;

    // ---- Folders (saved with the library) -------------------------------------------
    Q_INVOKABLE void createFolder(const QString& name, const QString& icon, const QString& color);
    Q_INVOKABLE void renameFolder(const QString& id, const QString& name);
    void renameFolder(const platform::Uuid& id, const std::string& name);
    Q_INVOKABLE void deleteFolder(const QString& id);
    void deleteFolder(const platform::Uuid& id);
    // With no folder (an empty id), the recording leaves its folder.
    Q_INVOKABLE void assignRecording(const QString& recordingID, const QString& folderID);
    void assignRecording(const platform::Uuid& recordingID, const std::optional<platform::Uuid>& folderID);
    std::vector<RecordingDisplay> recordings(const platform::Uuid& folderID) const;
    bool isInFolder(const platform::Uuid& recordingID, const platform::Uuid& folderID) const;

    // ---- The library file -------------------------------------------------------------
    // The recordings folder as it is set now.
    std::filesystem::path recordingsDirectory() const;
    // Points the recordings folder elsewhere: a folder that already holds a
    // library file is loaded rather than overwritten; otherwise the library
    // in memory is saved there. The folder is created and written to first:
    // one that cannot be used raises the alert, keeps the old folder and
    // gives false.
    bool changeRecordingsFolder(const std::filesystem::path& folder);
    Q_INVOKABLE bool changeRecordingsFolder(const QString& folder) { return changeRecordingsFolder(std::filesystem::path(folder.toStdString())); }
    // Mirrors the recordings folder as it is set now; true when a file was read.
    bool followRecordingsFolder();
    // Has the whole library written in the background and returns at once;
    // librarySaved follows. Failures are reported and the next change retries.
    void save();
    // As save(), then `then` on the GUI thread once this save is written
    // (no error) or has failed (why), after the failure was reported.
    void saveThen(std::function<void(std::optional<std::string> error)> then);
    // Waits for every save asked for and announces how each went.
    void finishSavingLibrary();
    // Reads the library file and replaces the library with it; an unreadable
    // file changes nothing, is reported and is set aside before the next save.
    // A large file is read off the GUI thread while isLoadingLibrary holds.
    void load();
    // As load(), with files of `backgroundFrom` bytes or more read off the
    // GUI thread (tests load a small file so).
    void load(uintmax_t backgroundFrom);
    // Saves 2 seconds after the last of a burst of notes edits (and, when
    // that has not happened yet, when the area goes at quit).
    void scheduleNotesSave();
    // When the library file the last load read had last been written; none
    // before a load, or when it read no file.
    const std::optional<std::filesystem::file_time_type>& loadedFileWrittenAt() const { return loadedFileWrittenAt_; }
    // Why the last save of the library failed; absent after a successful save.
    const std::optional<std::string>& librarySaveError() const;
    // A large library file is being read off the GUI thread.
    bool isLoadingLibrary() const;
    // The wall time the lists tell their days against.
    platform::Date now() const;
    // Called at every minute tick: once the local day has changed, the
    // lists tell their days again and dayChanged() follows.
    void followTheDay();

    // ---- QML forms ------------------------------------------------------------------
    RecordingListModel* recordingList() const { return recordingList_; }
    QString activeRecordingIDText() const;
    void setActiveRecordingIDText(const QString& text);
    QVariantList foldersForQml() const;
    QVariantMap folderAssignmentsForQml() const;
    QStringList personalDictionaryTermsForQml() const;
    QVariantList learnedSpeakersForQml() const;
    QString librarySaveErrorText() const;
    QString renameTargetLabelText() const;
    // transcriptWithSpeakerNames as plain objects with TranscriptTurn's JSON keys.
    Q_INVOKABLE QVariantList transcriptTurns(const QString& recordingID) const;

signals:
    void allRecordingsChanged();
    void recordingURLByDisplayChanged();
    void notesByRecordingChanged();
    void transcriptByRecordingChanged();
    void speakerNamesByRecordingChanged();
    void speakerConfidenceByRecordingChanged();
    void personalDictionaryChanged();
    void learnedSpeakersChanged();
    void recipesChanged();
    void foldersChanged();
    void folderAssignmentsChanged();
    void activeRecordingIDChanged();
    void renameTargetChanged();
    void samplePeopleChanged();
    void librarySaveErrorChanged();
    void isLoadingLibraryChanged();
    // The local day is another than when the days were last told.
    void dayChanged();
    // A load replaced the contents (after the parts' signals).
    void loaded();
    // A library file was saved (tests and the status line observe it).
    void librarySaved();
    // A recording is about to be deleted: whoever holds it lets it go.
    void recordingDeleting(const platform::Uuid& id);
    // A recording's entry and maps are gone (by deletion or a discard).
    void recordingRemoved(const platform::Uuid& id, bool alsoChatAndConfidence);
    // A deleted recording is gone from the library and its folder.
    void recordingDeleted(const platform::Uuid& id);
    // An edit or a suggested title changed a recording's title, turns or
    // speaker names in place (the retrieval index follows).
    void recordingContentEdited(const platform::Uuid& id);

private:
    // Notes a confirmed rename to `name`: a new learned speaker, or a known
    // one seen now and, in a recording that did not give the name before
    // (`newRecording`), counted once more; the renamed speaker's `voice`,
    // when it has one, joins what the learned speaker sounds like. The
    // caller saves.
    void recordLearnedSpeaker(const std::string& name, bool newRecording, const std::vector<double>* voice);

    AreaServices services_;
    Neighbours neighbours_;
    std::unique_ptr<Library> store_;
    // The search's lower-cased texts, made again only after a change.
    mutable LoweredSearchTexts loweredTexts_;
    std::optional<platform::Uuid> activeRecordingID_;
    std::optional<std::filesystem::file_time_type> loadedFileWrittenAt_;
    std::optional<SpeakerRenameTarget> renameTarget_;
    std::vector<PersonDisplay> samplePeople_;
    // A child of the area.
    RecordingListModel* recordingList_ = nullptr;
    // The local day the lists told their days against.
    int64_t shownDay_ = 0;
};

} // namespace vondrel

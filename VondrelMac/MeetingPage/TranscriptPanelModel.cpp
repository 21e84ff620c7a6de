/*
 * Joins one recording's transcript from the library with the state of the player and offers both
 * to QML as properties. Setting the library or the recording id rebuilds the cached turns,
 * speakers and file length, and the library's change signals lead to the same two rereads. The
 * player's state is not cached: its getters ask the player on each call, and playerChanged tells
 * bindings to call them again. Seeking, toggling and renaming first make this recording the
 * library's active one and then act.
 */
#include "VondrelMac/MeetingPage/TranscriptPanelModel.h"

#include "Platform/Audio/AudioFile.h"
#include "VondrelCore/Panes/IdentifiedRowsModel.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/MeetingPage/MeetingPageRules.h"
#include "VondrelMac/Playback/PlaybackArea.h"

#include <QVariantMap>

#include <algorithm>

namespace vondrel {

namespace {

QVariantMap panelTurnItem(const TranscriptTurn& turn)
{
    return {{"id", QString::fromStdString(turn.id.toString())}, {"speakerLabel", QString::fromStdString(turn.speakerLabel)},
        {"speakerLocalID", qint64(turn.speakerLocalID)}, {"timestamp", QString::fromStdString(turn.timestamp)},
        {"startSec", turn.startSec}, {"text", QString::fromStdString(turn.text)}};
}

} // namespace

// The rows model is a child of this object and is never replaced, only refilled, which is what
// lets the turns property be CONSTANT.
TranscriptPanelModel::TranscriptPanelModel(QObject* parent)
    : QObject(parent)
    , turns_(new IdentifiedRowsModel(this))
{
}

TranscriptPanelModel::~TranscriptPanelModel() = default;

void TranscriptPanelModel::setLibrary(LibraryArea* library)
{
    if (library_ == library)
        return;
    // Without this, a former library's signals would go on triggering rereads here.
    for (const auto& connection : libraryConnections_)
        disconnect(connection);
    libraryConnections_.clear();
    library_ = library;
    if (library_) {
        // allRecordingsChanged is in both lists because it can affect the turns as well as the
        // length; each reread compares with what it holds before replacing it.
        for (const auto signal : {&LibraryArea::transcriptByRecordingChanged, &LibraryArea::speakerNamesByRecordingChanged,
                 &LibraryArea::allRecordingsChanged})
            libraryConnections_.push_back(connect(library_, signal, this, &TranscriptPanelModel::rereadTurns));
        for (const auto signal : {&LibraryArea::recordingURLByDisplayChanged, &LibraryArea::allRecordingsChanged})
            libraryConnections_.push_back(connect(library_, signal, this, &TranscriptPanelModel::rereadOwnLength));
    }
    emit libraryChanged();
    rereadTurns();
    rereadOwnLength();
}

void TranscriptPanelModel::setPlayback(PlaybackArea* playback)
{
    if (playback_ == playback)
        return;
    for (const auto& connection : playbackConnections_)
        disconnect(connection);
    playbackConnections_.clear();
    playback_ = playback;
    // The player's signals are chained straight to playerChanged with no slot between, as there is
    // nothing cached to update.
    if (playback_)
        for (const auto signal : {&PlaybackArea::isPlayingChanged, &PlaybackArea::currentPlaybackTimeChanged,
                 &PlaybackArea::playbackDurationChanged, &PlaybackArea::playbackRecordingIDChanged})
            playbackConnections_.push_back(connect(playback_, signal, this, &TranscriptPanelModel::playerChanged));
    emit playbackChanged();
    emit playerChanged();
}

void TranscriptPanelModel::setRecordingID(const QString& id)
{
    if (recordingIDText_ == id)
        return;
    recordingIDText_ = id;
    // When the text yields no id, recordingID_ is empty and the rereads below clear the turns and
    // the length, while recordingID() still returns the text as it was set.
    recordingID_ = platform::Uuid::fromString(id.toStdString());
    emit recordingIDChanged();
    rereadTurns();
    rereadOwnLength();
}

// Replaces the rows only when the turns differ, but rebuilds the speakers on each call, since
// their display names come from the stored names and not from the turns.
void TranscriptPanelModel::rereadTurns()
{
    auto turns = library_ && recordingID_ ? library_->transcriptWithSpeakerNames(*recordingID_) : std::vector<TranscriptTurn>();
    if (turns != displayTurns_) {
        displayTurns_ = std::move(turns);
        QVariantList items;
        for (const auto& turn : displayTurns_)
            items << panelTurnItem(turn);
        turns_->setItems(items);
    }
    // Display names come from the stored names alone; a chip shows its
    // speaker's first label, which is the stored name where there is one.
    const SpeakerMap<std::string> noNames;
    // Points at the empty map or straight into the library's own map, without a copy, so it must
    // not be kept beyond this call.
    const SpeakerMap<std::string>* names = &noNames;
    if (library_ && recordingID_)
        if (const auto found = library_->speakerNamesByRecording().find(*recordingID_);
            found != library_->speakerNamesByRecording().end())
            names = &found->second;
    speakerIDs_.clear();
    speakers_.clear();
    // speakerIDs_ and speakers_ are filled in step and share one order; mergeSpeakers() hands that
    // order on to mergePair.
    for (const auto& [id, label] : MeetingPageRules::speakerChipLabels(displayTurns_)) {
        speakerIDs_.push_back(id);
        speakers_ << QVariantMap{{"speakerID", qint64(id)}, {"label", QString::fromStdString(label)},
            {"name", QString::fromStdString(MeetingPageRules::speakerDisplayName(id, *names))}};
    }
    // Sent even when the lists came out equal, because hasMergeSection also depends on whether the
    // library lists the recording. playerChanged follows because the current turn is looked up in
    // displayTurns_.
    emit speakersChanged();
    emit playerChanged();
}

// Opens the audio file only when its path or the library's entry differs from the pair used last
// time, so changes to other recordings cost a lookup and no file access.
void TranscriptPanelModel::rereadOwnLength()
{
    std::optional<std::filesystem::path> file;
    std::optional<RecordingDisplay> entry;
    if (library_ && recordingID_) {
        if (const auto found = library_->recordingURLByDisplay().find(*recordingID_);
            found != library_->recordingURLByDisplay().end())
            file = found->second;
        const auto& recordings = library_->allRecordings();
        if (const auto found = std::find_if(recordings.begin(), recordings.end(),
                [&](const RecordingDisplay& recording) { return recording.id == *recordingID_; });
            found != recordings.end())
            entry = *found;
    }
    // A file still being recorded grows under the same name: the entry
    // changes once the recording is finished, and the length is read again.
    if (file == lengthFile_ && entry == lengthEntry_)
        return;
    // The pair is stored before the file is read, so a failed read is remembered too and is not
    // repeated until the path or the entry changes.
    lengthFile_ = file;
    lengthEntry_ = std::move(entry);
    // Cleared first, so that a missing or unreadable file gives 0 and not the previous recording's
    // length.
    ownLength_ = 0;
    if (file) {
        try {
            ownLength_ = platform::AudioFile(*file).duration();
        } catch (const std::exception&) {
            // Not audio that can be read: no length, as the player would find.
        }
    }
    emit playerChanged();
}

bool TranscriptPanelModel::hasMergeSection() const
{
    return speakerIDs_.size() >= 2 && library_ && recordingID_ && library_->hasRecording(*recordingID_);
}

bool TranscriptPanelModel::followsPlayer() const
{
    // recordingID_ is tested before the comparison because two empty optionals compare equal: a
    // panel without a recording could otherwise match a player that reports none. A true result
    // also means playback_ is not null, which the callers rely on.
    return playback_ && recordingID_ && playback_->playbackRecordingID() == recordingID_;
}

bool TranscriptPanelModel::isPlaying() const
{
    return followsPlayer() && playback_->isPlaying();
}

double TranscriptPanelModel::currentTime() const
{
    return followsPlayer() ? playback_->currentPlaybackTime() : 0;
}

double TranscriptPanelModel::duration() const
{
    return followsPlayer() ? playback_->playbackDuration() : ownLength_;
}

QString TranscriptPanelModel::elapsedLabel() const
{
    return MeetingPageRules::formatPlaybackTime(currentTime());
}

QString TranscriptPanelModel::durationLabel() const
{
    return MeetingPageRules::formatPlaybackTime(duration());
}

double TranscriptPanelModel::progress() const
{
    return MeetingPageRules::playbackProgress(currentTime(), duration());
}

double TranscriptPanelModel::skipBackTarget() const
{
    return MeetingPageRules::skipBackTarget(currentTime());
}

double TranscriptPanelModel::skipForwardTarget() const
{
    return MeetingPageRules::skipForwardTarget(currentTime(), duration());
}

// The index refers to displayTurns_ as it is now and is stale after the next rereadTurns(), so it
// is computed anew on each request.
std::optional<size_t> TranscriptPanelModel::currentIndex() const
{
    if (!followsPlayer())
        return std::nullopt;
    return MeetingPageRules::currentTurnIndex(displayTurns_, playback_->isPlaying(), playback_->currentPlaybackTime());
}

QString TranscriptPanelModel::currentTurnID() const
{
    const auto index = currentIndex();
    return index ? QString::fromStdString(displayTurns_[*index].id.toString()) : QString();
}

int TranscriptPanelModel::currentTurnIndex() const
{
    const auto index = currentIndex();
    return index ? static_cast<int>(*index) : -1;
}

void TranscriptPanelModel::select()
{
    if (library_ && recordingID_)
        library_->setActiveRecordingID(recordingID_);
}

void TranscriptPanelModel::seek(double seconds)
{
    if (!playback_)
        return;
    select();
    playback_->seek(seconds);
}

void TranscriptPanelModel::togglePlayback()
{
    if (!playback_)
        return;
    select();
    // Playing another meeting's file, the toggle would only pause that one:
    // this meeting's play starts its own file from the start instead.
    if (playback_->isPlaying() && !followsPlayer()) {
        playback_->seek(0);
        return;
    }
    playback_->togglePlayback();
}

void TranscriptPanelModel::seekToBar(double x, double width)
{
    // duration() falls back to the file's own length, so the bar works before the player holds
    // this recording. At a fraction of 0.25 and a length of 80 seconds the target is 20 seconds.
    seek(MeetingPageRules::barFraction(x, width) * duration());
}

void TranscriptPanelModel::beginRenameSpeaker(const QString& turnID)
{
    const auto id = platform::Uuid::fromString(turnID.toStdString());
    if (!library_ || !id)
        return;
    // The selection happens only once the turn is found, so an unknown id leaves the active
    // recording as it was.
    for (const auto& turn : displayTurns_)
        if (turn.id == *id) {
            select();
            library_->beginRenameSpeaker(turn);
            return;
        }
}

bool TranscriptPanelModel::mergeSpeakers(qint64 from, qint64 into)
{
    const auto pair = MeetingPageRules::mergePair(from, into, speakerIDs_);
    if (!pair || !library_ || !recordingID_)
        return false;
    // The cached speakers are not touched here; they change when the library's signals lead back
    // to rereadTurns(). True therefore means that the merge was passed on.
    library_->mergeSpeakers(*recordingID_, pair->first, pair->second);
    return true;
}

} // namespace vondrel

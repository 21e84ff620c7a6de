#pragma once

#include "Platform/Values/Uuid.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace vondrel {

class IdentifiedRowsModel;
class LibraryArea;
class PlaybackArea;

// What the transcript panel shows of one recording: its turns with the
// speakers' given names (rows keyed by turn id), its speakers, and the
// player as it stands for this recording. The player is followed only while
// it holds this recording's file; otherwise the times are 0:00 and the
// recording's own length, read from its file again whenever the file or the
// recording's entry changes, and nothing is current.
// Re-reads on the change signals of what it uses and keeps no view state.
class TranscriptPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("VondrelCore/Panes/IdentifiedRowsModel.h")
    Q_MOC_INCLUDE("VondrelMac/Library/LibraryArea.h")
    Q_MOC_INCLUDE("VondrelMac/Playback/PlaybackArea.h")
    Q_PROPERTY(vondrel::LibraryArea* library READ library WRITE setLibrary NOTIFY libraryChanged)
    Q_PROPERTY(vondrel::PlaybackArea* playback READ playback WRITE setPlayback NOTIFY playbackChanged)
    Q_PROPERTY(QString recordingID READ recordingID WRITE setRecordingID NOTIFY recordingIDChanged)
    // Items with TranscriptTurn's JSON keys, keyed by "id".
    Q_PROPERTY(vondrel::IdentifiedRowsModel* turns READ turns CONSTANT)
    Q_PROPERTY(int speakerCount READ speakerCount NOTIFY speakersChanged)
    // {speakerID, label, name}: label the first turn's, name the display name.
    Q_PROPERTY(QVariantList speakers READ speakers NOTIFY speakersChanged)
    Q_PROPERTY(bool hasMergeSection READ hasMergeSection NOTIFY speakersChanged)
    Q_PROPERTY(bool followsPlayer READ followsPlayer NOTIFY playerChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY playerChanged)
    Q_PROPERTY(double currentTime READ currentTime NOTIFY playerChanged)
    Q_PROPERTY(double duration READ duration NOTIFY playerChanged)
    Q_PROPERTY(QString elapsedLabel READ elapsedLabel NOTIFY playerChanged)
    Q_PROPERTY(QString durationLabel READ durationLabel NOTIFY playerChanged)
    Q_PROPERTY(double progress READ progress NOTIFY playerChanged)
    Q_PROPERTY(double skipBackTarget READ skipBackTarget NOTIFY playerChanged)
    Q_PROPERTY(double skipForwardTarget READ skipForwardTarget NOTIFY playerChanged)
    // The turn being played; "" and -1 for none.
    Q_PROPERTY(QString currentTurnID READ currentTurnID NOTIFY playerChanged)
    Q_PROPERTY(int currentTurnIndex READ currentTurnIndex NOTIFY playerChanged)

public:
    explicit TranscriptPanelModel(QObject* parent = nullptr);
    ~TranscriptPanelModel() override;

    LibraryArea* library() const { return library_; }
    void setLibrary(LibraryArea* library);
    PlaybackArea* playback() const { return playback_; }
    void setPlayback(PlaybackArea* playback);
    QString recordingID() const { return recordingIDText_; }
    void setRecordingID(const QString& id);

    IdentifiedRowsModel* turns() const { return turns_; }
    const std::vector<TranscriptTurn>& displayTurns() const { return displayTurns_; }
    const std::vector<int64_t>& speakerIDs() const { return speakerIDs_; }
    int speakerCount() const { return static_cast<int>(speakerIDs_.size()); }
    QVariantList speakers() const { return speakers_; }
    bool hasMergeSection() const;

    bool followsPlayer() const;
    bool isPlaying() const;
    double currentTime() const;
    double duration() const;
    QString elapsedLabel() const;
    QString durationLabel() const;
    double progress() const;
    double skipBackTarget() const;
    double skipForwardTarget() const;
    QString currentTurnID() const;
    int currentTurnIndex() const;

    // The player's operations on this recording, selected first. The toggle
    // plays this recording from its start while another one plays.
    Q_INVOKABLE void seek(double seconds);
    Q_INVOKABLE void togglePlayback();
    // A press `x` into a bar `width` wide seeks to that part of the length.
    Q_INVOKABLE void seekToBar(double x, double width);
    // Opens the rename sheet on the turn's speaker, this recording selected
    // first; an unknown turn does nothing.
    Q_INVOKABLE void beginRenameSpeaker(const QString& turnID);
    // Joins the picks (one the meeting does not have, -1 too: the first and
    // second speaker, as the pickers show it); false, with nothing changed,
    // when both name the same speaker.
    Q_INVOKABLE bool mergeSpeakers(qint64 from, qint64 into);

signals:
    void libraryChanged();
    void playbackChanged();
    void recordingIDChanged();
    void speakersChanged();
    void playerChanged();

private:
    void rereadTurns();
    void rereadOwnLength();
    void select();
    std::optional<size_t> currentIndex() const;

    QPointer<LibraryArea> library_;
    QPointer<PlaybackArea> playback_;
    QString recordingIDText_;
    std::optional<platform::Uuid> recordingID_;
    IdentifiedRowsModel* turns_ = nullptr;
    std::vector<TranscriptTurn> displayTurns_;
    std::vector<int64_t> speakerIDs_;
    QVariantList speakers_;
    // The recording's own length and the file and entry it was read with.
    std::optional<std::filesystem::path> lengthFile_;
    std::optional<RecordingDisplay> lengthEntry_;
    double ownLength_ = 0;
    std::vector<QMetaObject::Connection> libraryConnections_;
    std::vector<QMetaObject::Connection> playbackConnections_;
};

} // namespace vondrel

#pragma once

#include "Platform/Concurrency/Task.h"
#include "Platform/Values/Uuid.h"
#include "VondrelMac/Areas/AreaSupport.h"
#include "VondrelMac/Playback/PlaybackController.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace vondrel {

// Playing back the selected recording; times in seconds. One player is kept
// across selections, and a 0.1 s ticker publishes the position while it plays.
class PlaybackArea : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached as AppState.playback")
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(double currentPlaybackTime READ currentPlaybackTime NOTIFY currentPlaybackTimeChanged)
    Q_PROPERTY(double playbackDuration READ playbackDuration NOTIFY playbackDurationChanged)
    // The recording whose file the player holds; empty without one.
    Q_PROPERTY(QString playbackRecordingID READ playbackRecordingIDText NOTIFY playbackRecordingIDChanged)

public:
    // What a play or a seek works on.
    struct Selection {
        // The selected recording's file; none for sample data or no selection.
        std::function<std::optional<std::filesystem::path>()> file;
        // The selected recording's id; none without a selection.
        std::function<std::optional<platform::Uuid>()> recording;
    };

    PlaybackArea(AreaServices services, Selection selection, QObject* parent = nullptr);
    ~PlaybackArea() override;

    bool isPlaying() const { return isPlaying_; }
    void setIsPlaying(bool value);
    double currentPlaybackTime() const { return currentPlaybackTime_; }
    void setCurrentPlaybackTime(double value);
    double playbackDuration() const { return playbackDuration_; }
    void setPlaybackDuration(double value);
    // Set when the player opens a recording's file, cleared when it lets go.
    const std::optional<platform::Uuid>& playbackRecordingID() const { return playbackRecordingID_; }
    QString playbackRecordingIDText() const;

    // Pauses while playing; otherwise plays the selected recording's file,
    // resuming where its player stands. Failures become alerts.
    Q_INVOKABLE void togglePlayback();
    // Pauses where the player stands; nothing while it does not play.
    Q_INVOKABLE void pause();
    // Plays the selected recording's file from `seconds` (not bounded here);
    // the ticker publishes the new position.
    Q_INVOKABLE void seek(double seconds);
    // Stops and lets go of the player (its recording is being deleted).
    void release();
    // The player's file was finished (a recording it opened while being
    // written stopped): its length is read again, where the player stands.
    void readLengthAgain();

    const PlaybackController& controller() const { return controller_; }
    bool isTickerRunning() const { return ticker_.isValid(); }

signals:
    void isPlayingChanged();
    void currentPlaybackTimeChanged();
    void playbackDurationChanged();
    void playbackRecordingIDChanged();

private:
    std::optional<double> playSelected(const std::string& noFileAlert, const std::string& failure,
        const std::function<double(const std::filesystem::path&)>& start);
    void showStarted(double duration);
    void setPlaybackRecordingID(std::optional<platform::Uuid> value);
    bool tick();

    AreaServices services_;
    Selection selection_;
    bool isPlaying_ = false;
    double currentPlaybackTime_ = 0;
    double playbackDuration_ = 0;
    std::optional<platform::Uuid> playbackRecordingID_;
    PlaybackController controller_;
    // Declared after the controller so that it stops first.
    platform::Task ticker_;
};

} // namespace vondrel

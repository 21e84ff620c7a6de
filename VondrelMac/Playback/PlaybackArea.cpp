/*
 * Connects the selected recording, the audio player and the properties shown in QML.
 * togglePlayback() and seek() go through playSelected(), which turns failures into alerts, and on
 * success through showStarted(), which starts a ticker task. That task has tick() run on the main
 * thread, where the position is published until the player ends or the ticker is cancelled.
 * pause() and release() update the controller and `isPlaying_` before they cancel, since a
 * cancelled ticker may still tick once.
 */
#include "VondrelMac/Playback/PlaybackArea.h"

#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelCore/Threading/MainThreadCall.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"

namespace vondrel {

namespace fs = std::filesystem;
using areas::assign;
using areas::cancelTask;

// `controller_` is built from the member `services_`, not from the parameter, which has been moved
// from by then. This relies on `services_` being declared before it.
PlaybackArea::PlaybackArea(AreaServices services, Selection selection, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , selection_(std::move(selection))
    , controller_(services_.environment.makeAudioPlayer)
{
}

PlaybackArea::~PlaybackArea()
{
    // A QPointer to this area turns null only in ~QObject, after the members are gone, so the
    // ticker is let go here while they are still whole.
    ticker_ = {};
}

void PlaybackArea::setIsPlaying(bool value) { assign(this, isPlaying_, value, &PlaybackArea::isPlayingChanged); }

void PlaybackArea::setCurrentPlaybackTime(double value)
{
    assign(this, currentPlaybackTime_, value, &PlaybackArea::currentPlaybackTimeChanged);
}

void PlaybackArea::setPlaybackDuration(double value)
{
    assign(this, playbackDuration_, value, &PlaybackArea::playbackDurationChanged);
}

QString PlaybackArea::playbackRecordingIDText() const
{
    return playbackRecordingID_ ? QString::fromStdString(playbackRecordingID_->toString()) : QString();
}

void PlaybackArea::setPlaybackRecordingID(std::optional<platform::Uuid> value)
{
    assign(this, playbackRecordingID_, std::move(value), &PlaybackArea::playbackRecordingIDChanged);
}

std::optional<double> PlaybackArea::playSelected(const std::string& noFileAlert, const std::string& failure,
    const std::function<double(const fs::path&)>& start)
{
    // `file` must be set, as calling an empty std::function throws; `recording` is checked below
    // and may be left out.
    const auto file = selection_.file();
    if (!file) {
        services_.alert(noFileAlert);
        return std::nullopt;
    }
    try {
        const double duration = start(*file);
        // The player holds the selected recording's file now.
        setPlaybackRecordingID(selection_.recording ? selection_.recording() : std::nullopt);
        return duration;
    } catch (const std::exception& error) {
        services_.alert(failure + error.what());
        return std::nullopt;
    }
}

void PlaybackArea::pause()
{
    if (!isPlaying_)
        return;
    controller_.pause();
    setIsPlaying(false);
    cancelTask(ticker_, services_.background);
}

void PlaybackArea::togglePlayback()
{
    if (isPlaying_) {
        pause();
        return;
    }
    const auto duration
        = playSelected("This recording is sample data — no on-disk file. Tap Record to capture a real one.",
            "Couldn't play back: ", [this](const fs::path& file) { return controller_.play(file); });
    if (duration)
        showStarted(*duration);
}

void PlaybackArea::seek(double seconds)
{
    const auto duration = playSelected("This recording is sample data — no on-disk file to seek into.",
        "Couldn't seek: ", [&](const fs::path& file) { return controller_.playFrom(file, seconds); });
    if (duration)
        showStarted(*duration);
}

void PlaybackArea::showStarted(double duration)
{
    setIsPlaying(true);
    setPlaybackDuration(duration);
    areas::replaceTask<PlaybackArea>(ticker_, services_.background, this,
        [clock = services_.environment.clock](QPointer<PlaybackArea> area) {
            PlaybackController::runTicker(*clock, [area] {
                if (!area)
                    return false;
                if (platform::isCancelled()) {
                    // The last tick of a stopped ticker: nobody waits for it.
                    runOnMainThread(area.data(), [area] {
                        if (area)
                            area->tick();
                    });
                    return false;
                }
                // Waits for the answer, since tick() decides whether the loop goes on. The area is
                // checked again because it may be gone before the call runs on the main thread.
                return callOnMainThread(area.data(), [area] { return area && area->tick(); });
            });
        });
}

bool PlaybackArea::tick()
{
    const auto position = controller_.position();
    if (!position)
        return false;
    setCurrentPlaybackTime(*position);
    // Checked after publishing, so that the position where playback ended is shown too.
    if (!controller_.playedToEnd(isPlaying_))
        return true;
    setIsPlaying(false);
    cancelTask(ticker_, services_.background);
    return false;
}

void PlaybackArea::readLengthAgain()
{
    try {
        // True only while a player is held, so the pointer used below is not null.
        if (controller_.reopenIfChanged())
            setPlaybackDuration(controller_.player()->duration());
    } catch (const std::exception&) {
        // The player it has stays; a play or seek tells why the file will not open.
    }
}

void PlaybackArea::release()
{
    // With the player gone, a last tick finds no position and cannot overwrite the 0 set below.
    controller_.release();
    setPlaybackRecordingID(std::nullopt);
    setIsPlaying(false);
    cancelTask(ticker_, services_.background);
    setCurrentPlaybackTime(0);
}

} // namespace vondrel

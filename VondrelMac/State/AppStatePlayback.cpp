/*
 * Plays the selected recording and keeps the shown position up to date. togglePlayback() and
 * seek() both start the file through playSelected() and then call showPlaybackStarted(), whose
 * background ticker runs tickPlayback() on the main thread until it returns false. Pausing,
 * reaching the end and releasePlayback() all clear isPlaying and cancel that ticker.
 */
#include "VondrelMac/State/AppState.h"

#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelCore/Threading/MainThreadCall.h"
#include "VondrelMac/State/AppStateEnvironment.h"
#include "VondrelMac/State/AppStateInternals.h"

namespace vondrel {

namespace fs = std::filesystem;
using appstate::cancelTask;

namespace {

// Plays the selected recording's file through `start` and returns the file's
// duration; none after an alert: `noFileAlert` for sample data, `failure`
// and the reason when the file cannot be opened.
std::optional<double> playSelected(AppState& state, const std::string& noFileAlert, const std::string& failure,
    const std::function<double(const fs::path&)>& start)
{
    // No selection and a selection without a file both end up as end(), so one check covers the
    // two.
    const auto& id = state.activeRecordingID();
    const auto file = id ? state.recordingURLByDisplay().find(*id) : state.recordingURLByDisplay().end();
    if (file == state.recordingURLByDisplay().end()) {
        state.setAlertMessage(noFileAlert);
        return std::nullopt;
    }
    try {
        return start(file->second);
    } catch (const std::exception& error) {
        state.setAlertMessage(failure + error.what());
        return std::nullopt;
    }
}

} // namespace

void AppState::togglePlayback()
{
    if (isPlaying()) {
        playback_.controller.pause();
        setIsPlaying(false);
        cancelTask(playback_.playbackTimer, *background_);
        return;
    }
    const auto duration = playSelected(*this,
        "This recording is sample data — no on-disk file. Tap Record to capture a real one.", "Couldn't play back: ",
        [this](const fs::path& file) { return playback_.controller.play(file); });
    if (duration)
        showPlaybackStarted(*duration);
}

void AppState::seek(double seconds)
{
    const auto duration = playSelected(*this, "This recording is sample data — no on-disk file to seek into.",
        "Couldn't seek: ", [&](const fs::path& file) { return playback_.controller.playFrom(file, seconds); });
    if (duration)
        showPlaybackStarted(*duration);
}

void AppState::showPlaybackStarted(double duration)
{
    setIsPlaying(true);
    setPlaybackDuration(duration);
    // A seek during playback comes through here too, so the earlier ticker is replaced and not
    // joined by a second one. The QPointer becomes null when AppState is destroyed, and it is
    // tested again inside the posted functions because that can happen before they run.
    replaceTask(playback_.playbackTimer, [clock = environment_->clock](QPointer<AppState> state) {
        PlaybackController::runTicker(*clock, [state] {
            if (!state)
                return false;
            if (platform::isCancelled()) {
                // The last tick of a stopped ticker: nobody waits for it.
                runOnMainThread(state.data(), [state] {
                    if (state)
                        state->tickPlayback();
                });
                return false;
            }
            // Waits for the tick, because its result decides whether the ticker goes on.
            return callOnMainThread(state.data(), [state] { return state && state->tickPlayback(); });
        });
    });
}

bool AppState::tickPlayback()
{
    const auto position = playback_.controller.position();
    // Without a position there is nothing to follow, so the ticker ends.
    if (!position)
        return false;
    // Set before the check for the end, so the last position is shown as well.
    setCurrentPlaybackTime(*position);
    if (!playback_.controller.playedToEnd(isPlaying()))
        return true;
    setIsPlaying(false);
    cancelTask(playback_.playbackTimer, *background_);
    return false;
}

void AppState::releasePlayback()
{
    playback_.controller.release();
    setIsPlaying(false);
    cancelTask(playback_.playbackTimer, *background_);
    // Unlike a pause, a release also takes the shown time back to 0.
    setCurrentPlaybackTime(0);
}

} // namespace vondrel

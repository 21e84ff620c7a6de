/*
 * Keeps one audio player together with a stamp of its file's size and write time. play() and
 * playFrom() both get their player from open(), which keeps the held one for the same path unless
 * the stamp shows that the file has changed. Player and stamp are replaced together, so the
 * comparison is about the file as it was opened.
 */
#include "VondrelMac/Playback/PlaybackController.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Concurrency/Clock.h"

namespace vondrel {

PlaybackController::PlaybackController(PlayerFactory makePlayer)
    : makePlayer_(std::move(makePlayer))
{
}

std::optional<PlaybackController::FileStamp> PlaybackController::stampOf(const std::filesystem::path& file)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error)
        return std::nullopt;
    const auto written = std::filesystem::last_write_time(file, error);
    if (error)
        return std::nullopt;
    return FileStamp{size, written};
}

AudioPlayer& PlaybackController::open(const std::filesystem::path& file)
{
    if (player_ && player_->url() == file) {
        reopenIfChanged();
        return *player_;
    }
    // Made before the old one goes, so a file that fails to open leaves it.
    const auto stamp = stampOf(file);
    auto opened = makePlayer_(file);
    player_ = std::move(opened);
    openedAs_ = stamp;
    player_->prepareToPlay();
    return *player_;
}

bool PlaybackController::reopenIfChanged()
{
    if (!player_)
        return false;
    // Taken before the file is opened, as in open(): growth in between leaves an older stamp and
    // is noticed next time, where a stamp taken afterwards would hide it.
    const auto stamp = stampOf(player_->url());
    if (stamp == openedAs_)
        return false;
    // Made and positioned before the old player stops, so a throw here leaves that one as it was.
    // A player that was playing at 12.5 s is replaced by one playing from 12.5 s.
    auto reopened = makePlayer_(player_->url());
    reopened->prepareToPlay();
    reopened->setCurrentTime(player_->currentTime());
    const bool playing = player_->isPlaying();
    player_->stop();
    player_ = std::move(reopened);
    openedAs_ = stamp;
    if (playing)
        player_->play();
    return true;
}

double PlaybackController::play(const std::filesystem::path& file)
{
    auto& player = open(file);
    player.play();
    return player.duration();
}

double PlaybackController::playFrom(const std::filesystem::path& file, double seconds)
{
    auto& player = open(file);
    // Set before play(), so that playback does not begin at the old position.
    player.setCurrentTime(seconds);
    player.play();
    return player.duration();
}

void PlaybackController::pause()
{
    if (player_)
        player_->pause();
}

void PlaybackController::release()
{
    if (player_)
        player_->stop();
    player_.reset();
    openedAs_.reset();
}

std::optional<double> PlaybackController::position() const
{
    if (!player_)
        return std::nullopt;
    return player_->currentTime();
}

bool PlaybackController::playedToEnd(bool shownAsPlaying) const
{
    // A paused player is not playing either; `shownAsPlaying` tells that case from the end of the
    // file.
    return player_ && shownAsPlaying && !player_->isPlaying();
}

void PlaybackController::runTicker(platform::Clock& clock, const std::function<bool()>& tick)
{
    const auto token = platform::currentCancellationToken();
    while (!token.isCancelled()) {
        try {
            clock.sleepFor(tickInterval);
        } catch (const platform::CancellationError&) {
            // Ticks once more below; the loop ends after it.
        }
        if (!tick())
            return;
    }
}

} // namespace vondrel

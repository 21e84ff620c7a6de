#include "VondrelMac/Playback/PlaybackController.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Concurrency/Clock.h"

namespace vondrel {

PlaybackController::PlaybackController(PlayerFactory makePlayer)
    : makePlayer_(std::move(makePlayer))
{
}

AudioPlayer& PlaybackController::open(const std::filesystem::path& file)
{
    if (player_ && player_->url() == file)
        return *player_;
    // Made before the old one goes, so a file that fails to open leaves it.
    auto opened = makePlayer_(file);
    player_ = std::move(opened);
    player_->prepareToPlay();
    return *player_;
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
}

std::optional<double> PlaybackController::position() const
{
    if (!player_)
        return std::nullopt;
    return player_->currentTime();
}

bool PlaybackController::playedToEnd(bool shownAsPlaying) const
{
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

#pragma once

#include "VondrelMac/Environment/AudioPlayer.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace platform {
class Clock;
}

namespace vondrel {

// The meeting page's one audio player: it stays on the file it was opened on
// until a play or a seek asks for another file (or the recording is deleted),
// so a pause and a resume, or a seek within the same file, never reopen it.
// Used on the GUI thread only; the ticker loop runs on a task of its own.
class PlaybackController {
public:
    using PlayerFactory = AudioPlayerFactory;

    // How often the ticker publishes the position.
    static constexpr std::chrono::milliseconds tickInterval{100};

    explicit PlaybackController(PlayerFactory makePlayer = {});

    // None before the first successful open and after a release.
    AudioPlayer* player() const { return player_.get(); }

    // Plays `file` on from where its player stands (a new player starts at
    // 0); returns the file's duration. When `file` cannot be opened this
    // throws and the player held so far stays as it was.
    double play(const std::filesystem::path& file);
    // As play(), from `seconds` into the file.
    double playFrom(const std::filesystem::path& file, double seconds);
    void pause();
    // Stops the player and lets it go.
    void release();
    // When the held player's file changed since it was opened (a recording
    // still being written then), opens it again where the old one stood,
    // playing if it played, so that its length is read anew; whether it
    // did. A file that cannot be opened again throws and the player stays.
    bool reopenIfChanged();

    // The position for the ticker to publish; none without a player, which
    // ends the ticker.
    std::optional<double> position() const;
    // Whether a player still shown as playing has stopped by itself, which
    // only the end of its file does.
    bool playedToEnd(bool shownAsPlaying) const;

    // The ticker's loop on the current task: waits one interval on `clock`,
    // then calls `tick`, until `tick` returns false or the task is
    // cancelled. A cancellation during the wait still ticks once, so the
    // last position is published.
    static void runTicker(platform::Clock& clock, const std::function<bool()>& tick);

private:
    // What a file was when it was opened; none when it cannot be read.
    struct FileStamp {
        std::uintmax_t size;
        std::filesystem::file_time_type written;
        bool operator==(const FileStamp&) const = default;
    };
    static std::optional<FileStamp> stampOf(const std::filesystem::path& file);

    AudioPlayer& open(const std::filesystem::path& file);

    PlayerFactory makePlayer_;
    std::unique_ptr<AudioPlayer> player_;
    std::optional<FileStamp> openedAs_;
};

} // namespace vondrel

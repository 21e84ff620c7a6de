#pragma once

#include <filesystem>
#include <functional>
#include <memory>

namespace vondrel {

// The application's one audio file player, as the meeting page's playback
// uses it. Opening happens on construction of an implementation (which
// throws on a file it cannot play); times are seconds.
class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;

    // The file this player was opened on.
    virtual const std::filesystem::path& url() const = 0;
    virtual void prepareToPlay() = 0;
    // Plays from the current position (the start of a new player, where a
    // pause or a seek left it otherwise).
    virtual void play() = 0;
    virtual void pause() = 0;
    // Stops and goes back to the start.
    virtual void stop() = 0;
    virtual double currentTime() const = 0;
    virtual void setCurrentTime(double seconds) = 0;
    virtual double duration() const = 0;
    // False once paused, stopped or played to the end.
    virtual bool isPlaying() const = 0;
};

// Opens a player on a file; throws a std::exception saying why the file
// cannot be played.
using AudioPlayerFactory = std::function<std::unique_ptr<AudioPlayer>(const std::filesystem::path&)>;

} // namespace vondrel

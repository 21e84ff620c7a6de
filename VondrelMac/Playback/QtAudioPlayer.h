#pragma once

#include "VondrelMac/Environment/AudioPlayer.h"

#include <chrono>
#include <memory>

class QAudioOutput;
class QMediaPlayer;

namespace vondrel {

// An AudioPlayer over Qt Multimedia, played to the default output. Lives on
// the thread that made it, which must run an event loop.
class QtAudioPlayer final : public AudioPlayer {
public:
    // Waits until the file is loaded (at most `timeout`); throws
    // std::runtime_error with the player's own text when it cannot be played.
    explicit QtAudioPlayer(std::filesystem::path file, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    ~QtAudioPlayer() override;

    const std::filesystem::path& url() const override { return url_; }
    void prepareToPlay() override { }
    void play() override;
    void pause() override;
    void stop() override;
    double currentTime() const override;
    void setCurrentTime(double seconds) override;
    double duration() const override;
    bool isPlaying() const override;

    // Which Qt Multimedia backend the program uses unless QT_MEDIA_BACKEND
    // says otherwise; set before the first player is made.
    static void chooseBackend();

private:
    std::filesystem::path url_;
    std::unique_ptr<QAudioOutput> output_;
    std::unique_ptr<QMediaPlayer> player_;
};

} // namespace vondrel

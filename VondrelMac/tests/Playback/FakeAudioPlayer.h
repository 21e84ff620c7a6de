#pragma once

#include "VondrelMac/Environment/AudioPlayer.h"

#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

namespace vondrel::test {

// A player that makes no sound: the test moves its position and ends it.
// What it was asked is kept in a record that outlives the player, so a test
// can still read it once the player has been let go.
class FakeAudioPlayer final : public AudioPlayer {
public:
    struct Record {
        std::filesystem::path file;
        double duration = 0;
        double position = 0;
        bool playing = false;
        int prepares = 0;
        int plays = 0;
        int pauses = 0;
        int stops = 0;
        bool released = false;

        // Where the file ends: the position moves there and playing stops.
        void playToEnd()
        {
            position = duration;
            playing = false;
        }
    };

    explicit FakeAudioPlayer(std::shared_ptr<Record> record)
        : record_(std::move(record))
    {
    }
    ~FakeAudioPlayer() override { record_->released = true; }

    const std::filesystem::path& url() const override { return record_->file; }
    void prepareToPlay() override { ++record_->prepares; }
    void play() override
    {
        ++record_->plays;
        record_->playing = true;
    }
    void pause() override
    {
        ++record_->pauses;
        record_->playing = false;
    }
    void stop() override
    {
        ++record_->stops;
        record_->playing = false;
        record_->position = 0;
    }
    double currentTime() const override { return record_->position; }
    void setCurrentTime(double seconds) override { record_->position = seconds; }
    double duration() const override { return record_->duration; }
    bool isPlaying() const override { return record_->playing; }

private:
    std::shared_ptr<Record> record_;
};

// Opens fake players, each file `duration` seconds long, and fails on the
// files named unplayable with the text a real player gives.
class FakeAudioPlayers {
public:
    std::unique_ptr<AudioPlayer> open(const std::filesystem::path& file)
    {
        ++attempts;
        if (unplayable.contains(file))
            throw std::runtime_error("The file \"" + file.filename().string() + "\" couldn't be opened: unsupported format");
        opened.push_back(std::make_shared<FakeAudioPlayer::Record>());
        opened.back()->file = file;
        opened.back()->duration = duration;
        return std::make_unique<FakeAudioPlayer>(opened.back());
    }

    // The player opened last.
    FakeAudioPlayer::Record& last() { return *opened.at(opened.size() - 1); }

    double duration = 90;
    std::set<std::filesystem::path> unplayable;
    int attempts = 0;
    std::vector<std::shared_ptr<FakeAudioPlayer::Record>> opened;
};

} // namespace vondrel::test

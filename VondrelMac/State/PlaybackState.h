#pragma once

#include "Platform/Concurrency/Task.h"
#include "VondrelMac/Playback/PlaybackController.h"

namespace vondrel {

// Playing back the open recording; times in seconds.
struct PlaybackState {
    bool isPlaying = false;
    double currentPlaybackTime = 0;
    double playbackDuration = 0;

    // The one player, kept across selections.
    PlaybackController controller;
    // The ticker publishing the position while playing; declared after the
    // controller so that it stops first.
    platform::Task playbackTimer;
};

} // namespace vondrel

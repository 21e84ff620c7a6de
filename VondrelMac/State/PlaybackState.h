#pragma once

namespace vondrel {

// Playing back the open recording; times in seconds.
struct PlaybackState {
    bool isPlaying = false;
    double currentPlaybackTime = 0;
    double playbackDuration = 0;
};

} // namespace vondrel

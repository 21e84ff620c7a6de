#pragma once

#include "Platform/Audio/AudioInputSource.h"
#include "Platform/Audio/SoundServerError.h"
#include "Platform/Audio/SoundServerOptions.h"

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// Keeps the sound server's list of inputs, in the server's order, with the
// default marked, and reports each change: an input added or removed, or
// another default. Reports come on a thread of the watcher's own, in order,
// only when the list really differs; a handler may call sources().
class AudioSourceWatcher {
public:
    using ChangeHandler = std::function<void(const std::vector<AudioInputSource>& sources)>;
    // The connection failed; no more changes follow.
    using FailureHandler = std::function<void(std::exception_ptr error)>;

    // Connects and reads the list once (no report for it). Throws
    // SoundServerError(serverUnavailable).
    explicit AudioSourceWatcher(ChangeHandler onChange = {}, FailureHandler onFailure = {},
        SoundServerOptions options = {});
    ~AudioSourceWatcher();
    AudioSourceWatcher(const AudioSourceWatcher&) = delete;
    AudioSourceWatcher& operator=(const AudioSourceWatcher&) = delete;

    std::vector<AudioInputSource> sources() const;

private:
    struct Watch;
    std::unique_ptr<Watch> watch_;
};

// The inputs once, without watching.
std::vector<AudioInputSource> listAudioInputSources(SoundServerOptions options = {});

// True when the server answers and its default output has a monitor that
// system audio can be recorded from; false otherwise, never an error.
bool systemAudioAvailable(SoundServerOptions options = {});

} // namespace platform

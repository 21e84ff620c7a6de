#pragma once

#include "Platform/Values/Uuid.h"

#include <optional>

namespace vondrel {

// Where the recording of one followed call stands; every case but idle
// names its call.
struct CallRecordingState {
    enum class Kind {
        idle,
        bannerPrompted,
        armed,
        recording,
        finished,
    };

    Kind kind = Kind::idle;
    std::optional<platform::Uuid> callUUID;

    static CallRecordingState idle() { return {}; }
    static CallRecordingState bannerPrompted(const platform::Uuid& id) { return {Kind::bannerPrompted, id}; }
    static CallRecordingState armed(const platform::Uuid& id) { return {Kind::armed, id}; }
    static CallRecordingState recording(const platform::Uuid& id) { return {Kind::recording, id}; }
    static CallRecordingState finished(const platform::Uuid& id) { return {Kind::finished, id}; }

    bool operator==(const CallRecordingState&) const = default;
};

} // namespace vondrel

#pragma once

namespace zerrant {

// How the speaker database takes in a list of known speakers, in particular
// those whose ids it already holds.
enum class SpeakerInitializationMode {
    reset,
    merge,
    overwrite,
    skip
};

} // namespace zerrant

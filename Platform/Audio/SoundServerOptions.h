#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace platform {

// How the audio layer reaches the sound server (PulseAudio, or PipeWire's
// PulseAudio service).
struct SoundServerOptions {
    // A server address such as "unix:/run/user/1000/pulse/native"; none:
    // $PULSE_SERVER or the user's own server. No server is ever started.
    std::optional<std::string> server;
    // Limit for connecting and for each request: a server that does not
    // answer is reported, never waited on for ever.
    std::chrono::milliseconds timeout{5000};
    // The name the server shows for this program.
    std::string applicationName = "Vondrel";
};

} // namespace platform

/*
 * Builds the sentence that what() returns from the kind of failure, the input's name and the
 * server's reason, and keeps the three parts for callers that need them separately.
 */
#include "Platform/Audio/SoundServerError.h"

namespace platform {

namespace {

// Only sourceNotFound and streamFailed use the source name. A non-empty detail follows the
// sentence in brackets, as in "The connection to the sound server was lost. (reason)".
std::string describe(SoundServerError::Kind kind, const std::string& source, const std::string& detail)
{
    std::string text;
    switch (kind) {
    case SoundServerError::Kind::serverUnavailable:
        text = "No sound server is available, so audio cannot be recorded. Check that PulseAudio or PipeWire is running.";
        break;
    case SoundServerError::Kind::connectionLost:
        text = "The connection to the sound server was lost.";
        break;
    case SoundServerError::Kind::noInput:
        text = "No microphone or other audio input is available.";
        break;
    case SoundServerError::Kind::noOutput:
        text = "No audio output was found whose sound could be recorded.";
        break;
    case SoundServerError::Kind::sourceNotFound:
        text = "The audio input \"" + source + "\" is not available.";
        break;
    case SoundServerError::Kind::streamFailed:
        text = source.empty() ? "Recording the system's audio stopped unexpectedly."
                              : "Recording from \"" + source + "\" stopped unexpectedly.";
        break;
    }
    if (!detail.empty())
        text += " (" + detail + ")";
    return text;
}

} // namespace

// The base class is initialised first, so describe() reads source and detail while they are still
// intact; the moves into the members come afterwards.
SoundServerError::SoundServerError(Kind kind, std::string source, std::string detail)
    : std::runtime_error(describe(kind, source, detail))
    , kind_(kind)
    , source_(std::move(source))
    , detail_(std::move(detail))
{
}

} // namespace platform

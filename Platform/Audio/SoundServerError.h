#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// A failure of the sound server or of a recording. `what()` is a sentence
// the program can show.
class SoundServerError : public std::runtime_error {
public:
    enum class Kind {
        serverUnavailable, // no server, or it did not answer in time
        connectionLost,    // the server went away after connecting
        noInput,           // no microphone or other input to record by default
        noOutput,          // no output whose sound (system audio) could be recorded
        sourceNotFound,    // the named input does not exist
        streamFailed,      // a recording stream was refused or ended by the server
    };

    // `source` names the input concerned (empty for system audio or none);
    // `detail` is the server's own reason, for the log.
    SoundServerError(Kind kind, std::string source = {}, std::string detail = {});

    Kind kind() const { return kind_; }
    const std::string& source() const { return source_; }
    const std::string& detail() const { return detail_; }

private:
    Kind kind_;
    std::string source_;
    std::string detail_;
};

} // namespace platform

#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace platform {

// Why an audio file could not be read or written. `what()` is a sentence the
// program can show; `detail()` is the library's own reason, for the log.
class AudioFileError : public std::runtime_error {
public:
    enum class Kind {
        fileNotFound,      // nothing at the path
        unreadableFile,    // not a media file we can open, or an I/O error
        unsupportedFormat, // a codec or container without decoder / encoder here
        noAudioStream,     // a media file without audio
        decodingFailed,    // the audio stream breaks off in a way decoding cannot pass
        writeFailed,       // the file could not be created or completed
    };

    AudioFileError(Kind kind, const std::filesystem::path& path, std::string detail = {});

    Kind kind() const { return kind_; }
    const std::filesystem::path& path() const { return path_; }
    const std::string& detail() const { return detail_; }

private:
    Kind kind_;
    std::filesystem::path path_;
    std::string detail_;
};

} // namespace platform

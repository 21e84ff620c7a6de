/*
 * Builds the readable message of an audio file error from its kind, the file's name and an
 * optional detail, and keeps the three inputs beside it for callers that need more than the text.
 */
#include "Platform/Audio/AudioFileError.h"

namespace platform {

namespace {

std::string describe(AudioFileError::Kind kind, const std::filesystem::path& path, const std::string& detail)
{
    // Just the last path component goes into the message; the full path stays available in
    // `path_`.
    const std::string name = path.filename().string();
    std::string text;
    switch (kind) {
    case AudioFileError::Kind::fileNotFound:
        text = "The audio file \"" + name + "\" could not be found.";
        break;
    case AudioFileError::Kind::unreadableFile:
        text = "\"" + name + "\" could not be read as an audio file.";
        break;
    case AudioFileError::Kind::unsupportedFormat:
        text = "The audio format of \"" + name + "\" is not supported.";
        break;
    case AudioFileError::Kind::noAudioStream:
        text = "\"" + name + "\" contains no audio.";
        break;
    case AudioFileError::Kind::decodingFailed:
        text = "The audio in \"" + name + "\" could not be decoded.";
        break;
    case AudioFileError::Kind::writeFailed:
        text = "The audio file \"" + name + "\" could not be written.";
        break;
    }
    // For a folder named "takes", the result is: "takes" could not be read as an audio file. (a
    // folder, not a file). An empty detail adds no brackets.
    if (!detail.empty())
        text += " (" + detail + ")";
    return text;
}

} // namespace

// The base class is initialised first, so `describe` reads `detail` before it is moved into
// `detail_`.
AudioFileError::AudioFileError(Kind kind, const std::filesystem::path& path, std::string detail)
    : std::runtime_error(describe(kind, path, detail))
    , kind_(kind)
    , path_(path)
    , detail_(std::move(detail))
{
}

} // namespace platform

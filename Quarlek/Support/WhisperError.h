#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <string>
#include <utility>

namespace quarlek {

enum class WhisperErrorKind {
    loadAudioFailed,
    audioProcessingFailed
};

// The recogniser's errors; every case carries a message, and what() is it.
class WhisperError : public platform::KindedError<WhisperError, WhisperErrorKind> {
public:
    // A file cannot be found, read or converted.
    static WhisperError loadAudioFailed(std::string message) { return {Kind::loadAudioFailed, std::move(message)}; }
    // A buffer, format, converter or chunk position fails.
    static WhisperError audioProcessingFailed(std::string message)
    {
        return {Kind::audioProcessingFailed, std::move(message)};
    }

    static constexpr platform::RawValueTable<Kind, 2> kindNames{"WhisperError", {{
                                                                                    {Kind::loadAudioFailed, "loadAudioFailed"},
                                                                                    {Kind::audioProcessingFailed, "audioProcessingFailed"},
                                                                                }}};

private:
    WhisperError(Kind kind, std::string message)
        : KindedError(kind, std::move(message))
    {
    }
};

} // namespace quarlek

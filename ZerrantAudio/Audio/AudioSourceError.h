#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <string>

namespace zerrant {

enum class AudioSourceErrorKind {
    processingFailed
};

// "Processing failed: " + the message.
class AudioSourceError : public platform::KindedError<AudioSourceError, AudioSourceErrorKind> {
public:
    explicit AudioSourceError(const std::string& message)
        : KindedError(Kind::processingFailed, message, "Processing failed: " + message)
    {
    }
    static constexpr platform::RawValueTable<Kind, 1> kindNames{"AudioSourceError", {{
                                                                                        {Kind::processingFailed, "processingFailed"},
                                                                                    }}};
};

// The kind of live input a stream of audio comes from.
enum class AudioSource {
    microphone,
    system
};

} // namespace zerrant

#pragma once

#include "ZerrantAudio/Support/RawValues.h"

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
// Its raw value, the case name, is how messages print a source.
enum class AudioSource {
    microphone,
    system
};

constexpr platform::RawValueTable<AudioSource, 2> rawValueTable(AudioSource)
{
    return {"AudioSource", {{
                               {AudioSource::microphone, "microphone"},
                               {AudioSource::system, "system"},
                           }}};
}

} // namespace zerrant

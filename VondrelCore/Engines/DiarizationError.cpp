/*
 * Maps a diarization failure's kind to text that matches its enumerator name.
 */
#include "VondrelCore/Engines/DiarizationError.h"

namespace vondrel {

std::string_view DiarizationError::caseName(Kind kind)
{
    switch (kind) {
    case Kind::modelLoadFailed: return "modelLoadFailed";
    case Kind::inferenceFailed: return "inferenceFailed";
    case Kind::streamingNotSupported: return "streamingNotSupported";
    }
    // Reached only by a value outside the enumeration.
    return "unknown";
}

} // namespace vondrel

/*
 * Maps a transcription failure's kind to text that matches its enumerator name.
 */
#include "VondrelCore/Engines/TranscriptionError.h"

namespace vondrel {

std::string_view TranscriptionError::caseName(Kind kind)
{
    switch (kind) {
    case Kind::modelLoadFailed: return "modelLoadFailed";
    case Kind::transcriptionFailed: return "transcriptionFailed";
    case Kind::modelNotLoaded: return "modelNotLoaded";
    }
    // Reached only by a value outside the enumeration.
    return "unknown";
}

} // namespace vondrel

/*
 * Maps a split failure's kind to text that matches its enumerator name.
 */
#include "VondrelCore/Diarization/StereoSplitError.h"

namespace vondrel {

std::string_view StereoSplitError::caseName(Kind kind)
{
    switch (kind) {
    case Kind::readerSetupFailed: return "readerSetupFailed";
    case Kind::writerSetupFailed: return "writerSetupFailed";
    case Kind::processingFailed: return "processingFailed";
    case Kind::notStereo: return "notStereo";
    }
    // Reached only by a value that names no enumerator, such as one made by a cast.
    return "unknown";
}

} // namespace vondrel

#include "VondrelCore/Capture/AudioCaptureError.h"

namespace vondrel {

std::string_view AudioCaptureError::caseName(Kind kind)
{
    switch (kind) {
    case Kind::configurationFailed: return "configurationFailed";
    case Kind::permissionDenied: return "permissionDenied";
    case Kind::alreadyCapturing: return "alreadyCapturing";
    case Kind::notCapturing: return "notCapturing";
    }
    return "unknown";
}

} // namespace vondrel

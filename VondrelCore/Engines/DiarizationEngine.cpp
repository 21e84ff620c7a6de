#include "VondrelCore/Engines/DiarizationEngine.h"

#include "VondrelCore/Engines/DiarizationError.h"

namespace vondrel {

void DiarizationEngine::startStreaming(std::optional<int64_t>, std::optional<int64_t>)
{
    throw DiarizationError::streamingNotSupported();
}

std::vector<DiarizationSegment> DiarizationEngine::feed(std::span<const float>, double)
{
    return {};
}

std::vector<DiarizationSegment> DiarizationEngine::endStreaming()
{
    return {};
}

} // namespace vondrel

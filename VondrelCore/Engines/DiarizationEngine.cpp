/*
 * Supplies the fallback behaviour for engines that implement only the three-argument diarize().
 * Calls narrow step by step: diarizeVoices() goes to diarize() with progress, which goes to the
 * plain diarize().
 */
#include "VondrelCore/Engines/DiarizationEngine.h"

#include "VondrelCore/Engines/DiarizationError.h"

namespace vondrel {

void DiarizationEngine::prepare(const Progress&) { }

std::vector<DiarizationSegment> DiarizationEngine::diarize(const std::filesystem::path& audioFile,
    std::optional<int64_t> minSpeakers, std::optional<int64_t> maxSpeakers, const Progress&)
{
    // A virtual call, so the engine's own override runs; the progress callback is dropped.
    return diarize(audioFile, minSpeakers, maxSpeakers);
}

DiarizationEngine::Voiced DiarizationEngine::diarizeVoices(const std::filesystem::path& audioFile,
    std::optional<int64_t> minSpeakers, std::optional<int64_t> maxSpeakers, const Progress& progress)
{
    // The empty map means that no speaker has a voice embedding.
    return {diarize(audioFile, minSpeakers, maxSpeakers, progress), {}};
}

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

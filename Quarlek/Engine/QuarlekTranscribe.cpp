#include "Quarlek/Engine/Quarlek.h"

#include "Quarlek/Support/WhisperError.h"

namespace quarlek {

TranscriptionResults Quarlek::transcribe(const std::string&, const std::optional<DecodingOptions>&,
    const TranscriptionCallback&)
{
    throw WhisperError::transcriptionFailed("Transcription is not available yet");
}

TranscriptionResults Quarlek::transcribe(const std::vector<float>&, const std::optional<DecodingOptions>&,
    const TranscriptionCallback&, const SegmentDiscoveryCallback&)
{
    throw WhisperError::transcriptionFailed("Transcription is not available yet");
}

} // namespace quarlek

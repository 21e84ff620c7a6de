#include "Quarlek/Engine/Quarlek.h"

#include "Quarlek/Support/WhisperError.h"

namespace quarlek {

std::vector<std::optional<TranscriptionResults>> Quarlek::transcribe(const std::vector<std::string>&,
    const std::optional<DecodingOptions>&, const TranscriptionCallback&)
{
    return {};
}

std::vector<TranscriptionOutcome> Quarlek::transcribeWithResults(const std::vector<std::string>&,
    const std::optional<DecodingOptions>&, const TranscriptionCallback&)
{
    return {};
}

std::vector<std::optional<TranscriptionResults>> Quarlek::transcribe(const std::vector<std::vector<float>>&,
    const std::optional<DecodingOptions>&, const TranscriptionCallback&)
{
    return {};
}

std::vector<TranscriptionOutcome> Quarlek::transcribeWithResults(const std::vector<std::vector<float>>&,
    const std::optional<DecodingOptions>&, const TranscriptionCallback&)
{
    return {};
}

std::vector<TranscriptionOutcome> Quarlek::transcribeWithOptions(const std::vector<std::vector<float>>&,
    const std::vector<std::optional<DecodingOptions>>&, const std::optional<std::vector<int64_t>>&,
    const TranscriptionCallback&)
{
    return {};
}

} // namespace quarlek
